#include "amp_tarvexGlowcrest.h"

#include <type_traits>

#include "kwxFlushDenormal.h"
#include "kwxModuleAllocator.h"
#include "kwxcPushPullLanes.h"
#include "kwxcTubeStereoLanes.h"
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
void amp_tarvexGlowcrest<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if constexpr (Q == 0) {
        if (stereoLanes && channels != nullptr && channelCount >= 2 && frames > 0 &&
            channels[0].size >= frames && channels[1].size >= frames && channels[0].data != nullptr &&
            channels[1].data != nullptr) {
            processStereo(channels[0].data, channels[1].data, frames);
            return;
        }
    }
    Base::processSamples(channels, frames, channelCount);
}

namespace {

using namespace kwxChannelLanes;

// The lane forms of the amplifier's smaller parts, each the scalar step of
// its part on both channels.
template <int Q>
[[gnu::always_inline]] inline V laneRcPair(kwxcRCFilterPair<float, Q>& p, V v)
{
    if (p.secondActive)
        v = first(p.second, v);
    if (p.firstActive)
        v = first(p.first, v);
    return v;
}

template <int Q>
[[gnu::always_inline]] inline V laneTonestack(kwxcTonestack<float, Q>& t, V x)
{
    if (t.sumMode) {
        V sum{};
        for (std::int32_t i = 0; i < t.sectionCount; ++i)
            sum += laneRcPair(t.sections[i], x);
        return sum;
    }
    V s{};
    V r = x;
    for (std::int32_t i = 0; i < t.sectionCount; ++i) {
        const V a = laneRcPair(t.sections[i], r);
        s += splat(t.bandGains[i]) * a;
        r -= a;
    }
    return s + r * splat(t.bandGains[4]);
}

template <int Q>
[[gnu::always_inline]] inline V laneInput(kwxcSignalIO<float, Q>& b, V x)
{
    x *= splat(b.inputLevel);
    for (int k = 0; k < 3; ++k)
        if (b.inputEnabled[k])
            x = secondDenorm(b.inputFilter[k], x);
    return x;
}

template <int Q>
[[gnu::always_inline]] inline V laneOutput(kwxcSignalIO<float, Q>& b, V x)
{
    for (int k = 0; k < 3; ++k)
        if (b.outputEnabled[k])
            x = secondDenorm(b.outputFilter[k], x);
    return x;
}

template <int Q>
[[gnu::always_inline]] inline V lanePresence(kwxcPresence<float, Q>& p, V x)
{
    V a = first(p.presenceFilter, x);
    a = a + (x - a) * splat(p.presenceFilter.mixGain);
    const V b = first(p.resonanceFilter, a);
    return b + (a - b) * splat(p.resonanceFilter.mixGain);
}

[[gnu::always_inline]] inline V clamp01(V v)
{
    return v < 0.0f ? V{} : (v > 1.0f ? splat(1.0f) : v);
}

// kwxcPowerSupply::drain then recharge.
template <int Q>
[[gnu::always_inline]] inline void laneDrainRecharge(kwxcPowerSupply<float, Q>& p, V current)
{
    const V x = flush(current < 0.0f ? -current : current);
    const V y1 = first(p.currentFilterA, x);
    const V y2 = secondDenorm(p.currentFilterB, y1);
    V level = pair(p.taps[0]);
    level = clamp01(level - splat(p.c2) * level * y2);
    level = clamp01(level + (1.0f - level) * splat(p.c1));
    put(p.taps[0], level);
}

// kwxcPowerSupply::getTap(stage) for the stages 1..3.
template <int Q>
[[gnu::always_inline]] inline V laneTap(kwxcPowerSupply<float, Q>& p, int stage)
{
    const V y = first(p.tapFilter[stage - 1], pair(p.taps[stage - 1]));
    put(p.taps[stage], y);
    return y;
}

} // namespace

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::processStereo(T* left, T* right, int frames)
{
    if constexpr (Q != 0) {
        (void)left;
        (void)right;
        (void)frames;
    } else {
        auto& supply = this->powerSupply;
        const bool clean = this->cleanSelected;
        const bool boost = this->gainBoostOn;

        kwxcTubeStereoLanes<Q> v1bNoCap, v1bCap, v2a, v2b, v3a, v3b;
        const bool laned = v1bNoCap.load(this->stageV1BNoCap) && v1bCap.load(this->stageV1BCap) &&
                           v2a.load(this->stageV2A) && v2b.load(this->stageV2B) && v3a.load(this->stageV3A) &&
                           v3b.load(this->stageV3B);
        kwxcPushPullStereoLanes<Q> output;
        const bool outputLaned = output.load(this->stageOutput);
        // A stage without its tables runs its own path on each channel.
        auto triode = [&](const kwxcTubeStereoLanes<Q>& lanes, kwxcTube3<T, Q>& stage, V x, V tap)
                          __attribute__((always_inline)) {
                              if (laned)
                                  return lanes.triodeOs(stage, x, tap);
                              return both(stage.process_triode_os(x[0], tap[0], 0),
                                            stage.process_triode_os(x[1], tap[1], 1));
                          };
        kwxcTubeStereoLanes<Q>& v1b = boost ? v1bCap : v1bNoCap;

        auto frontEnd = [&](V in) __attribute__((always_inline)) {
            V v = laneInput(this->signalBank, in);
            v = 0.95f * v;
            v = flush(both(float(this->stageV1A.process_triode(double(v[0]), 1.0, 0)),
                             float(this->stageV1A.process_triode(double(v[1]), 1.0, 1))));
            if (clean) {
                V b = laneTonestack(this->cleanTonestack, 0.465f * first(this->cleanFilter1, v));
                b = first(this->cleanFilter2, b);
                b = first(this->cleanFilter3, b);
                b = first(this->cleanFilter4, b);
                if (this->brightOn) {
                    const V f = first(this->brightNetwork.filter, b);
                    b = f + (b - f) * splat(this->brightNetwork.trebleGain);
                } else {
                    b = b * splat(this->cleanGainFactor);
                }
                return 4.0f * b;
            }
            V b = first(this->leadFilter1, v);
            b = first(this->leadFilter2, b);
            b = first(this->leadFilter3, b);
            b = first(this->leadFilter4, b);
            b = first(this->leadFilter5, b) * splat(this->leadGainFactor);
            return boost ? first(this->gainBoostInFilter, b) : b;
        };

        V feedback = pair(this->feedbackSample);
        auto rest = [&](V v) __attribute__((always_inline)) {
            laneTap(supply, 1);
            const V tap2 = laneTap(supply, 2);
            const V tap3 = laneTap(supply, 3);
            const V level = pair(supply.taps[0]);

            V f;
            if (clean) {
                f = timesDouble(first(this->cleanFilter5, triode(v1bNoCap, this->stageV1BNoCap, v, tap3)), 0.855015,
                                0.69095179032);
            } else {
                v = triode(v1b, this->leadV1B(boost), v, tap3);
                if (boost)
                    v = first(this->gainBoostOutFilter, v);
                v = first(this->leadFilter6, v);
                v = first(this->leadFilter7, v);
                v = first(this->leadFilter8, v);
                v = first(this->leadFilter9, v);
                v = first(this->leadFilter10, v);
                V g = triode(v2a, this->stageV2A, v, tap3);
                g = both(this->diodeGate.process(g[0], g[0], 0), this->diodeGate.process(g[1], g[1], 1));
                g = first(this->leadFilter11, g);
                V h = triode(v2b, this->stageV2B, g, tap3);
                h = first(this->leadFilter12, h);
                h = first(this->leadFilter13, h);
                h = laneTonestack(this->leadTonestack, h);
                h = first(this->boostFilterA, h);
                h = first(this->boostFilterB, h);
                h = first(this->boostFilterC, h);
                f = h * splat(this->leadVolumeRatio) * 0.66f;
            }
            f = flush(f);

            V w{};
            if (this->reverbRunning) {
                const V d = timesDouble(f, 0.32, 0.66);
                w = both(this->reverbConvolver->processWet(d[0], 0, 2), this->reverbConvolver->processWet(d[1], 1, 2));
            }
            V r = flush((w + f) * 0.242875949283f);
            r = first(this->postFilter1, r);
            r = first(this->postFilter2, r);

            feedback = lanePresence(this->presenceFilter, feedback);
            v = triode(v3a, this->stageV3A, flush(feedback + r), tap3);
            v = triode(v3b, this->stageV3B, timesDouble(v, 0.98282), tap2);
            v = first(powerFilter1, v);
            v = first(powerFilter2, v);

            V o;
            if (outputLaned)
                o = output.process(this->stageOutput, v, level);
            else
                o = both(this->stageOutput.process_pentode_os(v[0], 0.0f, level[0], 0),
                           this->stageOutput.process_pentode_os(v[1], 0.0f, level[1], 1));
            const V a = flush(0.25f * o);
            laneDrainRecharge(supply, a);
            float fb0 = feedback[0], fb1 = feedback[1];
            const float y0 = transformer.process(a[0], 0, level[0], fb0);
            const float y1 = transformer.process(a[1], 1, level[1], fb1);
            feedback = flush(both(fb0, fb1) * splat(this->feedbackGain));
            const V y = laneOutput(this->signalBank, flush(both(y0, y1)));
            return flush(y * splat(this->outputGain));
        };

        V ahead = frontEnd(both(left[0], right[0]));
        for (int i = 0; i + 1 < frames; ++i) {
            const V next = frontEnd(both(left[i + 1], right[i + 1]));
            const V y = rest(ahead);
            left[i] = y[0];
            right[i] = y[1];
            ahead = next;
        }
        const V y = rest(ahead);
        left[frames - 1] = y[0];
        right[frames - 1] = y[1];
        put(this->feedbackSample, feedback);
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
