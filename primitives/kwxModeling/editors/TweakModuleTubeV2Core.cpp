#include "TweakModuleTubeV2Core.h"

#include <cstdio>

#include "II_kwxcTube.h"
#include "II_miscCoreAccess.h"
#include "kwxTweakList.h"
#include "kwxTweakOverview.h"
#include "kwxcTube3.h"

// Indexed by Slider, so the rows must stand in the order of that enum; a row out of place would
// give a slider the range and text of another. Identifiers need not be unique: 10005 occurs twice.
const kwxEditorSliderSpec TweakModuleTubeV2Core::kSliderSpecs[kSliderCount] = {
    {10003, "VPP", 50.0f, 500.0f, -1.0f, "%.0f Volt", "The voltage, as delivered by the powersupply."},
    {10002, "Plate load (Rp)", 20.0f, 500.0f, 4.0f, "%.1f kOhm",
     "For a triode the resistor between VPP and the plate;\nfor a single ended pentode its transformer."},
    {10032, "Attenuation (Att)", -48.0f, 0.0f, -1.0f, "%.2f dB",
     "The stage's resulting gain after voltage division,\nresistor ladders and splitting."},
    {10128, "Plate to Grid feedback", -48.0f, 16.0f, -1.0f, "%.0f dB",
     "A (normalized) feedback between plate and grid"},
    {10005, "Cathode resistor (Rk)", 0.0f, 80.0f, 8.0f, "%.2f kOhm",
     "The cathode resistor affects the distortion curve and the gain of the stage."},
    {10017, "Cathode capacitor (Ck)", 0.001f, 50.0f, 12.0f, "%.4f uFarad",
     "The cathode capacitor gives the stage a stronger high end\nand sets the frequency of that high shelf."},
    {10025, "Grid resistor (Rg)", 1.0f, 1000.0f, 5.0f, "%.2f kOhm",
     "The grid resistor affects the 'miller frequency', i.e the total bandwidth of the stage."},
    {10001, "Coupling capacitor frequency (Co)", 1.0f, 750.0f, 8.0f, "%.2f Hz",
     "The decoupling capacitor removes the DC offset; its high-pass\nfrequency shapes the dynamics and the frequency "
     "response."},
    {10004, "Class A", 0.0f, 1.0f, -1.0f, "Class B",
     "This sets the bias voltage in such a way that the stage works in either Class A, B, AB mode."},
    {10005, "Bias Volt", -50.0f, 50.0f, -1.0f, "%.2f V",
     "Forces the bias to this value, which may be physically impossible\nbut is quicker to fine-tune. View the result "
     "with \"Transfer function\"."},
    {10033, "Clip limit", 1.0f, 5.0f, 3.0f, "%.1f",
     "Raising the hard-clipping limit changes the tone of strong\nsignals; it does not affect the tube's saturation."},
    {10034, "Clip softness", 0.0f, 1.0f, 3.0f, "%.2f",
     "Softness of the clipping when the tube is pushed over its limits;\nzero is the most physically realistic."},
    {10035, "Dynamic bias offset amount", 0.0f, 3.0f, 3.0f, "%.2f",
     "Cathode-biased tubes shift their bias with the input level.\n1 is the normal case, 0 turns it off, above 1 is "
     "unrealistic and adds crunch."},
    {10026, "Bias shift time constant", 1.0f, 200.0f, 4.0f, "%.2f Hz", "The speed of the dynamic bias offset."},
    {10000, "Cathode biased treble boost", 0.0f, 2.0f, -1.0f, "%.2f",
     "Plate resistance, plate resistor, cathode resistor and capacitor act\nlike a low shelf on the low end: 0 removes "
     "that effect, 2 doubles it,\n1.0 is the physical value."},
    {10021, "Bias adjust", -5.0f, 5.0f, -1.0f, "%.2f V", "Additional bias adjustment of triode input."},
    {10016, "Extra input headroom", -16.0f, 16.0f, -1.0f, "%.2f dB",
     "More headroom at the expense of distortion: the stage becomes more linear."},
};

// The plate load has two specs with one identifier: 20 to 500 kOhm for triodes, 0.5 to 10 kOhm for
// the rest. Both stand below kSliderSpecs because they copy its tooltip, which has to be
// initialised by then.
const kwxEditorSliderSpec TweakModuleTubeV2Core::kPlateLoadTriode = {
    10002, "Plate load (Rp)", 20.0f, 500.0f, 4.0f, "%.1f kOhm", kSliderSpecs[kPlateLoad].tooltip};
const kwxEditorSliderSpec TweakModuleTubeV2Core::kPlateLoadPentode = {
    10002, "Transformer impedance (Z)", 0.5f, 10.0f, 4.0f, "%.1f kOhm", kSliderSpecs[kPlateLoad].tooltip};

const char* const TweakModuleTubeV2Core::kCharacterNames[kCharacters] = {
    "Neutral",          "Mellow",           "Bright",           "Round",
    "Clean",            "No character",     "Lively",           "Emphasize Bass 1",
    "Emphasize Bass 2", "Emphasize Bass 3", "Emphasize Mid 1",  "Emphasize Mid 2",
    "Emphasize Mid 3",  "Emphasize Treble 1", "Emphasize Treble 2", "Emphasize Treble 3",
};

TweakModuleTubeV2Core::TweakModuleTubeV2Core()
{
    m_sliders.reserve(kSliderCount);
    for (const kwxEditorSliderSpec& s : kSliderSpecs)
        m_sliders.emplace_back(s);
}

// A number outside this list, even an unknown one, counts as a pentode. It then gets the smaller
// plate load range and the other template list.
bool TweakModuleTubeV2Core::isTriodeType(int type)
{
    switch (type) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 11: case 12: case 16: case 17: return true;
    default: return false;
    }
}

const char* TweakModuleTubeV2Core::templateName(int n)
{
    if (n < 0 || n >= kTemplates)
        return nullptr;
    return kwxTubeTypeName(n);
}

std::string TweakModuleTubeV2Core::configurationPicture(int configuration)
{
    switch (configuration) {
    case 0: return "skins/tube_config_pf.jpg";
    case 3: return "skins/tube_config_se.jpg";
    case 2: return "skins/tube_config_pp.jpg";
    // The empty name tells the window to show no picture.
    default: return "";
    }
}

namespace {
std::string frequencyCaption(const char* head, bool valid, float frequency, const char* numbers, float db)
{
    std::string text = head;
    if (!valid)
        return text + "??";
    if (frequency < 0.0f)
        return text + "N/A";
    if (frequency > 20000.0f)
        return text + "> 20 kHz";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, numbers, static_cast<int>(frequency), static_cast<double>(db));
    return text + buffer;
}
} // namespace

std::string TweakModuleTubeV2Core::bypassCaption(bool valid, float frequency, float db)
{
    return frequencyCaption("Bypass cut frequency: ", valid, frequency, "%d Hz (%.1f dB)", db);
}

std::string TweakModuleTubeV2Core::millerCaption(bool valid, float frequency)
{
    return frequencyCaption("Miller frequency: ", valid, frequency, "%d Hz", 0.0f);
}

void TweakModuleTubeV2Core::setStruct(TUBE_SET* record, II_miscCoreAccess* core, II_kwxcTube* stage, int count,
                                      int argument)
{
    m_record = record;
    m_core = core;
    m_stage = stage;
    m_count = count;
    m_argument = argument;
    setStruct();
}

void TweakModuleTubeV2Core::setStruct()
{
    if (m_record == nullptr)
        return;
    TUBE_SET& r = *m_record;
    const int type = int(r.tubeType);
    m_triode = isTriodeType(type);
    m_configuration = int(r.configuration);
    m_picture = configurationPicture(m_configuration);
    m_disable = bool(r.disabled);
    m_forceBias = bool(r.forceBias);
    m_sliders[kBiasVolt].bind(&r.forcedBias);
    m_sliders[kExtraHeadroom].bind(&r.extraHeadroom);
    m_bypass = !bool(r.noCathodeCapacitor);

    // The plate load changes its range with the stage's kind; the word is read
    // (and limited) only after the new range is in place.
    kwxEditorSlider& plate = m_sliders[kPlateLoad];
    // The new slider takes over the old position while still unbound, so that step cannot write
    // plateLoad. Binding it last applies the new range to the record: 100 kOhm, fine for a triode,
    // is limited to 10 once the stage is a pentode.
    plate.unbind();
    const float shown = plate.getValue();
    plate = kwxEditorSlider(m_triode ? kPlateLoadTriode : kPlateLoadPentode);
    plate.setValue(shown);
    plate.bind(&r.plateLoad);

    m_sliders[kCathodeResistor].bind(&r.cathodeResistor);
    m_sliders[kCathodeCapacitor].bind(&r.cathodeCapacitor);
    m_sliders[kGridResistor].bind(&r.gridResistor);
    // Bit 0 of the argument asks for the feedback slider. Without it the flag is cleared, and
    // nothing here sets it again, in step with the window, which destroys its widget. The bit
    // alone therefore does not bring the slider back with a later record.
    if ((m_argument & 1) != 0 && m_feedbackShown)
        m_sliders[kPlateGridFeedback].bind(&r.plateGridFeedbackDB);
    else if ((m_argument & 1) == 0) {
        m_sliders[kPlateGridFeedback].unbind();
        m_feedbackShown = false;
    }
    m_sliders[kVpp].bind(&r.vpp);
    m_sliders[kClass].bind(&r.classAB);
    m_sliders[kBiasAdjust].bind(&r.biasAdjust);
    m_sliders[kBiasShift].bind(&r.biasShiftFrequency);
    m_sliders[kAttenuation].bind(&r.attenuationDB);
    // The character has no slider to write it through, so it is copied here and goes back by
    // assimilateStruct().
    m_character = int(r.toneCharacter);
    m_sliders[kClipLimit].bind(&r.clipLimit);
    m_sliders[kClipSoftness].bind(&r.clipSoftness);
    m_sliders[kDynamicBias].bind(&r.dynamicBiasAmount);
    m_sliders[kTrebleBoost].bind(&r.cathodeTrebleBoost);
    m_sliders[kCouplingFrequency].bind(&r.couplingFrequency);
    updateEnables();
    sayBypassFreq(true);
    sayMillerFreq(true);

    m_templates.clear();
    m_templateSelection = -1;
    // Keeps only types of the stage's own kind. The selection is a position in this shorter list,
    // not a tube number: type 4 follows 0, 1 and 2 while 3 is skipped, so its position is 3. It
    // stays -1 if the type has no entry.
    for (int n = 0; templateName(n) != nullptr; ++n) {
        if (isTriodeType(n) != m_triode)
            continue;
        m_templates.push_back({n, templateName(n)});
        if (n == type)
            m_templateSelection = static_cast<int>(m_templates.size()) - 1;
    }
}

void TweakModuleTubeV2Core::updateEnables()
{
    // Depends on m_configuration, m_forceBias, m_bypass and m_triode, so it has to run after any
    // of them changes. Treble boost needs two conditions: a connected cathode capacitor and a
    // stage that is not push-pull.
    const bool pushPull = m_configuration == 2;
    m_sliders[kBiasVolt].enable(m_forceBias);
    m_sliders[kCathodeCapacitor].enable(m_bypass);
    m_sliders[kClass].enable(pushPull);
    m_sliders[kBiasAdjust].enable(m_triode);
    m_sliders[kBiasShift].enable(m_triode);
    m_sliders[kClipLimit].enable(!pushPull);
    m_sliders[kDynamicBias].enable(!pushPull);
    m_sliders[kTrebleBoost].enable(!pushPull && m_bypass);
}

bool TweakModuleTubeV2Core::assimilateStruct()
{
    if (m_record != nullptr)
        m_record->toneCharacter = m_character;
    return true;
}

void TweakModuleTubeV2Core::onTemplate(int entry)
{
    if (m_record == nullptr || entry < 0 || entry >= static_cast<int>(m_templates.size()))
        return;
    // The entry is a position in the filtered list and has to be turned into the tube number
    // first.
    const int n = m_templates[static_cast<std::size_t>(entry)].number;
    m_record->tubeType = n;
    TUBE_SET loaded{};
    if (m_stage != nullptr)
        m_stage->loadTemplateII(n, loaded);
    else
        kwxcTube3<float, 0>::loadTemplate(n, loaded); // the same templates, without a stage
    // With only the internals, these eight tube values change and the circuit around the tube
    // stays as the user set it. Otherwise the whole record is replaced, including values set by
    // the sliders. The record keeps its address either way, and setStruct() brings the sliders up
    // to date.
    if (m_onlyInternals) {
        TUBE_SET& r = *m_record;
        r.mu = loaded.mu;
        r.ex = loaded.ex;
        r.kg1 = loaded.kg1;
        r.kp = loaded.kp;
        r.kvb = loaded.kvb;
        r.plateResistance = loaded.plateResistance;
        r.gridCathodeCapacitance = loaded.gridCathodeCapacitance;
        r.gridPlateCapacitance = loaded.gridPlateCapacitance;
    } else {
        *m_record = loaded;
    }
    setStruct();
}

void TweakModuleTubeV2Core::onPlateFollower()
{
    if (m_record == nullptr)
        return;
    m_record->configuration = 0;
    setStruct();
}

void TweakModuleTubeV2Core::onPushPull()
{
    if (m_record == nullptr)
        return;
    // The load is rescaled only when coming from single ended, so choosing push-pull twice does
    // not divide twice. 8 kOhm becomes 2 here, and onSingleEnded() makes it 8 again.
    TUBE_SET& r = *m_record;
    if (int(r.configuration) == 3)
        r.plateLoad = kwxSanitizeFloat(r.plateLoad.getRaw()) * 0.25f;
    r.configuration = 2;
    setStruct();
}

void TweakModuleTubeV2Core::onSingleEnded()
{
    if (m_record == nullptr)
        return;
    TUBE_SET& r = *m_record;
    // The reverse of onPushPull(), again only when coming from the other pentode configuration.
    // The product still has to fit the slider's range: 5 kOhm becomes 20, which setStruct() limits
    // to 10, so going back gives 2.5.
    if (int(r.configuration) == 2)
        r.plateLoad = kwxSanitizeFloat(r.plateLoad.getRaw()) * 4.0f;
    r.configuration = 3;
    setStruct();
}

void TweakModuleTubeV2Core::onSlider(Slider s, float value)
{
    if (s < 0 || s >= kSliderCount || (s == kPlateGridFeedback && !m_feedbackShown))
        return;
    // Writes the bound field as well. The captions show what the stage reported at its last setup,
    // so a part that shifts one of those frequencies marks it as unknown instead of leaving an old
    // number.
    m_sliders[s].setValue(value);
    switch (s) {
    case kPlateLoad:
    case kCathodeResistor:
    case kBiasVolt: // shares the cathode resistor's identifier, so its handler
    case kCathodeCapacitor: sayBypassFreq(false); break;
    case kGridResistor: sayMillerFreq(false); break;
    default: break;
    }
}

void TweakModuleTubeV2Core::onBypass(bool checked)
{
    if (m_record == nullptr)
        return;
    m_bypass = checked;
    // The record stores the opposite of the check box, here and in setStruct().
    m_record->noCathodeCapacitor = !checked;
    updateEnables();
    sayBypassFreq(false);
}

void TweakModuleTubeV2Core::onForceBias(bool checked)
{
    if (m_record == nullptr)
        return;
    m_forceBias = checked;
    m_record->forceBias = checked;
    updateEnables();
}

void TweakModuleTubeV2Core::onDisable(bool checked)
{
    if (m_record == nullptr)
        return;
    m_disable = checked;
    m_record->disabled = checked;
}

void TweakModuleTubeV2Core::apply()
{
    if (m_record == nullptr || m_core == nullptr || m_count <= 0)
        return;
    // The character must be in the record before setup() reads it. The stage is set up between the
    // skip and section calls and their counterparts, so a return added in between would leave both
    // unpaired. The captions are read after setup(), when the stage reports its new frequencies.
    // Without a stage they become "N/A".
    assimilateStruct();
    m_core->doSkipProcessing();
    m_core->enterGUISection();
    // One stage pointer is handed over; every caller passes a count of 1.
    if (m_stage != nullptr)
        m_stage->setup(m_core->getSampleRate(), m_record);
    sayBypassFreq(true);
    sayMillerFreq(true);
    m_core->dontSkipProcessing();
    m_core->leaveGUISection();
}

void TweakModuleTubeV2Core::afterInternals()
{
    // The tube's internal values may have changed in the record while the stage still runs with
    // the old ones.
    sayBypassFreq(false);
    sayMillerFreq(false);
}

void TweakModuleTubeV2Core::sayBypassFreq(bool valid)
{
    m_bypassValid = valid;
    const float f = valid && m_stage != nullptr ? m_stage->getBypassFrequency() : -1.0f;
    const float db = valid && m_stage != nullptr ? m_stage->getBypassDB() : 0.0f;
    m_bypassText = bypassCaption(valid, f, db);
}

void TweakModuleTubeV2Core::sayMillerFreq(bool valid)
{
    m_millerValid = valid;
    const float f = valid && m_stage != nullptr ? m_stage->getMillerFrequency() : -1.0f;
    m_millerText = millerCaption(valid, f);
}

int TweakModuleTubeV2Core::tweakType() const
{
    return kwxTweakList::kTube;
}

void TweakModuleTubeV2Core::end(kwxEditorEnd how)
{
    // For any other ending the bound sliders have already written their fields; only this last
    // copy of the character is left out.
    if (how == kwxEditorEnd::Done)
        assimilateStruct();
}
