#include "amp_tarvexGlowcrest.h"

#include <type_traits>

#include "kwxFlushDenormal.h"
#include "kwxModuleAllocator.h"
#include "kwxcPushPullLanes.h"
#include "ulxLog.h"

template <typename T, int Q>
amp_tarvexGlowcrest<T, Q>::amp_tarvexGlowcrest(II_miscModuleEngine* engine)
    : Base(engine, glowcrestKind::amp)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
amp_tarvexGlowcrest<T, Q>::~amp_tarvexGlowcrest() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* amp_tarvexGlowcrest<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<amp_tarvexGlowcrest<T, Q>>(engine);
}

template <typename T, int Q>
const char* amp_tarvexGlowcrest<T, Q>::getName()
{
    return "amp_tarvexGlowcrest";
}

template <typename T, int Q>
int amp_tarvexGlowcrest<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
wxString amp_tarvexGlowcrest<T, Q>::prefersDefaultCabinet()
{
    return "Tarvex Collection/Glowcrest 4x12/dx10 (b).ewav";
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::writeDefaults()
{
    glowcrestWriteAmpDefaults(this->record);
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    PRESET_TARVEXGLOWCREST& r = this->record;
    const float rate = this->getSampleRate();

    this->preparePreamp();
    transformer.setup(T(rate), &r.transformer, false, this->powerSupply.getEffectivness());
    this->prepareFeedback(this->stageV3A, this->stageV3B, this->stageOutput);
    if (transformer.bypass)
        this->feedbackGain = T(0); // a bypassed transformer hands back no feedback signal
    this->preparePresence();

    using S = typename glowcrestFamily<T, Q>::FilterSetting;
    const S filters[] = {{&powerFilter1, 'H', 15, 6.5f, 0}, {&powerFilter2, 'H', 4000, -0.4f, 0}};
    this->setupFilters(filters, 2);

    this->reapply(kGlowcrestOutput, float(r.outputAdjust));
    this->reapply(kGlowcrestReverb, float(r.reverb.wet) * 10.0f);
    this->reapply(kGlowcrestPresence, float(r.presence));
    this->reapply(kGlowcrestResonance, float(r.resonance));
    this->applyParams();
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::processChannel(T* x, int frames, int c, int channelCount)
{
    auto& supply = this->powerSupply;
    T& feedback = this->feedbackSample[c];
    const bool clean = this->cleanSelected;
    const bool boost = this->gainBoostOn;

    // Up to the second triode nothing depends on the supply: that front end
    // runs one sample ahead of the rest inside the same loop, so its feedback
    // chains overlap those of the supply-coupled stages. Each part does the
    // steps of the plain per-sample order, so the output is bit for bit the same.
    auto frontEnd = [&](T in) {
        T v = this->signalBank.process_input(in, c);
        v = kwxFlushDenormal(T(this->stageV1A.process_triode(double(T(0.95f) * v), 1.0, c)));
        if (clean) {
            v = this->cleanFilter1.inline_process_1st_denorm(v, c);
            return this->cleanAfterTonestack(this->cleanTonestack.inline_process(T(0.465) * v, c), c);
        }
        return this->leadBeforeV1B(v, c, boost);
    };

    // The output stage's two halves in vector lanes (float engine), bit for
    // bit its own path.
    struct NoLanes
    {
    };
    std::conditional_t<Q == 0, kwxcPushPullLanes<T, Q>, NoLanes> lanes;
    bool laned = false;
    if constexpr (Q == 0)
        laned = lanes.load(&this->stageOutput, c);
    auto outputStage = [&](T v, T level) {
        if constexpr (Q == 0) {
            if (laned)
                return lanes.process(v, T(0), level);
        }
        return this->stageOutput.process_pentode_os(v, T(0), level, c);
    };

    auto rest = [&](T v) {
        supply.getTap(1, c);
        const T tap2 = supply.getTap(2, c);
        const T tap3 = supply.getTap(3, c);
        const T level = supply.taps[0][c];

        T f;
        if (clean) {
            f = this->cleanAfterV1B(glowcrestTriodeOs(this->stageV1BNoCap, v, tap3, c), c);
        } else {
            v = this->leadBeforeV2A(glowcrestTriodeOs(this->leadV1B(boost), v, tap3, c), c, boost);
            v = this->leadBeforeV2B(glowcrestTriodeOs(this->stageV2A, v, tap3, c), c);
            f = this->leadAfterV2B(glowcrestTriodeOs(this->stageV2B, v, tap3, c), c);
        }
        f = kwxFlushDenormal(f);

        T w = T(0);
        if (this->reverbRunning)
            w = this->reverbConvolver->processWet(T(double(f) * 0.32 * 0.66), c, channelCount);
        T r = kwxFlushDenormal(T((w + f) * T(0.242875949283)));
        r = this->postFilter1.inline_process_1st_denorm(r, c);
        r = this->postFilter2.inline_process_1st_denorm(r, c);

        feedback = this->presenceFilter.processPresenceResonance(feedback, c);
        v = glowcrestTriodeOs(this->stageV3A, kwxFlushDenormal(feedback + r), tap3, c);
        v = glowcrestTriodeOs(this->stageV3B, T(0.98282 * double(v)), tap2, c);
        v = powerFilter1.inline_process_1st_denorm(v, c);
        v = powerFilter2.inline_process_1st_denorm(v, c);

        const T a = kwxFlushDenormal(T(0.25) * outputStage(v, level));
        supply.drain(a, c);
        supply.recharge(c);
        T y = transformer.process(a, c, level, feedback);
        feedback = kwxFlushDenormal(feedback * this->feedbackGain);
        y = this->signalBank.process_output(kwxFlushDenormal(y), c);
        return kwxFlushDenormal(y * this->outputGain);
    };

    if (frames > 0) {
        T ahead = frontEnd(x[0]);
        for (int i = 0; i + 1 < frames; ++i) {
            const T next = frontEnd(x[i + 1]);
            x[i] = rest(ahead);
            ahead = next;
        }
        x[frames - 1] = rest(ahead);
    }
    if constexpr (Q == 0) {
        if (laned)
            lanes.store();
    }
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::fillTweakList(kwxTweakList& d)
{
    PRESET_TARVEXGLOWCREST& r = this->record;
    const std::string arrow = "tweak_arrow_right.png";
    const std::string gain = "tweak_gain.png";
    d.addTweak(&r.tubeV1A, "Triode (V1A)", &this->stageV1A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.tonestackClean, "Clean tonestack", 0, -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(gain, "Clean Gain", -1, -1);
    d.addTweak(gain, "Lead Gain", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeV1BNoCap, "Triode (V1B No Cap)", &this->stageV1BNoCap, 0, 0);
    d.addTweak(&r.tubeV1BCap, "Triode (V1B Cap)", &this->stageV1BCap, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2A, "Triode (V2A)", &this->stageV2A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2B, "Triode (V2B)", &this->stageV2B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tonestackLead, "Tonestack Lead", 0, -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(gain, "Lead gain", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeV3A, "Triode (V3A)", &this->stageV3A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.tubeV3B, "Triode (V3B)", &this->stageV3B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.tubeOutputStage, "Output stage", &this->stageOutput, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.rectifier, &this->powerSupply);
    d.addTweak(&r.transformer);
    d.addTweak(&r.feedbackAmount);
    d.addTweak(&r.signalIO, &this->signalBank);
    ++d.tweakColumn;
}

template class amp_tarvexGlowcrest<float, 0>;
template class amp_tarvexGlowcrest<double, 1>;
