#pragma once
// The filter-band editor without its window. Every control writes its record
// field at once and the change goes to every bound instance while the module
// keeps running: each move applies only its own operation to the instance as
// it runs at that moment (a gain set meanwhile by automation stays), worked
// out on a copy and copied in whole, under the engine's lock when an engine is
// given. The flags word locks and marks rows whose value another control owns.
#include <memory>
#include <string>
#include <vector>

#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"
#include "kwxcGenfilter.h"

class II_miscCoreAccess;
class TweakModuleGenfilter;

class TweakModuleGenfilterCore : public kwxTweakEditorCore
{
public:
    enum Row { kFrequency, kBandGain, kQ, kOverallGain, kType, kRowCount };
    static const kwxEditorSliderSpec kSliderSpecs[4]; // Frequency, Band gain, Q, Overall gain
    static constexpr int kTypeChoiceId = 10025;
    static constexpr int kDoneId = 10027;
    static constexpr int kTypes = 7;
    static const char* const kTypeNames[kTypes]; // entry e stands for type e + 1
    // Flag bits: disable (lock) and mark, per row.
    static constexpr int kLockBits[kRowCount] = {0x1, 0x2, 0x4, 0x8, 0x10};
    static constexpr int kMarkBits[kRowCount] = {0x10000, 0x20000, 0x40000, 0x80000, 0x100000};
    static constexpr const char* kNotice = "* Through controller";
    struct Colour
    {
        int red, green, blue;
    };
    static constexpr Colour kMarkColour = {150, 0, 0};

    TweakModuleGenfilterCore();
    ~TweakModuleGenfilterCore() override;

    void setStruct(GENFILTER_SET* record, kwxcGenfilter<float, 0>* instances, int count, int flags);
    void setStruct(GENFILTER_SET* record, kwxcGenfilter<double, 1>* instances, int count, int flags);
    // The engine whose lock guards the copy into running instances; null: no lock.
    void setEngine(II_miscCoreAccess* engine) { m_engine = engine; }
    // Loads the controls from the bound record.
    void setStruct();
    bool assimilateStruct() { return true; }

    // A slider move (row kFrequency..kOverallGain) and a choice entry (0..6).
    void onSlider(Row row, float value);
    void onType(int entry);

    const kwxEditorSlider& slider(Row row) const { return m_sliders[row]; }
    bool enabled(Row row) const;
    int typeSelection() const { return m_typeSelection; } // -1: none
    const std::string& marker(Row row) const { return m_markers[row]; }
    bool marked(Row row) const { return m_marked[row]; }
    const std::string& notice() const { return m_notice; }
    bool noticeMarked() const { return m_noticeMarked; }
    GENFILTER_SET* record() const { return m_record; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // everything is written already

    // The editor core bound to an editor window (see kwxWindowBinding), or null.
    static TweakModuleGenfilterCore* of(TweakModuleGenfilter* editor);

private:
    void sayThroughController(Row row);
    void applyRow(Row row);
    template <typename T, int Q>
    void applyTo(kwxcGenfilter<T, Q>* instances, Row row, float value);

    GENFILTER_SET* m_record = nullptr;
    kwxcGenfilter<float, 0>* m_floats = nullptr;
    kwxcGenfilter<double, 1>* m_doubles = nullptr;
    int m_count = 0;
    int m_flags = 0;
    II_miscCoreAccess* m_engine = nullptr;
    kwxEditorSlider m_sliders[4];
    bool m_typeEnabled = true;
    int m_typeSelection = -1;
    std::string m_markers[kRowCount];
    bool m_marked[kRowCount] = {};
    std::string m_notice = " ";
    bool m_noticeMarked = false;
};

// Copies one filter's design (settings and coefficients, never its signal
// state) from another: what the editor hands a running instance.
template <typename T, int Q>
void kwxCopyFilterDesign(kwxcGenfilter<T, Q>& to, const kwxcGenfilter<T, Q>& from);
