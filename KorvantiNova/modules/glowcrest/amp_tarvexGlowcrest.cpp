/*
 * Runs a guitar amplifier sample by sample: input bank and first triode, a clean or lead branch,
 * reverb mix, driver triodes, push-pull output stage and transformer, whose feedback reaches the
 * driver one sample later. OnPrepare sets the stages up from the preset record before audio runs.
 * processSamples then sends two usable channels of the float engine through processStereo, in
 * vector lanes, and leaves other blocks to the base class; processChannel is the one-channel form
 * of the same circuit. Both forms work on the same filter states, supply taps and feedback
 * samples, so a change to one needs the same change in the other.
 */
#include "amp_tarvexGlowcrest.h"

#include <cstdint>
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
    // Static, so its address can be registered as a factory before any module exists; the new
    // object is handed out through the base class pointer.
    return kwxNewModule<amp_tarvexGlowcrest<T, Q>>(engine);
}

template <typename T, int Q>
const char* amp_tarvexGlowcrest<T, Q>::getName()
{
    // Same text as the identifier in this type's register function; change the two together.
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
    // Only the listed fields are written, so the rest of the record keeps what it held before the
    // call.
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
    // Has to follow prepareFeedback, so that nothing set there replaces the zero. In bypass the
    // transformer step leaves the feedback variable unwritten, and with a non-zero gain the old
    // value would go round the loop again.
    if (transformer.bypass)
        this->feedbackGain = T(0); // a bypassed transformer hands back no feedback signal
    this->preparePresence();

    using S = typename glowcrestFamily<T, Q>::FilterSetting;
    // These two filters sit between the second driver and the output stage. The count passed to
    // setupFilters must equal the number of entries in this array.
    const S filters[] = {{&powerFilter1, 'H', 15, 6.5f, 0}, {&powerFilter2, 'H', 4000, -0.4f, 0}};
    this->setupFilters(filters, 2);

    this->reapply(kGlowcrestOutput, this->storedOutputAdjust());
    // The record keeps a tenth of the parameter, so it is scaled back before it takes the
    // parameter route: a stored 0.35 is reapplied as 3.5.
    this->reapply(kGlowcrestReverb, float(r.reverb.wet) * 10.0f);
    this->reapply(kGlowcrestPresence, float(r.presence));
    this->reapply(kGlowcrestResonance, float(r.resonance));
    this->applyParams();
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::OnClearState()
{
    Base::OnClearState();
    // The power filters belong to this class and not to the base, so their history is cleared
    // here; otherwise the tail of the old signal would leak into the next one.
    powerFilter1.clearState();
    powerFilter2.clearState();
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::processChannel(T* x, int frames, int c, int channelCount)
{
    auto& supply = this->powerSupply;
    // A reference into the module, not a copy: the value left by the last sample of a block drives
    // the first sample of the next one. Each channel has its own slot.
    T& feedback = this->feedbackSample[c];
    const bool clean = this->cleanSelected;
    const bool boost = this->gainBoostOn;

    // Up to the second triode nothing depends on the supply: that front end
    // runs one sample ahead of the rest inside the same loop, so its feedback
    // chains overlap those of the supply-coupled stages. Each part does the
    // steps of the plain per-sample order, so the output is bit for bit the same.
    auto frontEnd = [&](T in) {
        T v = this->signalBank.process_input(in, c);
        // The first triode computes in double in both engines. The constant is a float literal on
        // purpose of matching: in the double engine it stays the float-rounded 0.949999988, not
        // 0.95, so dropping the suffix would change that engine's output.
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
    // The double engine gets an empty type without load, process or store, which is why each use
    // of the lanes must stay inside an "if constexpr" on Q. If load reports false, laned stays
    // false and the stage's own method does the work.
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
        // The result is unused but the call is needed: each tap filters the value of the tap
        // before it, so the order 1, 2, 3 carries the supply level down the chain within one
        // sample.
        supply.getTap(1, c);
        const T tap2 = supply.getTap(2, c);
        const T tap3 = supply.getTap(3, c);
        // Read before drain and recharge below, so the output stage and the transformer both see
        // the supply as the previous sample left it.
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
        // The send level is worked out in double and narrowed once, which the stereo path copies.
        // With the reverb off, w stays zero and the dry signal still gets the same mix factor.
        if (this->reverbRunning)
            w = this->reverbWet(T(double(f) * 0.32 * 0.66), c, channelCount);
        T r = kwxFlushDenormal(T((w + f) * T(0.242875949283)));
        r = this->postFilter1.inline_process_1st_denorm(r, c);
        r = this->postFilter2.inline_process_1st_denorm(r, c);

        // At this point feedback still holds what the transformer gave for the previous sample. It
        // is shaped in place, then added to the preamp signal at the driver's input, which closes
        // the loop with one sample of delay.
        feedback = this->presenceFilter.processPresenceResonance(feedback, c);
        v = glowcrestTriodeOs(this->stageV3A, kwxFlushDenormal(feedback + r), tap3, c);
        v = glowcrestTriodeOs(this->stageV3B, T(0.98282 * double(v)), tap2, c);
        v = powerFilter1.inline_process_1st_denorm(v, c);
        v = powerFilter2.inline_process_1st_denorm(v, c);

        // This scaled output has two uses: it loads the supply and it feeds the transformer. The
        // transformer call overwrites feedback, so the gain two lines further down must come after
        // it.
        const T a = kwxFlushDenormal(T(0.25) * outputStage(v, level));
        supply.drain(a, c);
        supply.recharge(c);
        T y = transformer.process(a, c, level, feedback);
        feedback = kwxFlushDenormal(feedback * this->feedbackGain);
        y = this->signalBank.process_output(kwxFlushDenormal(y), c);
        return kwxFlushDenormal(y * this->outputGain);
    };

    // The guard protects x[0] and x[frames - 1]. With 3 frames the order is front 0, front 1, rest
    // 0, front 2, rest 1, rest 2. Each input is read before its slot is overwritten, so the block
    // can be processed in place, and no look-ahead sample is left over for the next block.
    if (frames > 0) {
        T ahead = frontEnd(x[0]);
        for (int i = 0; i + 1 < frames; ++i) {
            const T next = frontEnd(x[i + 1]);
            x[i] = rest(ahead);
            ahead = next;
        }
        x[frames - 1] = rest(ahead);
    }
    // The counterpart of load above: run once after the last sample, and only if the lanes were
    // really loaded.
    if constexpr (Q == 0) {
        if (laned)
            lanes.store();
    }
}

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    // The stereo path needs at least one frame, because it reads sample 0 and writes the last one
    // without checking. Both buffers must exist and be long enough; if one condition fails, the
    // base class takes the whole block and nothing has been touched yet.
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
// its part on both channels, with the coefficients taken once per block.
template <int Q>
struct LaneTonestack
{
    // Coefficients are copied into this object, while the filter histories stay in the tonestack
    // behind this pointer. That is why the operators can be const and why nothing has to be
    // written back after the block.
    kwxcTonestack<float, Q>* t;
    First<Q> lowPart[kwxcTonestack<float, Q>::kMaxSections], highPart[kwxcTonestack<float, Q>::kMaxSections];
    bool lowActive[kwxcTonestack<float, Q>::kMaxSections] = {};
    bool highActive[kwxcTonestack<float, Q>::kMaxSections] = {};
    V gains[5] = {};
    int count = 0;
    bool sumMode = true;

    explicit LaneTonestack(kwxcTonestack<float, Q>& stack)
        : t(&stack), count(stack.sectionCount), sumMode(stack.sumMode)
    {
        // An impossible count is treated as no sections at all, which keeps the array accesses in
        // range. Sum mode then returns silence, and the other mode returns the input times
        // gains[4].
        if (count < 0 || count > kwxcTonestack<float, Q>::kMaxSections)
            count = 0;
        for (int i = 0; i < count; ++i) {
            lowPart[i] = First<Q>(stack.sections[i].second);
            highPart[i] = First<Q>(stack.sections[i].first);
            lowActive[i] = stack.sections[i].secondActive;
            highActive[i] = stack.sections[i].firstActive;
        }
        for (int i = 0; i < 5; ++i)
            gains[i] = splat(stack.bandGains[i]);
    }
    // kwxcRCFilterPair::inline_process of section i.
    [[gnu::always_inline]] V section(int i, V v) const
    {
        // The section's second filter runs before its first. An inactive filter passes the signal
        // on and its history is not advanced.
        if (lowActive[i])
            v = lowPart[i](t->sections[i].second, v);
        if (highActive[i])
            v = highPart[i](t->sections[i].first, v);
        return v;
    }
    // kwxcTonestack::inline_process.
    [[gnu::always_inline]] V operator()(V x) const
    {
        // In sum mode the sections work in parallel: each gets the same input and the results are
        // added without band gains.
        if (sumMode) {
            V sum{};
            for (int i = 0; i < count; ++i)
                sum += section(i, x);
            return sum;
        }
        // Here the sections split the signal in turn, each taking its band out of what the earlier
        // ones left. For x = 1, if section 0 returns 0.6 and section 1 returns 0.3 of the
        // remaining 0.4, the result is 0.6 * gains[0] + 0.3 * gains[1] + 0.1 * gains[4]. With all
        // gains at 1 the input comes back, apart from rounding.
        V s{};
        V r = x;
        for (int i = 0; i < count; ++i) {
            const V a = section(i, r);
            s += gains[i] * a;
            r -= a;
        }
        return s + r * gains[4];
    }
};

// kwxcSignalIO::process_input and process_output.
template <int Q>
struct LaneSignalIO
{
    kwxcSignalIO<float, Q>* bank;
    Denorm<Q> in[3], out[3];
    bool inOn[3] = {}, outOn[3] = {};
    V level{};

    explicit LaneSignalIO(kwxcSignalIO<float, Q>& b) : bank(&b), level(splat(b.inputLevel))
    {
        for (int k = 0; k < 3; ++k) {
            in[k] = Denorm<Q>(b.inputFilter[k]);
            out[k] = Denorm<Q>(b.outputFilter[k]);
            inOn[k] = b.inputEnabled[k];
            outOn[k] = b.outputEnabled[k];
        }
    }
    [[gnu::always_inline]] V input(V x) const
    {
        // The level is applied ahead of the filters and on the input side only. Disabled filters
        // are skipped, so their histories stand still.
        x *= level;
        for (int k = 0; k < 3; ++k)
            if (inOn[k])
                x = in[k](bank->inputFilter[k], x);
        return x;
    }
    [[gnu::always_inline]] V output(V x) const
    {
        for (int k = 0; k < 3; ++k)
            if (outOn[k])
                x = out[k](bank->outputFilter[k], x);
        return x;
    }
};

// v < 0 ? 0 : (v > 1 ? 1 : v), NaN and -0 kept: MINPS(1, v) is 1 < v ? 1 : v
// and MAXPS(0, m) is 0 > m ? 0 : m, two instructions instead of the selects.
[[gnu::always_inline]] inline V clamp01(V v)
{
    // Operand order matters: both instructions return the second operand when a comparison
    // involves NaN. With v first in the minimum, a NaN would come out as 1.
    return (V)_mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(1.0f), (__m128)v));
}

// kwxcPowerSupply: the taps, drain and recharge.
template <int Q>
struct LaneSupply
{
    kwxcPowerSupply<float, Q>* p;
    First<Q> tap[3], currentA;
    Denorm<Q> currentB;
    V c1, c2;

    explicit LaneSupply(kwxcPowerSupply<float, Q>& s)
        : p(&s), tap{First<Q>(s.tapFilter[0]), First<Q>(s.tapFilter[1]), First<Q>(s.tapFilter[2])},
          currentA(s.currentFilterA), currentB(s.currentFilterB), c1(splat(s.c1)), c2(splat(s.c2))
    {
    }
    // getTap(stage) for the stages 1..3.
    [[gnu::always_inline]] V getTap(int stage) const
    {
        // Reads tap stage - 1 and stores the result as tap stage, so stage must be 1 to 3 and the
        // calls must come in rising order. Tap 0 is the supply level itself, which only
        // drainRecharge changes in this struct.
        const V y = tap[stage - 1](p->tapFilter[stage - 1], pair(p->taps[stage - 1]));
        put(p->taps[stage], y);
        return y;
    }
    // drain(current) then recharge().
    [[gnu::always_inline]] void drainRecharge(V current) const
    {
        // The supply is loaded by the size of the current, whatever its sign, after two smoothing
        // filters.
        const V x = flush(current < 0.0f ? -current : current);
        const V y2 = currentB(p->currentFilterB, currentA(p->currentFilterA, x));
        V level = pair(p->taps[0]);
        // Drain first, then recharge from the drained level. With level 0.8, c2 * y2 = 0.1 and c1
        // = 0.05, the drain gives 0.72 and the recharge 0.72 + 0.28 * 0.05 = 0.734. The clamp
        // after each step holds the level between 0 and 1.
        level = clamp01(level - c2 * level * y2);
        level = clamp01(level + (1.0f - level) * c1);
        put(p->taps[0], level);
    }
};

// kwxcDiodeGate::process(x, x, c) on both channels: the envelope's
// smoothing set chosen per lane, each lane's step filter read by its index.
template <int Q>
struct LaneDiodeGate
{
    using Gate = kwxcDiodeGate<float, Q>;
    Gate* g;
    V gain, riseB0, riseB1, riseA1, fallB0, fallB1, fallA1;

    explicit LaneDiodeGate(Gate& gate)
        : g(&gate), gain(splat(gate.controlGain)), riseB0(splat(gate.rise.b0)), riseB1(splat(gate.rise.b1)),
          riseA1(splat(gate.rise.a1)), fallB0(splat(gate.fall.b0)), fallB1(splat(gate.fall.b1)),
          fallA1(splat(gate.fall.a1))
    {
    }

    [[gnu::always_inline]] V operator()(V x) const
    {
        // Clearing the sign bit gives the absolute value. The gain acts on this detector signal
        // only; the audio filtered further down is the unscaled x.
        V r = (V)((VI)(x * gain) & 0x7FFFFFFF);
        const V envelope = pair(g->envelope);
        // A mask per lane, so one channel can follow the rising coefficients while the other
        // follows the falling ones.
        const VI rising = r > envelope;
        V e = flush((rising ? riseB0 : fallB0) * r + (rising ? riseB1 : fallB1) * pair(g->prevRect) +
                    (rising ? riseA1 : fallA1) * envelope);
        // A non-finite envelope restarts from silence.
        const VI broken = ((VI)e & 0x7F800000) == 0x7F800000;
        e = broken ? V{} : e;
        // The rectified input is cleared together with the envelope, because it is stored as
        // prevRect and would otherwise bring the bad value back in the next sample.
        r = broken ? V{} : r;
        put(g->envelope, e);
        put(g->prevRect, r);
        constexpr float top = float(Gate::kSteps - 1);
        // The envelope is cut to a whole step number and held at the last step: 5.7 picks step 5,
        // and anything from kSteps - 1 upwards picks kSteps - 1. Non-finite values were replaced
        // above, so the conversion to int never sees one.
        const typename Gate::FirstOrder& f0 = g->steps[e[0] >= top ? Gate::kSteps - 1 : int(e[0])];
        const typename Gate::FirstOrder& f1 = g->steps[e[1] >= top ? Gate::kSteps - 1 : int(e[1])];
        // Each channel may use a different step, so the coefficients are gathered pairwise. The
        // histories are shared by all steps, so a change of step carries on from the same previous
        // input and output.
        const V y = flush(both(f0.b0, f1.b0) * x + both(f0.b1, f1.b1) * pair(g->prevIn) +
                          both(f0.a1, f1.a1) * pair(g->prevOut));
        put(g->prevOut, y);
        put(g->prevIn, x);
        return y;
    }
};

// kwxcTransformer::process on both channels.
template <int Q>
struct LaneTransformer
{
    kwxcTransformer<float, Q>* t;
    First<Q> bypassHighPass, primaryHighPass;
    Denorm<Q> secondaryLowPass;
    const float* table[4] = {};
    V firstValue{}, lastValue{};
    V supplyEffect, leak, intGain, diffGain, direct;
    float lutMin, invStep, firstSlope, lastSlope;
    bool bypass;
    bool usable; // false: no table, the transformer's own step runs per channel

    explicit LaneTransformer(kwxcTransformer<float, Q>& x)
        : t(&x), bypassHighPass(x.bypassHighPass), primaryHighPass(x.primaryHighPass),
          secondaryLowPass(x.secondaryLowPass), supplyEffect(splat(x.supplyEffect)), leak(splat(x.core.leak)),
          intGain(splat(x.core.intGain)), diffGain(splat(x.core.diffGain)), direct(splat(x.direct)),
          lutMin(x.lut.getMin()), invStep(x.lut.getInvStep()), firstSlope(x.lut.getFirstSlope()),
          lastSlope(x.lut.getLastSlope()), bypass(x.bypass)
    {
        constexpr int kBins = kwxcTransformer<float, Q>::kBins;
        const float* curve = x.lut.lookupTable(0);
        usable = curve != nullptr;
        if (usable) {
            // The look-up takes one table pointer per lane; all four point to the same curve,
            // since the channels differ only in their position on it.
            table[0] = table[1] = table[2] = table[3] = curve;
            firstValue = splat(curve[0]);
            lastValue = splat(curve[kBins - 1]);
        }
    }

    [[gnu::always_inline]] V operator()(V x, V level, V& feedback) const
    {
        // Bypass returns without writing feedback; the caller relies on a feedback gain of zero to
        // silence the value left there.
        if (bypass)
            return bypassHighPass(t->bypassHighPass, x);
        if (!usable) {
            float f0 = feedback[0], f1 = feedback[1];
            const float y0 = t->process(x[0], 0, level[0], f0);
            const float y1 = t->process(x[1], 1, level[1], f1);
            feedback = both(f0, f1);
            return both(y0, y1);
        }
        // Supply sag lowers the drive: with level 0.9 and supplyEffect 0.5 the factor is 1 - 0.1 *
        // 0.5 = 0.95. At level 1 the input passes at full size.
        const V drive = (1.0f - (1.0f - level) * supplyEffect) * x;
        const V h = primaryHighPass(t->primaryHighPass, drive);
        const V held = flush((pair(t->core.integrator) + h) * leak);
        put(t->core.integrator, held);
        const V z = held * intGain;
        // The curve is stored for magnitudes only, so the position comes from the absolute value:
        // with lutMin 0 and invStep 100, z = -0.123 gives u = 12.3, and the sign is put back
        // afterwards.
        const V u = ((z < 0.0f ? -z : z) - lutMin) * invStep;
        const V flux = kwxStereoLookup<kwxcTransformer<float, Q>::kBins>(table, u, firstValue, firstSlope, lastValue,
                                                                          lastSlope);
        // z > 0 ? flux : -flux, the sign flip chosen before the look-up ends.
        const VI flip = ~(z > 0.0f) & VI{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
        const V v = (V)((VI)flux ^ flip);
        // The difference to the previous curve output undoes the integration above, so prevInput
        // must be stored after it is used here.
        const V d = (v - pair(t->core.prevInput)) * diffGain;
        put(t->core.prevInput, v);
        // The feedback is taken ahead of the secondary low-pass, while the returned output has
        // passed through it; the two are therefore not the same signal.
        feedback = direct * h + d;
        return secondaryLowPass(t->secondaryLowPass, feedback);
    }
};

} // namespace

template <typename T, int Q>
void amp_tarvexGlowcrest<T, Q>::processStereo(T* left, T* right, int frames)
{
    // The explicit instantiation at the end of the file compiles every member for the double
    // engine too, so this form needs a body that avoids the float-only lane types. processSamples
    // calls the function only when Q is 0.
    if constexpr (Q != 0) {
        (void)left;
        (void)right;
        (void)frames;
    } else {
        const bool clean = this->cleanSelected;
        const bool boost = this->gainBoostOn;

        kwxcTubeStereoLanes<Q> v1bNoCap, v1bCap, v2a, v2b, v3a, v3b;
        // All or nothing: the chain stops at the first stage that fails to load, and then all six
        // triodes use their scalar method, channel 0 and channel 1 in turn. The output stage and
        // V1A have flags of their own.
        const bool laned = v1bNoCap.load(this->stageV1BNoCap) && v1bCap.load(this->stageV1BCap) &&
                           v2a.load(this->stageV2A) && v2b.load(this->stageV2B) && v3a.load(this->stageV3A) &&
                           v3b.load(this->stageV3B);
        kwxcPushPullStereoLanes<Q> output;
        const bool outputLaned = output.load(this->stageOutput);
        // A stage without its tables runs its own path on each channel.
        auto triode = [&](const kwxcTubeStereoLanes<Q>& lanes, kwxcTube3<T, Q>& stage, V x, V tap)
                          __attribute__((always_inline)) {
                              if (laned)
                                  return lanes.triodeOs(x, tap);
                              return both(stage.process_triode_os(x[0], tap[0], 0),
                                          stage.process_triode_os(x[1], tap[1], 1));
                          };
        // Must pick the same stage as leadV1B(boost), because the lead branch passes both to
        // triode(), which uses one or the other.
        const kwxcTubeStereoLanes<Q>& v1b = boost ? v1bCap : v1bNoCap;

        // These helpers are rebuilt on each call, so coefficients changed between blocks are
        // picked up here and then stay fixed for the whole block.
        const LaneSignalIO<Q> bank(this->signalBank);
        const LaneSupply<Q> supply(this->powerSupply);
        const LaneTonestack<Q> cleanTonestack(this->cleanTonestack), leadTonestack(this->leadTonestack);
        const First<Q> cleanFilter1(this->cleanFilter1), cleanFilter2(this->cleanFilter2),
            cleanFilter3(this->cleanFilter3), cleanFilter4(this->cleanFilter4), cleanFilter5(this->cleanFilter5),
            bright(this->brightNetwork.filter);
        const V trebleGain = splat(this->brightNetwork.trebleGain), cleanGain = splat(this->cleanGainFactor);
        const First<Q> leadFilter1(this->leadFilter1), leadFilter2(this->leadFilter2), leadFilter3(this->leadFilter3),
            leadFilter4(this->leadFilter4), leadFilter5(this->leadFilter5), leadFilter6(this->leadFilter6),
            leadFilter7(this->leadFilter7), leadFilter8(this->leadFilter8), leadFilter9(this->leadFilter9),
            leadFilter10(this->leadFilter10), leadFilter11(this->leadFilter11), leadFilter12(this->leadFilter12),
            leadFilter13(this->leadFilter13), boostIn(this->gainBoostInFilter), boostOut(this->gainBoostOutFilter),
            boostA(this->boostFilterA), boostB(this->boostFilterB), boostC(this->boostFilterC),
            post1(this->postFilter1), post2(this->postFilter2), power1(powerFilter1), power2(powerFilter2),
            presence(this->presenceFilter.presenceFilter), resonance(this->presenceFilter.resonanceFilter);
        const V leadGain = splat(this->leadGainFactor), leadVolume = splat(this->leadVolumeRatio);
        const V presenceMix = splat(this->presenceFilter.presenceFilter.mixGain);
        const V resonanceMix = splat(this->presenceFilter.resonanceFilter.mixGain);
        const V feedbackGain = splat(this->feedbackGain), outputGain = splat(this->outputGain);
        const bool brightOn = this->brightOn;
        const LaneTransformer<Q> laneTransformer(transformer);
        const LaneDiodeGate<Q> diodeGate(this->diodeGate);
        kwxcTriodeStereoLanesD<1> v1a;
        const bool v1aLaned = v1a.load(this->stageV1A);

        auto frontEnd = [&](V in) __attribute__((always_inline)) {
            V v = bank.input(in);
            v = 0.95f * v;
            // Widened to two doubles and narrowed again, because the scalar path runs this triode
            // in double; computing it in float would make the two paths differ.
            if (v1aLaned)
                v = flush((V)_mm_cvtpd_ps((__m128d)v1a.triode((VD)_mm_cvtps_pd((__m128)v))));
            else
                v = flush(both(float(this->stageV1A.process_triode(double(v[0]), 1.0, 0)),
                               float(this->stageV1A.process_triode(double(v[1]), 1.0, 1))));
            if (clean) {
                V b = cleanTonestack(0.465f * cleanFilter1(this->cleanFilter1, v));
                b = cleanFilter2(this->cleanFilter2, b);
                b = cleanFilter3(this->cleanFilter3, b);
                b = cleanFilter4(this->cleanFilter4, b);
                // With bright on, the part the filter passes stays whole and only the remainder is
                // scaled: b = 1, f = 0.4 and trebleGain 0.5 give 0.7. cleanGain is then not
                // applied; it belongs to the other branch.
                if (brightOn) {
                    const V f = bright(this->brightNetwork.filter, b);
                    b = f + (b - f) * trebleGain;
                } else {
                    b = b * cleanGain;
                }
                return 4.0f * b;
            }
            V b = leadFilter1(this->leadFilter1, v);
            b = leadFilter2(this->leadFilter2, b);
            b = leadFilter3(this->leadFilter3, b);
            b = leadFilter4(this->leadFilter4, b);
            b = leadFilter5(this->leadFilter5, b) * leadGain;
            return boost ? boostIn(this->gainBoostInFilter, b) : b;
        };

        // Held in a local for the whole block and written back after the last sample; without that
        // final store the next block would start from an outdated feedback value.
        V feedback = pair(this->feedbackSample);
        auto rest = [&](V v) __attribute__((always_inline)) {
            supply.getTap(1);
            const V tap2 = supply.getTap(2);
            const V tap3 = supply.getTap(3);
            const V level = pair(this->powerSupply.taps[0]);

            V f;
            if (clean) {
                f = triode(v1bNoCap, this->stageV1BNoCap, v, tap3);
                f = timesDouble(cleanFilter5(this->cleanFilter5, f), 0.855015, 0.69095179032);
            } else {
                v = triode(v1b, this->leadV1B(boost), v, tap3);
                if (boost)
                    v = boostOut(this->gainBoostOutFilter, v);
                v = leadFilter6(this->leadFilter6, v);
                v = leadFilter7(this->leadFilter7, v);
                v = leadFilter8(this->leadFilter8, v);
                v = leadFilter9(this->leadFilter9, v);
                v = leadFilter10(this->leadFilter10, v);
                V g = triode(v2a, this->stageV2A, v, tap3);
                g = diodeGate(g);
                g = leadFilter11(this->leadFilter11, g);
                V h = triode(v2b, this->stageV2B, g, tap3);
                h = leadFilter12(this->leadFilter12, h);
                h = leadTonestack(leadFilter13(this->leadFilter13, h));
                h = boostA(this->boostFilterA, h);
                h = boostB(this->boostFilterB, h);
                h = boostC(this->boostFilterC, h);
                f = h * leadVolume * 0.66f;
            }
            f = flush(f);

            V w{};
            if (this->reverbRunning) {
                // The reverb has no lane form here, so it is called once per channel with the
                // channel index and a count of 2.
                const V d = timesDouble(f, 0.32, 0.66);
                w = both(this->reverbWet(d[0], 0, 2), this->reverbWet(d[1], 1, 2));
            }
            V r = flush((w + f) * 0.242875949283f);
            r = post2(this->postFilter2, post1(this->postFilter1, r));

            // Both controls blend a filter's output with its own input: a mix of 0 gives the
            // filtered signal, a mix of 1 the unfiltered one. Resonance works on the result of
            // presence, so the order counts.
            V a = presence(this->presenceFilter.presenceFilter, feedback);
            a = a + (feedback - a) * presenceMix;
            const V b = resonance(this->presenceFilter.resonanceFilter, a);
            feedback = b + (a - b) * resonanceMix;
            v = triode(v3a, this->stageV3A, flush(feedback + r), tap3);
            v = triode(v3b, this->stageV3B, timesDouble(v, 0.98282), tap2);
            v = power2(powerFilter2, power1(powerFilter1, v));

            V o;
            if (outputLaned)
                o = output.process(v, level);
            else
                o = both(this->stageOutput.process_pentode_os(v[0], 0.0f, level[0], 0),
                         this->stageOutput.process_pentode_os(v[1], 0.0f, level[1], 1));
            const V out = flush(0.25f * o);
            supply.drainRecharge(out);
            // The transformer call replaces feedback with this sample's new value, and the next
            // statement scales it. Swapping the two would scale the old value and leave the new
            // one at full strength.
            const V y = bank.output(flush(laneTransformer(out, level, feedback)));
            feedback = flush(feedback * feedbackGain);
            return flush(y * outputGain);
        };

        // Same interleaving as in processChannel: the next input pair is read before the current
        // pair is overwritten.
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
    // Entries added between two increments of tweakColumn share a column, and the columns follow
    // the signal from input to output. Blocks pass the address of their record section, most
    // triodes and the output stage together with the live stage, while arrows and gain pictures
    // carry only an image and a label.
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
    // Leaves the counter on an unused column, so entries added later do not land among these.
    ++d.tweakColumn;
}

// The template bodies are in this source file, so only the two forms listed here can be linked
// from elsewhere; they are the ones whose factories are registered.
template class amp_tarvexGlowcrest<float, 0>;
template class amp_tarvexGlowcrest<double, 1>;
