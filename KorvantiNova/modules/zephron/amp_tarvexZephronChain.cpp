// Preparation and the per-sample chain of the Zephron amplifier.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "amp_tarvexZephron.h"
#include "kwxFlushDenormal.h"
#include "kwxRecordRange.h"
#include "ulxLog.h"

namespace {

// The negative-feedback amount is a loop gain: beyond this the loop rings up
// to overflow; below 0 it would turn into positive feedback.
constexpr float kMaxFeedbackAmount = 10.0f;

// Fixed voicing filters: setup, frequency, gain, slope or Q, output dB.
enum class Kind { LP, HP, LS, HS };
struct Voicing
{
    Kind kind;
    float hz, db, slope;
    bool hasOutput;
    float outputDb;
};

// A stored model number the tone stack does not know would silence the
// channel: the stack gets the factory model instead; the record keeps its value.
template <typename T, int Q>
const TONESTACK_SET& workingToneStackOf(const TONESTACK_SET& stored, int factoryType, TONESTACK_SET& scratch)
{
    const int type = stored.type;
    for (int known : kwxcTonestack<T, Q>::kModelTypes)
        if (known == type)
            return stored;
    std::memcpy(static_cast<void*>(&scratch), &stored, sizeof scratch);
    scratch.type = factoryType;
    return scratch;
}

// First-order filters of four independent sections, one section per vector
// lane, stepped rank by rank: rank r of lane k is that section's r-th filter.
// Each lane does the steps of kwxcGenfilter::inline_process_1st_denorm in the
// same order and precision; a missing filter leaves its lane silent. load()
// copies coefficients and one channel's memories into lane order, store()
// gives the memories back.
template <typename T, int Q>
struct SectionLanes
{
    static_assert(sizeof(T) == 4, "four float lanes in one SSE register");
    typedef T V __attribute__((vector_size(4 * sizeof(T))));
    typedef std::int32_t VBits __attribute__((vector_size(4 * sizeof(T))));
    using Filter = kwxcGenfilter<T, Q>;
    static constexpr int kRanks = 4;
    struct First
    {
        V b0, b1, pole, x1, y1;
    };

    void load(Filter* const (&of)[kRanks][4], int channel)
    {
        c = channel;
        for (int r = 0; r < kRanks; ++r) {
            First& f = rank[r];
            f = First{};
            for (int k = 0; k < 4; ++k) {
                filters[r][k] = of[r][k];
                if (const Filter* g = of[r][k]) {
                    f.b0[k] = g->b0_1st;
                    f.b1[k] = g->b1_1st;
                    f.pole[k] = g->pole1;
                    f.x1[k] = g->x1[c];
                    f.y1[k] = g->y1[c];
                }
            }
        }
    }
    void store()
    {
        for (int r = 0; r < kRanks; ++r)
            for (int k = 0; k < 4; ++k)
                if (Filter* g = filters[r][k]) {
                    g->x1[c] = rank[r].x1[k];
                    g->y1[c] = rank[r].y1[k];
                }
    }
    [[gnu::always_inline]] static V step(First& f, V x)
    {
        V y = f.b0 * x + f.b1 * f.x1 + f.pole * f.y1;
        y = ((VBits)y & 0x7F800000) != 0 ? y : V{}; // kwxFlushDenormal, lane by lane
        f.y1 = y;
        f.x1 = x;
        return y;
    }

    First rank[kRanks]{};
    Filter* filters[kRanks][4] = {};
    int c = 0;
};

} // namespace

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    PRESET_AMP_TARVEXZEPHRON& r = record;
    const float rateF = this->getSampleRate();
    const T rate = T(rateF);
    TONESTACK_SET scratch;
    auto workingToneStack = [&scratch](const TONESTACK_SET& stored, int factoryType) -> const TONESTACK_SET& {
        return workingToneStackOf<T, Q>(stored, factoryType, scratch);
    };

    signalBank.sampleRate = rate;
    signalBank.fallbackLevel = kZephronInputLevel;
    signalBank.refresh(&r.signalIO);
    gate.setup(rateF, &r.diodeGate);
    gate.clearState();
    powerSupply.setup(rate, &r.rectifier);
    // The stored start-charged word fills the reservoir at once.
    if (r.rectifier.reservedFlag)
        powerSupply.taps[0][0] = powerSupply.taps[0][1] = T(1);

    const float dip = powerSupply.getDipVoltage();
    TUBE_SET* tubes[9] = {&r.tubeV1A,  &r.tubeV1B,         &r.tubeV2A,         &r.tubeV2B,        &r.tubeV3A,
                          &r.tubeV3B,  &r.tubeLtpPositive, &r.tubeLtpNegative, &r.tubeOutputStage};
    for (TUBE_SET* t : tubes)
        t->sagSupplyRatio = dip;
    stageV1A.setup(rateF, &r.tubeV1A);
    stageV1B.setup(rateF, &r.tubeV1B);
    stageV2A.setup(rateF, &r.tubeV2A);
    stageV2B.setup(rateF, &r.tubeV2B);
    stageV3A.setup(rateF, &r.tubeV3A);
    stageV3B.setup(rateF, &r.tubeV3B);
    stageLtpPositive.setup(rateF, &r.tubeLtpPositive);
    stageLtpNegative.setup(rateF, &r.tubeLtpNegative);
    stageLtpPositive.makeLTPpair(&stageLtpNegative, T(16000));
    stageOutput.setup(rateF, &r.tubeOutputStage);

    toneStackClean.setup(rate, &workingToneStack(r.tonestackClean, kToneStackClean));
    toneStackCrunch.setup(rate, &workingToneStack(r.tonestackCrunch, kToneStackCrunchLead));
    toneStackLead.setup(rate, &workingToneStack(r.tonestackLead, kToneStackCrunchLead));

    outputTransformer.setup(rate, &r.transformer, false, powerSupply.getEffectivness());

    const struct
    {
        Filter* f;
        Voicing v;
    } voicing[] = {
        {&inputLowPass, {Kind::LP, 70000.0f, 0.0f, 0.5f, true, -0.4f}},
        {&cleanFilter1, {Kind::HS, 8000.0f, -1.0f, 0.5f, true, -6.5f}},
        {&cleanFilter2, {Kind::LS, 80.0f, -2.0f, 0.5f, false, 0.0f}},
        {&postV1AFilter1, {Kind::LS, 350.0f, -4.0f, 0.5f, true, 0.5f}},
        {&postV1AFilter2, {Kind::LS, 60.0f, 6.0f, 0.5f, false, 0.0f}},
        {&mergeFilter1, {Kind::LS, 560.0f, 1.0f, 0.5f, false, 0.0f}},
        {&mergeFilter2, {Kind::LS, 80.0f, -1.5f, 0.5f, false, 0.0f}},
        {&postV3AFilter1, {Kind::LS, 2500.0f, -2.5f, 0.5f, false, 0.0f}},
        {&postV3AFilter2, {Kind::LS, 530.0f, 1.5f, 0.5f, false, 0.0f}},
        {&driveFilter1, {Kind::LP, 1700.0f, 0.0f, 0.5f, true, -7.0f}},
        {&preV2BFilter1, {Kind::LS, 1150.0f, -2.2f, 0.5f, true, -2.8f}},
        {&preV2BFilter2, {Kind::LS, 250.0f, 0.6f, 0.5f, false, 0.0f}},
        {&preV2BFilter3, {Kind::HP, 18.0f, 0.0f, 0.5f, false, 0.0f}},
        {&preV2BFilter4, {Kind::HS, 14000.0f, 4.0f, 0.5f, false, 0.0f}},
        {&postGateFilter, {Kind::HS, 6000.0f, -4.0f, 0.5f, true, 0.8f}},
        {&postV2AFilter1, {Kind::LS, 2500.0f, -4.4f, 0.5f, true, -4.3f}},
        {&postV2AFilter2, {Kind::HS, 11000.0f, -7.0f, 0.5f, false, 0.0f}},
        {&postV2AFilter3, {Kind::HS, 220.0f, -5.4f, 0.5f, false, 0.0f}},
        {&postToneFilter, {Kind::HS, 2500.0f, 2.0f, 0.5f, true, -7.0f}},
    };
    for (const auto& e : voicing) {
        const Voicing& v = e.v;
        switch (v.kind) {
        case Kind::LP:
            e.f->setupLP(rate, T(v.hz), T(v.slope));
            break;
        case Kind::HP:
            e.f->setupHP(rate, T(v.hz), T(v.slope));
            break;
        case Kind::LS:
            e.f->setupLS(rate, T(v.hz), T(v.db), T(v.slope));
            break;
        case Kind::HS:
            e.f->setupHS(rate, T(v.hz), T(v.db), T(v.slope));
            break;
        }
        if (v.hasOutput)
            e.f->setGainDB(T(v.outputDb));
    }

    // A stage set to unity gain, or a failed setup, leaves no product to undo.
    const T gp = T(stageLtpPositive.getFinalStageGain());
    const T gn = T(stageLtpNegative.getFinalStageGain());
    const T go = T(stageOutput.getFinalStageGain());
    T product = go * (gp + gn);
    if (product == T(0) || !std::isfinite(product))
        product = T(1);
    const float amount = std::min(std::max(float(r.feedbackAmount), 0.0f), kMaxFeedbackAmount);
    feedbackGain = (T(1) / product) * T(0.9) * T(4.5) * T(amount);
    feedbackSample[0] = feedbackSample[1] = T(0);

    cleanTrebleSplit.setup(rate, T(1470000), T(1.8e-10), T(1), T(-1), false, 0);
    // A preparation starts every memory from rest: a NaN an earlier record
    // left in a filter must not outlive the record.
    cleanTrebleSplit.clearState();
    toneStackClean.clearState();
    toneStackCrunch.clearState();
    toneStackLead.clearState();
    for (Filter* f : {&inputLowPass, &cleanFilter1, &cleanFilter2, &postV1AFilter1, &postV1AFilter2, &mergeFilter1,
                      &mergeFilter2, &postV3AFilter1, &postV3AFilter2, &driveFilter1, &driveFilter2, &driveFilter3,
                      &driveFilter4, &preV2BFilter1, &preV2BFilter2, &preV2BFilter3, &preV2BFilter4, &postGateFilter,
                      &postV2AFilter1, &postV2AFilter2, &postV2AFilter3, &postToneFilter})
        f->clearState();

    if (r.cleanChannel)
        this->paramToCore(182, true);
    if (r.crunchChannel)
        this->paramToCore(181, true);
    if (r.ultraChannel)
        this->paramToCore(180, true);
    // A stored level outside its control's range is no setting of it.
    this->paramToCore(248, kwxRecordLevelDb(r.outputAdjust, kZephronOutputBottom, kZephronOutputTop, 0.0f,
                                            "PRESET_AMP_TARVEXZEPHRON", "outputAdjust"));
    this->paramToCore(23, kwxRecordValue(r.master, 0.0f, kZephronMasterTop, kZephronDefaultMaster,
                                         "PRESET_AMP_TARVEXZEPHRON", "master"));
    applyParams();
}

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channels == nullptr || frames <= 0)
        return;
    // Every primitive holds state for two channels only.
    const int count = channelCount > 2 ? 2 : channelCount;
    for (int c = 0; c < count; ++c)
        processChannel(channels[c].data, frames, c);
}

template <typename T, int Q>
void amp_tarvexZephron<T, Q>::processChannel(T* buffer, int frames, int c)
{
    // The preamp runs on a fixed supply, so nothing in it waits for the power
    // section, whose negative feedback makes it go sample by sample. The
    // preamp is pipelined over the block (see below), and the power section
    // follows its output. Every part does exactly the steps of the plain
    // per-sample order, so the output is bit for bit the same whatever the
    // block size (V1B computes in double precision in both engines).
    using Tube = kwxcTube3<T, Q>;

    // The real-time engine flushes the oversampled stages' inputs, as
    // process_triode_os does. Every section is forced inline: left to itself
    // the compiler called some of them per sample.
    auto osInput = [](T y) __attribute__((always_inline)) {
        if constexpr (Q == 1)
            return y;
        else
            return kwxFlushDenormal(y);
    };
    // The sections between the stages; each owns its filters.
    // The signal bank's filters are mostly all off: then it is its input
    // level alone (what process_input and process_output come to), decided
    // once per block instead of per sample and filter.
    const bool shapedInput =
        signalBank.inputEnabled[0] || signalBank.inputEnabled[1] || signalBank.inputEnabled[2];
    const bool shapedOutput =
        signalBank.outputEnabled[0] || signalBank.outputEnabled[1] || signalBank.outputEnabled[2];
    auto beforeV1B = [this, c, shapedInput](T in) __attribute__((always_inline)) {
        const T x = shapedInput ? signalBank.process_input(in, c) : in * signalBank.inputLevel;
        return inputLowPass.inline_process_1st_denorm(x, c);
    };
    auto runV1B = [this, c](T x) __attribute__((always_inline)) {
        if constexpr (Q == 1)
            return stageV1B.process_triode(x, 1.0, c);
        else
            return kwxFlushDenormal(static_cast<T>(stageV1B.process_triode(static_cast<double>(x), 1.0, c)));
    };
    auto beforeV1A = [this, c](T y) __attribute__((always_inline)) {
        if (cleanActive) {
            y = cleanFilter1.inline_process_1st_denorm(y, c);
            y = cleanFilter2.inline_process_1st_denorm(y, c);
            y = toneStackClean.inline_process(y, c);
            return cleanTrebleSplit.inline_process_treblegain(y, c);
        }
        y = driveFilter1.inline_process_1st_denorm(y, c);
        y = driveFilter2.inline_process_1st_denorm(y, c);
        y = driveFilter3.inline_process_1st_denorm(y, c);
        y = driveFilter4.inline_process_1st_denorm(y, c);
        return y * firstGainFactor;
    };
    auto afterV1A = [this, c](T y) __attribute__((always_inline)) {
        y = postV1AFilter1.inline_process_1st_denorm(y, c);
        return postV1AFilter2.inline_process_1st_denorm(y, c);
    };
    auto beforeV2B = [&, c](T y) __attribute__((always_inline)) {
        y = preV2BFilter1.inline_process_1st_denorm(afterV1A(y), c);
        y = preV2BFilter2.inline_process_1st_denorm(y, c);
        y = preV2BFilter3.inline_process_1st_denorm(y, c);
        // The filter's output is flushed already: it is what osInput would give.
        return preV2BFilter4.inline_process_1st_denorm(y, c);
    };
    auto beforeV2A = [&, c](T y) __attribute__((always_inline)) {
        y = gate.process(y, y, c);
        return postGateFilter.inline_process_1st_denorm(y, c); // flushed, as osInput would
    };
    auto beforeV3B = [&, c](T y) __attribute__((always_inline)) {
        y = postV2AFilter1.inline_process_1st_denorm(y, c);
        y = postV2AFilter2.inline_process_1st_denorm(y, c);
        y = postV2AFilter3.inline_process_1st_denorm(y, c);
        return osInput(y * secondGainFactor * T(0.08));
    };
    auto beforeV3A = [&, c](T y, bool fromV3B) __attribute__((always_inline)) {
        if (fromV3B) {
            y = crunchActive ? toneStackCrunch.inline_process(y, c) : toneStackLead.inline_process(y, c);
            y = postToneFilter.inline_process_1st_denorm(y, c);
        } else {
            y = afterV1A(y);
        }
        y = static_cast<T>(static_cast<double>(y) * 0.035075);
        y = mergeFilter1.inline_process_1st_denorm(y, c);
        return mergeFilter2.inline_process_1st_denorm(y, c);
    };
    auto afterV3A = [this, c](T y) __attribute__((always_inline)) {
        y = y * masterGain;
        y = postV3AFilter1.inline_process_1st_denorm(y, c);
        return postV3AFilter2.inline_process_1st_denorm(y, c);
    };

    // The power section: a long-tailed pair (stepped together) driving the
    // push-pull output stage, which drains the supply; the transformer gives
    // the output and the next sample's negative feedback. A frame goes in four
    // parts (the pair's input side, its tube, its output side with the output
    // stage and the supply, the transformer), so that a lane pass can put the
    // preamp's independent work between them: each part waits on the one
    // before, and the processor fills the wait with that work.
    Tube* const pair[2] = {&stageLtpPositive, &stageLtpNegative};
    int powered = 0; // frames through the power section
    // The real-time engine steps the pair in two lanes of one register (the
    // same steps as process_plate_followers_os at full supply): the input
    // side, the tube and the output side of one sample in turn.
    bool pairInLanes = false;
    // The output stage's halves likewise (when it is a push-pull stage).
    bool outputInLanes = false;
    if constexpr (sizeof(T) == 4) {
        pairInLanes = pairLanes.load(pair, 2, c);
        outputInLanes = outputLanes.load(&stageOutput, c);
    }
    struct
    {
        int i;
        T sag0, pm0, pm1, o;
    } frame{};
    auto powerPart = [&, c](auto part) __attribute__((always_inline)) {
        using V = typename kwxcTubeLanes<T, Q>::V;
        constexpr int kPart = decltype(part)::value;
        if constexpr (kPart == 0) {
            frame.i = powered++;
            frame.sag0 = powerSupply.taps[0][c];
            const T d = buffer[frame.i];
            const T f = feedbackSample[c];
            const T in[2] = {osInput((d - T(2) * f) * T(0.157)), osInput(f - d)};
            if (pairInLanes) {
                pairLanes.template stepOs<true, false, false>(V{in[0], in[1]});
            } else {
                T pm[2];
                Tube::process_plate_followers_os(pair, in, pm, T(1), c);
                frame.pm0 = pm[0];
                frame.pm1 = pm[1];
            }
        } else if constexpr (kPart == 1) {
            if (pairInLanes)
                pairLanes.template stepOs<false, true, false>(V{});
        } else if constexpr (kPart == 2) {
            if (pairInLanes) {
                const V y = pairLanes.template stepOs<false, false, true>(V{});
                frame.pm0 = y[0];
                frame.pm1 = y[1];
            }
            T p;
            if constexpr (sizeof(T) == 4) {
                if (outputInLanes)
                    p = outputLanes.process(T(6.35) * frame.pm0, frame.pm1, frame.sag0);
                else
                    p = stageOutput.process_pentode_os(T(6.35) * frame.pm0, frame.pm1, frame.sag0, c);
            } else {
                p = stageOutput.process_pentode_os(T(6.35) * frame.pm0, frame.pm1, frame.sag0, c);
            }
            const T o = T(0.25) * p;
            powerSupply.drain(o, c);
            powerSupply.recharge(c);
            frame.o = o;
        } else {
            // The secondary low-pass gives its output flushed already.
            const T t = outputTransformer.process(frame.o, c, frame.sag0, feedbackSample[c]);
            feedbackSample[c] = feedbackSample[c] * feedbackGain;
            buffer[frame.i] = outputGain * (shapedOutput ? signalBank.process_output(t, c) : t);
        }
    };
    using P0 = std::integral_constant<int, 0>;
    using P1 = std::integral_constant<int, 1>;
    using P2 = std::integral_constant<int, 2>;
    using P3 = std::integral_constant<int, 3>;
    auto powerFrame = [&] __attribute__((always_inline)) {
        powerPart(P0{});
        powerPart(P1{});
        powerPart(P2{});
        powerPart(P3{});
    };

    // The preamp pipeline. Stage p (V1B, V1A, V2B, V2A, V3B, V3A; in the clean
    // channel V1B, V1A, V3A) takes sample j - 3p in pass j and hands its output
    // on through a queue of three slots, read three passes after it was
    // written; a pass reads the slots it needs before it writes any. The
    // passes that fill and drain the pipeline step the stages one by one, the
    // later ones first. In the passes between, the stages are independent:
    // the quality engine steps them together (process_triodes and
    // process_plate_followers_os), the real-time engine runs them in vector
    // lanes, each stage in three phases a sample apart (input side on
    // j - 3p, tube on j - 3p - 1, output side on j - 3p - 2), so that no lane
    // waits on another's output from the pass before. The lanes start with
    // two passes that give no output (those samples were done one by one) and
    // end with two steps that finish what they hold. Each pass that gives
    // output takes one power frame along, its parts spread over the pass, so
    // that the power section's feedback chain runs beside the preamp's
    // independent work. (Four double
    // lanes take two registers an operation, and lose to the stepped stages.)
    constexpr int kGap = 3;
    constexpr bool kLanes = sizeof(T) == 4;
    using V = typename kwxcTubeLanes<T, Q>::V;
    using On = std::true_type;
    using Off = std::false_type;
    auto runPipeline = [&](int stages, auto&& edgePass, auto&& steppedPass, auto&& lanePass, auto&& loadLanes,
                           auto&& storeLanes, auto&& steadyLanes) {
        const int depth = kGap * (stages - 1);
        int j = 0;
        for (; j < depth; ++j)
            edgePass(j);
        if constexpr (kLanes) {
            if (frames >= depth + 4 && loadLanes()) {
                lanePass(j++, On{}, Off{}, Off{}, false);
                lanePass(j++, On{}, On{}, Off{}, false);
                steadyLanes(true);
                for (; j < frames; ++j) {
                    // The preamp's output is final up to sample j - depth - 3.
                    lanePass(j, On{}, On{}, On{}, powered < j - depth - 2);
                }
                steadyLanes(false);
                lanePass(j, Off{}, On{}, On{}, false);
                lanePass(j + 1, Off{}, Off{}, On{}, false);
                storeLanes();
            }
        }
        for (; j < frames; ++j)
            steppedPass(j);
        for (; j < frames + depth; ++j)
            edgePass(j);
    };
    // Whether stage p has a sample in pass j.
    auto holds = [frames](int j, int p) { return j - kGap * p >= 0 && j - kGap * p < frames; };

    // The sections in lanes (drive channels, real-time engine).
    std::conditional_t<kLanes, SectionLanes<float, 0>, char> sections{};
    bool sectionsInLanes = false;

    // One channel's pipeline; the drive channels put V2B, V2A and V3B between
    // V1A and V3A.
    auto preamp = [&](auto drive) {
        constexpr bool kDrive = decltype(drive)::value;
        constexpr int kLast = kDrive ? 5 : 2; // V3A's place
        T queue[kLast][kGap] = {};            // the output of the stages before V3A
        Tube* const base[2] = {&stageV1A, &stageV3A};
        Tube* const drivers[3] = {&stageV2B, &stageV2A, &stageV3B};
        auto edgePass = [&](int j) {
            const int q = j % kGap;
            if (holds(j, kLast))
                buffer[j - kLast * kGap] =
                    afterV3A(stageV3A.process_triode(beforeV3A(queue[kLast - 1][q], kDrive), T(1), c));
            if constexpr (kDrive) {
                if (holds(j, 4))
                    queue[4][q] = stageV3B.process_plate_follower_sag_new2_os(beforeV3B(queue[3][q]), T(1), c);
                if (holds(j, 3))
                    queue[3][q] = stageV2A.process_plate_follower_sag_new2_os(beforeV2A(queue[2][q]), T(1), c);
                if (holds(j, 2))
                    queue[2][q] = stageV2B.process_plate_follower_sag_new2_os(beforeV2B(queue[1][q]), T(1), c);
            }
            if (holds(j, 1))
                queue[1][q] = stageV1A.process_triode(beforeV1A(queue[0][q]), T(1), c);
            if (holds(j, 0))
                queue[0][q] = runV1B(beforeV1B(buffer[j]));
        };
        auto steppedPass = [&](int j) {
            const int q = j % kGap;
            const T in[2] = {beforeV1A(queue[0][q]), beforeV3A(queue[kLast - 1][q], kDrive)};
            T y[2];
            if constexpr (kDrive) {
                const T os[3] = {beforeV2B(queue[1][q]), beforeV2A(queue[2][q]), beforeV3B(queue[3][q])};
                T z[3];
                Tube::process_triodes(base, in, y, T(1), c);
                Tube::process_plate_followers_os(drivers, os, z, T(1), c);
                queue[2][q] = z[0];
                queue[3][q] = z[1];
                queue[4][q] = z[2];
            } else {
                Tube::process_triodes(base, in, y, T(1), c);
            }
            queue[0][q] = runV1B(beforeV1B(buffer[j]));
            queue[1][q] = y[0];
            buffer[j - kLast * kGap] = afterV3A(y[1]);
        };
        auto lanePass = [&](int j, auto input, auto tube, auto output, bool withPower) {
            const int q = j % kGap;
            const int done = (j + 1) % kGap; // the slot of sample j - 2
            // The longest chains first (V1B and the tubes, which need nothing
            // from this pass's sections), the sections last.
            if (withPower)
                powerPart(P0{});
            T v1b = T(0);
            if constexpr (input)
                v1b = runV1B(beforeV1B(buffer[j]));
            if (withPower)
                powerPart(P1{});
            const V y = baseLanes.template step<false, tube, output>(V{});
            if (withPower)
                powerPart(P2{});
            V z{};
            if constexpr (kDrive)
                z = driveLanes.template stepOs<false, tube, output>(V{});
            if (withPower)
                powerPart(P3{});
            if constexpr (kDrive && input && output) {
                if (sectionsInLanes) {
                    // The sections before V2B, V1A and V3B and the one after
                    // V3A, rank by rank in four lanes; their tails and the
                    // other sections as below.
                    using S = SectionLanes<T, Q>;
                    using SV = typename S::V;
                    const SV r1 = S::step(sections.rank[0], SV{queue[1][q], queue[0][q], queue[3][q], y[1] * masterGain});
                    const SV r2 = S::step(sections.rank[1], r1);
                    const SV r3 = S::step(sections.rank[2], r2);
                    const SV r4 = S::step(sections.rank[3], r3);
                    baseLanes.template step<true, false, false>(
                        V{r4[1] * firstGainFactor, beforeV3A(queue[kLast - 1][q], kDrive)});
                    const T v2b = preV2BFilter4.inline_process_1st_denorm(
                        preV2BFilter3.inline_process_1st_denorm(r4[0], c), c);
                    driveLanes.template stepOs<true, false, false>(
                        V{v2b, beforeV2A(queue[2][q]), osInput(r3[2] * secondGainFactor * T(0.08))});
                    queue[0][q] = v1b;
                    queue[1][done] = y[0];
                    queue[2][done] = z[0];
                    queue[3][done] = z[1];
                    queue[4][done] = z[2];
                    buffer[j - kLast * kGap - 2] = r2[3];
                    return;
                }
            }
            if constexpr (input) {
                baseLanes.template step<true, false, false>(
                    V{beforeV1A(queue[0][q]), beforeV3A(queue[kLast - 1][q], kDrive)});
                if constexpr (kDrive)
                    driveLanes.template stepOs<true, false, false>(
                        V{beforeV2B(queue[1][q]), beforeV2A(queue[2][q]), beforeV3B(queue[3][q])});
                queue[0][q] = v1b;
            }
            if constexpr (output) {
                queue[1][done] = y[0];
                if constexpr (kDrive) {
                    queue[2][done] = z[0];
                    queue[3][done] = z[1];
                    queue[4][done] = z[2];
                }
                buffer[j - kLast * kGap - 2] = afterV3A(y[1]);
            }
        };
        auto loadLanes = [&] {
            if (!baseLanes.load(base, 2, c))
                return false;
            if (!kDrive || driveLanes.load(drivers, 3, c))
                return true;
            baseLanes.store();
            return false;
        };
        auto storeLanes = [&] {
            baseLanes.store();
            if constexpr (kDrive)
                driveLanes.store();
        };
        // The drive channels' first-order sections go into lanes while the
        // pipeline is full (the passes that fill and drain it run them one by
        // one): before V2B (its first four), before V1A, before V3B, after V3A.
        auto steadyLanes = [&](bool enter) {
            if constexpr (kDrive && kLanes) {
                if (enter) {
                    Filter* const of[SectionLanes<T, Q>::kRanks][4] = {
                        {&postV1AFilter1, &driveFilter1, &postV2AFilter1, &postV3AFilter1},
                        {&postV1AFilter2, &driveFilter2, &postV2AFilter2, &postV3AFilter2},
                        {&preV2BFilter1, &driveFilter3, &postV2AFilter3, nullptr},
                        {&preV2BFilter2, &driveFilter4, nullptr, nullptr},
                    };
                    sections.load(of, c);
                    sectionsInLanes = true;
                } else if (sectionsInLanes) {
                    sections.store();
                    sectionsInLanes = false;
                }
            } else {
                (void)enter;
            }
        };
        runPipeline(kLast + 1, edgePass, steppedPass, lanePass, loadLanes, storeLanes, steadyLanes);
    };
    if (cleanActive)
        preamp(std::false_type{});
    else
        preamp(std::true_type{});

    while (powered < frames)
        powerFrame();
    if (pairInLanes)
        pairLanes.store();
    if (outputInLanes)
        outputLanes.store();
}

template void amp_tarvexZephron<float, 0>::OnPrepare();
template void amp_tarvexZephron<double, 1>::OnPrepare();
template void amp_tarvexZephron<float, 0>::processSamples(kwxSafeStorage<float>*, int, int);
template void amp_tarvexZephron<double, 1>::processSamples(kwxSafeStorage<double>*, int, int);
template void amp_tarvexZephron<float, 0>::processChannel(float*, int, int);
template void amp_tarvexZephron<double, 1>::processChannel(double*, int, int);
