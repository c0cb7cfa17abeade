/*
 * Edits a rectifier record in place through four bound sliders and a template number. setStruct()
 * is the centre: it repairs the record, works out the selection and binds the sliders, and
 * onTemplate() goes through it again after loading new values. Slider moves go straight to the
 * bound field.
 */
#include "TweakModulePowerSupplyCore.h"

#include "kwxTweakList.h"

// Rows follow the Slider enum, because the array is indexed with kDrain to kInfluence; the ids are
// what sliderById() searches for.
const kwxEditorSliderSpec TweakModulePowerSupplyCore::kSliderSpecs[kSliderCount] = {
    {10000, "Time constant", 0.005f, 0.5f, 5.0f, "%.4f",
     "This controls how much the amp is draining the powersupply\nof stored charge. (Think of it as the \"size\" of "
     "the amp compared to the \"size\" of the powersupply.)\n"},
    {10001, "Time constant", 0.00005f, 0.0008f, 5.0f, "%.6f",
     "This controls of quickly the powersupply replenishes its charge.\nIt effectively controls the \"speed\" "
     "response of the power supply."},
    {10002, "Capacitor size", 1.0f, 30.0f, 3.0f, "%.2f uF",
     "Power supply filter tap capacitor. The larger the capacitors,\nthe more stable and slower the power is "
     "distributed to the preamp."},
    {10003, "Amount", 0.0f, 1.0f, 2.0f, "%.2f ", "This will define how much the system is affected by a voltage drop."},
};

const char* const TweakModulePowerSupplyCore::kTemplateNames[kTemplateCount] = {
    "Ideal power supply", "Tube sagging", "Tube stiff", "Diode sagging", "Diode stiff", "Transparent",
};

TweakModulePowerSupplyCore::TweakModulePowerSupplyCore()
    : m_sliders{kwxEditorSlider(kSliderSpecs[0]), kwxEditorSlider(kSliderSpecs[1]), kwxEditorSlider(kSliderSpecs[2]),
                kwxEditorSlider(kSliderSpecs[3])}
{
}

void TweakModulePowerSupplyCore::setStruct(RECTIFIER_SET* set)
{
    m_set = set;
    // Without a record the sliders let go of the old one, so later moves cannot write into it.
    if (set == nullptr) {
        for (kwxEditorSlider& s : m_sliders)
            s.unbind();
        m_selection = -1;
        return;
    }
    // Done before binding, since the slider starts at 1: a stored 0.3 becomes 15 here and does not
    // end up at the slider's lower limit.
    if (kwxSanitizeFloat(set->tapCapacitor.getRaw()) < 1.0f)
        set->tapCapacitor = 15.0f;
    // Type 0 selects the first template and disables all four sliders. A type outside 0 to 5, such
    // as 7, selects nothing but leaves the sliders enabled.
    const int type = set->type;
    m_selection = type >= 0 && type < kTemplateCount ? type : -1;
    const bool on = type != 0;
    m_sliders[kCharge].enable(on);
    m_sliders[kCharge].bind(&set->chargeSpeed);
    m_sliders[kDrain].enable(on);
    m_sliders[kDrain].bind(&set->drain);
    m_sliders[kCapacitor].enable(on);
    m_sliders[kCapacitor].bind(&set->tapCapacitor);
    // Must come before the influence slider is bound, so that it picks up 0.25 and not the old
    // value. The flag is then set, so a later call keeps the user's amount.
    if (!set->enabled) {
        set->enabled = true;
        set->influence = 0.25f;
    }
    m_sliders[kInfluence].enable(on);
    m_sliders[kInfluence].bind(&set->influence);
}

void TweakModulePowerSupplyCore::onTemplate(int n)
{
    if (m_set == nullptr || n < 0 || n >= kTemplateCount)
        return;
    kwxcPowerSupply<float, 0>::loadTemplate(n, *m_set);
    // Binding again makes the sliders take the loaded values and enables or disables them for the
    // new type.
    setStruct(m_set);
}

kwxEditorSlider* TweakModulePowerSupplyCore::sliderById(int id)
{
    for (kwxEditorSlider& s : m_sliders)
        if (s.spec().id == id)
            return &s;
    return nullptr;
}

// Moves for an unknown id or a disabled slider are dropped, so with template 0 the loaded values
// stay as they are.
void TweakModulePowerSupplyCore::onSlider(int id, float value)
{
    if (kwxEditorSlider* s = sliderById(id); s != nullptr && s->enabled())
        s->setValue(value);
}

int TweakModulePowerSupplyCore::tweakType() const
{
    return kwxTweakList::kPowerSupply;
}

void TweakModulePowerSupplyCore::end(kwxEditorEnd) {}
