#pragma once
// The signal-I/O editor ("Input & Output shaping") without its window: the
// nominal input level and six bands (0-2 input, 3-5 output), each with an
// "Enable" box, a kind choice and gain, frequency and Q sliders bound to the
// record. Opening limits every value into its slider's range and writes it
// back; every change is written into the record and handed to the running
// bank's refresh at once (under the engine's lock when an engine is given).
// A choice change writes only its own band's type.
#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"
#include "kwxcSignalIO.h"

class II_miscCoreAccess;

class TweakModuleSignalIOCore : public kwxTweakEditorCore
{
public:
    static constexpr int kBands = 6;
    static constexpr int kTypes = 7; // entry e stands for type e + 1
    enum BandSlider { kGain, kFrequency, kQ, kBandSliders };
    static const kwxEditorSliderSpec kLevelSpec;
    static const kwxEditorSliderSpec kBandSpecs[kBandSliders];
    struct BandIds
    {
        int enable, choice, gain, frequency, q;
    };
    static const BandIds kBandIds[kBands];
    static constexpr int kDoneId = 10027;
    static constexpr const char* kCaption = "Input & Output shaping";

    TweakModuleSignalIOCore();

    // Binds, loads every control and hands the record to the bank once.
    void setStruct(SIGNALIO_SET* set, II_kwxcSignalIO* io);
    void setEngine(II_miscCoreAccess* engine) { m_engine = engine; }

    void onLevel(float value);                          // refresh only
    void onBandSlider(int band, BandSlider s, float v); // then everything again
    void onEnable(int band, bool checked);              // all six enable words from the boxes
    void onChoice(int band, int entry);                 // that band's type only

    const kwxEditorSlider& level() const { return m_level; }
    const kwxEditorSlider& bandSlider(int band, BandSlider s) const { return m_bands[band].sliders[s]; }
    bool enableChecked(int band) const { return m_bands[band].checked; }
    int choiceSelection(int band) const { return m_bands[band].selection; } // -1: none
    bool choiceEnabled(int band) const { return m_bands[band].checked; }
    // Types with a band gain: 1, 2, 3 and the centred shelves 8 and 9.
    static bool hasBandGain(int type);
    SIGNALIO_SET* record() const { return m_set; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // everything is written already

private:
    GENFILTER_SET& bandRecord(int band);
    boolxe& enableWord(int band);
    void load();
    void refresh();

    struct Band
    {
        kwxEditorSlider sliders[kBandSliders];
        bool checked = false;
        int selection = -1;
    };
    SIGNALIO_SET* m_set = nullptr;
    II_kwxcSignalIO* m_io = nullptr;
    II_miscCoreAccess* m_engine = nullptr;
    kwxEditorSlider m_level;
    Band m_bands[kBands];
};
