/*
 * Runs the power section sample by sample: the input plus the filtered feedback drives V3A, then
 * V3B, two filters, the pentode stage and the transformer, whose feedback signal is kept for the
 * next sample. The pentode stage's output also drains the supply, so loud passages lower the
 * levels that later samples read. OnPrepare has to set up the supply before the parts that take
 * values from it, and the stages before the feedback.
 */
#include "power_tarvexGlowcrest.h"

#include "kwxFlushDenormal.h"
#include "kwxModuleAllocator.h"
#include "ulxLog.h"

template <typename T, int Q>
power_tarvexGlowcrest<T, Q>::power_tarvexGlowcrest(II_miscModuleEngine* engine)
    : glowcrestFamily<T, Q>(engine, glowcrestKind::power)
{
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // this class's overrides such as writeDefaults.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
power_tarvexGlowcrest<T, Q>::~power_tarvexGlowcrest() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* power_tarvexGlowcrest<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<power_tarvexGlowcrest<T, Q>>(engine);
}

template <typename T, int Q>
const char* power_tarvexGlowcrest<T, Q>::getName()
{
    return "power_tarvexGlowcrest";
}

template <typename T, int Q>
int power_tarvexGlowcrest<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
void power_tarvexGlowcrest<T, Q>::writeDefaults()
{
    glowcrestWritePowerDefaults(this->record);
}

template <typename T, int Q>
void power_tarvexGlowcrest<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    PRESET_TARVEXGLOWCREST& r = this->record;
    const float rate = this->getSampleRate();

    this->prepareRecord();
    this->refreshSignalBank();
    this->powerSupply.setup(T(rate), &r.rectifier);
    // Only the three stages this module runs are listed. They get the dip voltage after the supply
    // is set up and before their own setup.
    TUBE_SET* const sets[] = {&r.tubeV3A, &r.tubeV3B, &r.tubeOutputStage};
    this->writeDipVoltage(sets, 3);
    const PRESET_TARVEXGLOWCREST defaults = this->defaultRecord();
    stageV3A.setRepairTemplate(defaults.tubeV3A);
    stageV3B.setRepairTemplate(defaults.tubeV3B);
    stageOutput.setRepairTemplate(defaults.tubeOutputStage);
    stageV3A.setup(rate, &r.tubeV3A);
    stageV3B.setup(rate, &r.tubeV3B);
    stageOutput.setup(rate, &r.tubeOutputStage);
    // Takes the supply's effectiveness, so it cannot move above powerSupply.setup.
    transformer.setup(T(rate), &r.transformer, false, this->powerSupply.getEffectivness());
    // Works from the three stages, so they must already be set up. The bypass check comes
    // afterwards so that its zero is the value that stays in feedbackGain.
    this->prepareFeedback(stageV3A, stageV3B, stageOutput);
    if (transformer.bypass)
        this->feedbackGain = T(0); // a bypassed transformer hands back no feedback signal
    this->preparePresence();

    using S = typename glowcrestFamily<T, Q>::FilterSetting;
    const S filters[] = {
        {&powerFilter1, 'H', 15, 6.5f, 0},
        {&powerFilter2, 'H', 4000, -0.4f, 0},
    };
    this->setupFilters(filters, 2);

    // Control values are handed over again from the record once all parts are set up, and
    // applyParams closes the sequence.
    this->reapply(kGlowcrestOutput, this->storedOutputAdjust());
    this->reapply(kGlowcrestPresence, float(r.presence));
    this->reapply(kGlowcrestResonance, float(r.resonance));
    this->applyParams();
}

template <typename T, int Q>
void power_tarvexGlowcrest<T, Q>::OnClearState()
{
    glowcrestFamily<T, Q>::OnClearState();
    powerFilter1.clearState();
    powerFilter2.clearState();
}

template <typename T, int Q>
void power_tarvexGlowcrest<T, Q>::processChannel(T* x, int frames, int c, int)
{
    auto& supply = this->powerSupply;
    // A reference to the channel's member, not a local copy: the last feedback value of one block
    // is the first of the next, so the block size does not break the loop.
    T& feedback = this->feedbackSample[c];
    for (int i = 0; i < frames; ++i) {
        const T in = this->signalBank.process_input(x[i], c);
        // Read before this sample drains the supply, so the output stage and transformer work with
        // the level that earlier samples left behind.
        const T level = supply.taps[0][c];
        supply.getTap(1, c);
        const T tap2 = supply.getTap(2, c);
        supply.getTap(3, c);

        // At this point feedback still holds the previous sample's value, and this one-sample
        // delay is what makes the loop computable. With feedback 0 and an input of 1, V3A receives
        // 0.17537.
        feedback = this->presenceFilter.processPresenceResonance(feedback, c);
        const T u = kwxFlushDenormal(T(double(feedback) + double(in) * 0.17537));
        const T a = stageV3A.process_triode(u, T(1), c);
        // V3B is given supply tap 2 where V3A is given a constant 1, so of the two drivers only
        // V3B follows the supply.
        T b = stageV3B.process_triode(kwxFlushDenormal(T(double(a) * 0.98282)), tap2, c);
        b = powerFilter1.inline_process_1st_denorm(b, c);
        b = powerFilter2.inline_process_1st_denorm(b, c);

        const T p = kwxFlushDenormal(stageOutput.process_pentode_os(b, T(0), level, c) * T(0.25));
        // The scaled stage output that feeds the transformer is also the load on the supply. Drain
        // and recharge each run once per sample and channel; skipping one would upset the balance
        // that sets the sag.
        supply.drain(p, c);
        supply.recharge(c);
        // The transformer hands its feedback signal back through the last argument; the next line
        // scales it, giving 0 when the transformer is bypassed.
        T y = transformer.process(p, c, level, feedback);
        feedback = kwxFlushDenormal(feedback * this->feedbackGain);
        y = this->signalBank.process_output(kwxFlushDenormal(y), c);
        x[i] = kwxFlushDenormal(y * this->outputGain);
    }
}

template <typename T, int Q>
void power_tarvexGlowcrest<T, Q>::fillTweakList(kwxTweakList& d)
{
    PRESET_TARVEXGLOWCREST& r = this->record;
    // Each increment closes a column, so starting from 0 the entries fill columns 0 to 3. The last
    // four calls describe the whole amplifier and need no increment.
    d.addTweak(&r.tubeV3A, "Triode (V3A)", &stageV3A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.tubeV3B, "Triode (V3B)", &stageV3B, 0, 0);
    ++d.tweakColumn;
    d.addTweak("tweak_gain.png", "Master Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeOutputStage, "Output stage", &stageOutput, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.rectifier, &this->powerSupply);
    d.addTweak(&r.transformer);
    d.addTweak(&r.feedbackAmount);
    d.addTweak(&r.signalIO, &this->signalBank);
}

// The header declares these two as extern templates, so other sources link against the code
// generated here.
template class power_tarvexGlowcrest<float, 0>;
template class power_tarvexGlowcrest<double, 1>;
