/*
 * Edits a transformer record through sliders bound to its fields, names the matching value in
 * words and computes the loop picture. setStruct repairs unset values, binds the sliders and sets
 * the matching word; onSlider then changes one value at a time. kwxTransformerLoop stands apart
 * from the editor: it runs a transformer model on a copy of the record and returns the curve as
 * pixel points.
 */
#include "TweakModuleTransformerCore.h"

#include <cmath>

#include "kwxTweakList.h"

// m_sliders is built in this order and indexed by constants such as kMatching, so moving a row
// means changing its constant too. The dialog also expects Matching at index 0.
const kwxEditorSliderSpec TweakModuleTransformerCore::kSliderSpecs[kSliderCount] = {
    {10003, "Matching", 0.01f, 1.0f, -1.0f, "%.2f", "Select a \"dimension\" to match this particular amp."},
    {10001, "Primary High Pass", 5.0f, 100.0f, 3.0f, "%.2f",
     "The primary winding of the transformer will yield this high pass response."},
    {10000, "Secondary Low Pass", 3000.0f, 30000.0f, 3.0f, "%.2f",
     "The Secondary winding of the transformer will yield this low pass response."},
    {10002, "Direct Contribution", 0.001f, 0.25f, 6.0f, "%.3f",
     "The direct amount of magnetic flux, not going through the core."},
    {10004, "Flux leakage", 0.0001f, 0.1f, 8.0f, "%.5f", "A smaller leakage yields a fuller but more saturated sound."},
};

TweakModuleTransformerCore::TweakModuleTransformerCore()
{
    for (const kwxEditorSliderSpec& s : kSliderSpecs)
        m_sliders.emplace_back(s);
}

float TweakModuleTransformerCore::derivedMatching(int sizeClass)
{
    // ln of a class of 0 or below does not exist; 0.5 is the neutral matching.
    if (sizeClass <= 0)
        return 0.5f;
    // Class 3 gives ln(1) = 0 and so 0.5. Class 6 gives about 0.62 and class 1 about 0.32. Classes
    // above 60 pass 1.0, the top of the slider's range.
    return static_cast<float>(std::log(double(sizeClass) / 3.0) / 6.0 + 0.5);
}

const char* TweakModuleTransformerCore::matchingWord(float v)
{
    // Compared as double, a float limit can fall on either side: 0.35f is slightly below 0.35 and
    // reads "Crunch", while 0.15f is slightly above 0.15 and reads "Breakup". 0.25 is exact in
    // both types.
    const double d = v;
    if (d < 0.15)
        return "Dropout";
    if (v < 0.25f)
        return "Breakup";
    if (d < 0.35)
        return "Crunch";
    if (d < 0.45)
        return "Undermatched";
    if (d < 0.55)
        return "Matched";
    if (d < 0.7)
        return "Overmatched";
    if (d < 0.85)
        return "Solid";
    return "Transparent";
}

void TweakModuleTransformerCore::sayMatching()
{
    kwxEditorSlider& s = m_sliders[kMatching];
    // The word becomes part of the number format, so 0.5 shows as "(Matched) 0.50". It must be set
    // again whenever the value changes.
    s.setFormat(std::string("(") + matchingWord(s.getValue()) + ") %0.2f");
}

void TweakModuleTransformerCore::setStruct(TRANSFORMER_SET* set)
{
    m_set = set;
    if (set == nullptr) {
        // Releases the sliders from the previous record's fields, which may no longer exist.
        for (kwxEditorSlider& s : m_sliders)
            s.unbind();
        return;
    }
    // A zero leakage counts as unset. The default goes into the record itself, so opening the
    // editor can change it.
    if (set->fluxLeakage.getRaw() == 0.0f)
        set->fluxLeakage = kDefaultLeakage;
    const float m = kwxSanitizeFloat(set->matchingCoefficient.getRaw());
    // Written as a negation so that NaN would be caught along with zero and negatives.
    if (!(m > 0.0f))
        set->matchingCoefficient = derivedMatching(set->matching);
    m_sliders[kPrimaryHighPass].bind(&set->primaryHighPass);
    m_sliders[kSecondaryLowPass].bind(&set->secondaryLowPass);
    m_sliders[kDirectContribution].bind(&set->directContribution);
    m_sliders[kMatching].bind(&set->matchingCoefficient);
    m_sliders[kFluxLeakage].bind(&set->fluxLeakage);
    // Comes after binding, because the word is taken from the slider's value.
    sayMatching();
}

kwxEditorSlider* TweakModuleTransformerCore::sliderById(int id)
{
    for (kwxEditorSlider& s : m_sliders)
        if (s.spec().id == id)
            return &s;
    return nullptr;
}

void TweakModuleTransformerCore::onSlider(int id, float value)
{
    kwxEditorSlider* s = sliderById(id);
    if (s == nullptr)
        return;
    s->setValue(value);
    // The matching slider is the one whose format depends on its value.
    if (s == &m_sliders[kMatching])
        sayMatching();
}

std::vector<kwxEditorPoint> TweakModuleTransformerCore::picture(int width, int height) const
{
    if (m_set == nullptr)
        return {};
    return kwxTransformerLoop(*m_set, width, height);
}

int TweakModuleTransformerCore::tweakType() const
{
    return kwxTweakList::kTransformer;
}

// Nothing is left to write here, as the sliders are bound directly to the record's fields.
void TweakModuleTransformerCore::end(kwxEditorEnd) {}

std::vector<kwxEditorPoint> kwxTransformerLoop(const TRANSFORMER_SET& set, int width, int height)
{
    std::vector<kwxEditorPoint> points;
    if (width <= 0 || height <= 0)
        return points;
    TRANSFORMER_SET copy = set; // setup must not touch the edited record
    kwxcTransformer<float, 0> model;
    model.setup(44100.0f, &copy, false, 0.0f);

    const double third = double(width) / 3.0;
    const double centreX = double(width / 2);
    // For odd sizes the two centres round differently: 101 gives 50 across but 51 down.
    const double centreY = double(height - height / 2);
    const float leak = model.leakFactor();
    const float gain = model.coreGain();
    float state = model.coreState(0);
    points.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        // 3.1415, not pi: ten periods of 100 points that do not quite close.
        const double a = i * 3.1415 * 2.0 / 100.0;
        const float drive = static_cast<float>(1590.0 * std::cos(a));
        // A leaky sum: the drive is added, then the total shrinks by the leak factor. Since state
        // carries over between points, the flux depends on earlier drive, which opens the curve
        // into a loop.
        state = (state + drive) * leak;
        const float flux = state * gain;
        // The curve is read for the magnitude and the sign is put back below, making both halves
        // symmetric.
        const float curve = model.curveAt(flux < 0.0f ? -flux : flux);
        const double sign = flux > 0.0f ? 1.0 : -1.0;
        // The sine puts x a quarter period away from the cosine drive: at i = 0 the drive peaks
        // while x is at the centre.
        const double x = third * std::sin(a) + centreX;
        // With width 300, third is 100, so a curve value of 1590 moves the point 20 pixels.
        // Positive flux goes up, since y grows downwards.
        const double y = centreY - sign * double(curve) * (1.0 / 1590.0) * 0.2 * third;
        points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    return points;
}
