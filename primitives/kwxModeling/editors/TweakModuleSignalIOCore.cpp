/*
 * Edits a signal-I/O record in place and asks the running filter bank to take over each change.
 * The user's actions write to the record, then most go through load(), which derives every
 * control's state from the record again and ends in refresh(). A level change skips load() and
 * refreshes directly. Call setEngine() before setStruct() if the first refresh is to run under the
 * engine's lock, since setStruct() refreshes at once.
 */
#include "TweakModuleSignalIOCore.h"

#include "II_miscCoreAccess.h"
#include "kwxTweakList.h"

const kwxEditorSliderSpec TweakModuleSignalIOCore::kLevelSpec = {10002, "Nominal input level", 0.01f, 10.0f, 7.0f,
                                                                 "%.03f Volt", nullptr};
// Rows follow BandSlider: gain, frequency, Q. The id 0 is replaced for each band by bandSpec()
// here and by the dialog when it builds its sliders.
const kwxEditorSliderSpec TweakModuleSignalIOCore::kBandSpecs[kBandSliders] = {
    {0, "Band gain", -32.0f, 32.0f, -1.0f, "%.02f dB", nullptr},
    {0, "Frequency", 20.0f, 20000.0f, 5.0f, "%.02f Hz", nullptr},
    {0, "Q (bandwidth)", 0.1f, 10.0f, 4.0f, "%.02f", nullptr},
};
// Each row lists enable, choice, gain, frequency and Q ids. They do not run in sequence, and 10002
// is absent because the level slider uses it.
const TweakModuleSignalIOCore::BandIds TweakModuleSignalIOCore::kBandIds[kBands] = {
    {10034, 10025, 10000, 10128, 10001}, {10003, 10004, 10006, 10005, 10007}, {10008, 10009, 10011, 10010, 10012},
    {10016, 10017, 10019, 10018, 10020}, {10021, 10022, 10024, 10023, 10026}, {10028, 10029, 10031, 10030, 10032},
};

namespace {
// Joins the shared range and format with one band's id: bandSpec(0, 1) is the frequency spec with
// id 10128.
kwxEditorSliderSpec bandSpec(int band, int s)
{
    kwxEditorSliderSpec spec = TweakModuleSignalIOCore::kBandSpecs[s];
    const auto& ids = TweakModuleSignalIOCore::kBandIds[band];
    spec.id = s == TweakModuleSignalIOCore::kGain ? ids.gain : s == TweakModuleSignalIOCore::kFrequency ? ids.frequency
                                                                                                      : ids.q;
    return spec;
}
} // namespace

TweakModuleSignalIOCore::TweakModuleSignalIOCore()
    : m_level(kLevelSpec),
      m_bands{
          {{kwxEditorSlider(bandSpec(0, 0)), kwxEditorSlider(bandSpec(0, 1)), kwxEditorSlider(bandSpec(0, 2))}},
          {{kwxEditorSlider(bandSpec(1, 0)), kwxEditorSlider(bandSpec(1, 1)), kwxEditorSlider(bandSpec(1, 2))}},
          {{kwxEditorSlider(bandSpec(2, 0)), kwxEditorSlider(bandSpec(2, 1)), kwxEditorSlider(bandSpec(2, 2))}},
          {{kwxEditorSlider(bandSpec(3, 0)), kwxEditorSlider(bandSpec(3, 1)), kwxEditorSlider(bandSpec(3, 2))}},
          {{kwxEditorSlider(bandSpec(4, 0)), kwxEditorSlider(bandSpec(4, 1)), kwxEditorSlider(bandSpec(4, 2))}},
          {{kwxEditorSlider(bandSpec(5, 0)), kwxEditorSlider(bandSpec(5, 1)), kwxEditorSlider(bandSpec(5, 2))}},
      }
{
}

bool TweakModuleSignalIOCore::hasBandGain(int type)
{
    return type == 1 || type == 2 || type == 3 || type == 8 || type == 9;
}

// Maps the editor's band number to the two arrays of the record: band 4 is outputFilter[1]. It
// needs a record and a band from 0 to 5, which the callers check.
GENFILTER_SET& TweakModuleSignalIOCore::bandRecord(int band)
{
    return band < 3 ? m_set->inputFilter[band] : m_set->outputFilter[band - 3];
}

boolxe& TweakModuleSignalIOCore::enableWord(int band)
{
    return band < 3 ? m_set->inputEnabled[band] : m_set->outputEnabled[band - 3];
}

void TweakModuleSignalIOCore::setStruct(SIGNALIO_SET* set, II_kwxcSignalIO* io)
{
    m_set = set;
    m_io = io;
    load();
}

void TweakModuleSignalIOCore::load()
{
    if (m_set == nullptr)
        return;
    for (int b = 0; b < kBands; ++b) {
        Band& band = m_bands[b];
        GENFILTER_SET& g = bandRecord(b);
        band.checked = bool(enableWord(b));
        const int type = int(g.type);
        // Type 1 is entry 0 and type 7 is entry 6. Type 8 has no entry and gives -1, although its
        // gain slider stays usable.
        band.selection = type >= 1 && type <= kTypes ? type - 1 : -1;
        band.sliders[kFrequency].bind(&g.frequency);
        band.sliders[kGain].bind(&g.bandGainDb);
        band.sliders[kQ].bind(&g.q);
        // All three sliders follow the box first, and the gain is then switched off for types
        // without one. In the reverse order this loop would turn it on again.
        for (kwxEditorSlider& s : band.sliders)
            s.enable(band.checked);
        if (!hasBandGain(type))
            band.sliders[kGain].enable(false);
    }
    m_level.bind(&m_set->inputLevel);
    refresh();
}

// Has the bank take over the record, between enterGUISection() and leaveGUISection() when there is
// an engine. The two calls must stay paired, so an early return must not be put between them.
// Without a bank the record is still edited and this does nothing.
void TweakModuleSignalIOCore::refresh()
{
    if (m_io == nullptr || m_set == nullptr)
        return;
    if (m_engine != nullptr)
        m_engine->enterGUISection();
    m_io->refresh(m_set);
    if (m_engine != nullptr)
        m_engine->leaveGUISection();
}

void TweakModuleSignalIOCore::onLevel(float value)
{
    if (m_set == nullptr)
        return;
    m_level.setValue(value);
    refresh();
}

void TweakModuleSignalIOCore::onBandSlider(int band, BandSlider s, float v)
{
    if (m_set == nullptr || band < 0 || band >= kBands || s < 0 || s >= kBandSliders)
        return;
    // Writes through the binding into the record; load() then reads it back and refreshes the
    // bank.
    m_bands[band].sliders[s].setValue(v);
    load();
}

void TweakModuleSignalIOCore::onEnable(int band, bool checked)
{
    if (m_set == nullptr || band < 0 || band >= kBands)
        return;
    // Updates the tick first, because the loop below copies all six ticks into the record. The
    // other five hold what the last load() read.
    m_bands[band].checked = checked;
    for (int b = 0; b < kBands; ++b)
        enableWord(b) = m_bands[b].checked;
    load();
}

void TweakModuleSignalIOCore::onChoice(int band, int entry)
{
    if (m_set == nullptr || band < 0 || band >= kBands || entry < 0 || entry >= kTypes)
        return;
    // Entry 3 becomes type 4, for which load() then disables the gain slider. The stored gain is
    // not reset here.
    bandRecord(band).type = entry + 1;
    load();
}

int TweakModuleSignalIOCore::tweakType() const
{
    return kwxTweakList::kSignalIO;
}

void TweakModuleSignalIOCore::end(kwxEditorEnd)
{
}
