#pragma once
// Up to four plate-follower stages of one audio channel, one stage per vector
// lane, so that one instruction takes a step of all of them. load() copies the
// stages' coefficients, first table and state into lane order; the steps then
// do the operations of kwxcTube3::process_triode and
// process_plate_follower_sag_new2_os at full supply (supply 1), in the same
// order and precision, so every lane gives its stage's result bit for bit;
// store() hands the state back. Between load() and store() the stages
// themselves must not be stepped on that channel.
//
// A stage step is cut in three phases that share no state: the input side
// (grid filters, and the up-sampler at 2x), the tube with its cathode
// feedback, and the output side. A caller runs them a sample apart (the input
// side on sample n while the tube takes n - 1 and the output side n - 2), so
// that the three dependency chains overlap instead of following each other;
// the steps run the phases their flags name, so one pass may also take them in
// separate calls. A run starts with the input side alone, then the input side
// and the tube, and ends with the tube and the output side, then the output
// side alone, before store().
//
// Written with the compiler's vector extensions: four float lanes fill one
// SSE register, four double lanes two. The table look-up reads each lane's own
// table with scalar loads. Nothing here allocates, locks or calls a library.
#include <cstdint>
#include <type_traits>

#include "kwxcTube3.h"

// kwxcAutoLut::lookupPosition on four lanes, each lane on its own table of
// kBins entries: the three branches of the look-up chosen per lane, the index
// only formed from lanes inside the table. The end slopes may be one value
// for all lanes or one per lane.
template <int kBins, typename T, typename V, typename S>
[[gnu::always_inline]] inline V kwxLaneLookup(const T* const (&table)[4], V u, V firstValue, S firstSlope,
                                               V lastValue, S lastSlope)
{
    using Bits = std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>;
    typedef Bits VBits __attribute__((vector_size(sizeof(V))));
    typedef std::int32_t VIndex __attribute__((vector_size(4 * sizeof(std::int32_t))));
    const VBits below = ~(u >= V{}); // NaN included
    const VBits above = u >= T(kBins - 1);
    const VBits inside = ~(below | above);
    const VIndex i = __builtin_convertvector(inside ? u : V{}, VIndex);
    // Built from scalars in registers: lanes written one by one through memory
    // would make the next vector load wait for the stores.
    const int i0 = i[0], i1 = i[1], i2 = i[2], i3 = i[3];
    const V lo = {table[0][i0], table[1][i1], table[2][i2], table[3][i3]};
    const V hi = {table[0][i0 + 1], table[1][i1 + 1], table[2][i2 + 1], table[3][i3 + 1]};
    const V f = u - __builtin_convertvector(i, V);
    const V g = __builtin_convertvector(i + 1, V) - u;
    const V middle = g * lo + f * hi;
    const V low = firstValue + u * firstSlope;
    const V high = lastValue + (u - T(kBins - 1)) * lastSlope;
    return below ? low : (above ? high : middle);
}

template <typename T, int n>
class kwxcTubeLanes
{
public:
    static constexpr int kLanes = 4; // the look-up below is written for four
    using Stage = kwxcTube3<T, n>;
    typedef T V __attribute__((vector_size(kLanes * sizeof(T))));

    // Takes count (1..4) stages' coefficients and their state on channel; the
    // lanes past count stay silent. False, and nothing taken, when a stage has
    // no table to read (the stages' own paths then have to run).
    bool load(Stage* const* stages, int count, int channel);
    // Gives the state back to the stages load() took it from.
    void store();

    // The phases to run: the input side takes x; the output side returns the
    // stage output of the sample two calls back (zero when it does not run).
    template <bool Input, bool Tube, bool Output>
    [[gnu::always_inline]] V step(V x);
    template <bool Input, bool Tube, bool Output>
    [[gnu::always_inline]] V stepOs(V x);

    // Lane steps that other lane forms of the stage share.
    using Bits = std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>;
    typedef Bits VBits __attribute__((vector_size(kLanes * sizeof(T))));
    struct Second
    {
        V b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };
    // The same bit test as kwxFlushDenormal, lane by lane.
    [[gnu::always_inline]] static V flush(V y)
    {
        const VBits bits = (VBits)y;
        if constexpr (sizeof(T) == 4)
            return (bits & 0x7F800000) != 0 ? y : V{};
        else
            return ((bits >> 52) & 0x7FF) >= 2 ? y : V{};
    }
    // kwxcGenfilter::inline_process_2nd_late, lane by lane.
    [[gnu::always_inline]] static V secondLate(Second& f, V x)
    {
        const V zeros = f.b1 * f.x1 + f.b2 * f.x2;
        const V poles = -(f.a1 * f.y1) - f.a2 * f.y2;
        const V y = flush((f.b0 * x + zeros) + poles);
        f.x2 = f.x1;
        f.x1 = x;
        f.y2 = f.y1;
        f.y1 = y;
        return y;
    }

private:
    typedef std::int32_t VIndex __attribute__((vector_size(kLanes * sizeof(std::int32_t))));
    using Filter = kwxcGenfilter<T, n>;
    static constexpr int kBins = Stage::kBins;

    struct First
    {
        V b0, b1, pole, x1, y1;
    };
    [[gnu::always_inline]] static V first(First& f, V x)
    {
        const V y = flush(f.b0 * x + f.b1 * f.x1 + f.pole * f.y1);
        f.y1 = y;
        f.x1 = x;
        return y;
    }

    [[gnu::always_inline]] V lookup(V u) const;
    [[gnu::always_inline]] void evaluate(V s, V f, V& Y, V& D) const;
    [[gnu::always_inline]] V gridChain(V x) { return first(miller, first(cathodeBypass, secondLate(inputTone, x))); }

    // Each filter's lanes paired with the stage's filter they mirror.
    template <typename Fn>
    void eachFilter(Fn&& fn);

    Stage* stage[kLanes] = {};
    int count = 0;
    int channel = 0;

    const T* table[kLanes] = {};
    V restPosition{};  // (bias - table start) / step: the grid at rest in table units
    V invStep{};
    V firstValue{}, firstSlope{}, lastValue{}, lastSlope{};
    V gridThreshold{}, gridGain{};
    V linearSlope{}, linearOffset{}, distortionGain{};
    V idleOutput{};
    V cathodeFeedback{}; // state
    V previousInput{};   // state
    // What one phase hands the next: the grid sample (base rate) or the two
    // up-sampled grid samples, and the plate sample or the two plate samples.
    V gridHeld{}, subHeld1{}, subHeld2{};
    V plateHeld{}, plateHeld1{}, plateHeld2{};

    Second inputTone{}, upsampling{}, downsampling{}, outputTone{};
    First cathodeBypass{}, miller{}, distortion{}, cathode{}, cathodeHighPass{}, outputCoupling{};
    First distortionOs{}, cathodeOs{}, cathodeHighPassOs{};
};

template <typename T, int n>
[[gnu::always_inline]] inline typename kwxcTubeLanes<T, n>::V kwxcTubeLanes<T, n>::lookup(V u) const
{
    return kwxLaneLookup<kBins>(table, u, firstValue, firstSlope, lastValue, lastSlope);
}

template <typename T, int n>
[[gnu::always_inline]] inline void kwxcTubeLanes<T, n>::evaluate(V s, V f, V& Y, V& D) const
{
    const V grid = s * invStep;
    const V back = f * invStep;
    const V u = (restPosition + grid) - back;
    const V excess = s - gridThreshold;
    const V a = lookup(u) - gridGain * (excess > V{} ? excess : V{});
    const V tangent = linearSlope * u + linearOffset;
    Y = a;
    D = (a - tangent) * distortionGain;
}

template <typename T, int n>
template <bool Input, bool Tube, bool Output>
[[gnu::always_inline]] inline typename kwxcTubeLanes<T, n>::V kwxcTubeLanes<T, n>::step(V x)
{
    V y{};
    if constexpr (Output) {
        const V P = first(outputCoupling, plateHeld - idleOutput);
        y = -secondLate(outputTone, P);
    }
    if constexpr (Tube) {
        V Y, D;
        evaluate(gridHeld, cathodeFeedback, Y, D);
        const V E = first(distortion, D);
        const V H = first(cathode, Y);
        cathodeFeedback = first(cathodeHighPass, H) - E;
        plateHeld = Y;
    }
    if constexpr (Input)
        gridHeld = gridChain(flush(x));
    return y;
}

template <typename T, int n>
template <bool Input, bool Tube, bool Output>
[[gnu::always_inline]] inline typename kwxcTubeLanes<T, n>::V kwxcTubeLanes<T, n>::stepOs(V x)
{
    V y{};
    if constexpr (Output) {
        const V r1 = secondLate(downsampling, -plateHeld1);
        const V r2 = secondLate(downsampling, -plateHeld2);
        const V P = first(outputCoupling, (r1 + r2) * T(0.5f));
        y = secondLate(outputTone, P);
    }
    if constexpr (Tube) {
        // One sub-sample: its plate sample, and the feedback it leaves. The
        // feedback of the first acts on the second.
        auto subSample = [this](V s, V f, V& plate) __attribute__((always_inline)) {
            V Y, D;
            evaluate(s, f, Y, D);
            const V E = first(distortionOs, D);
            plate = Y - idleOutput;
            return first(cathodeHighPassOs, first(cathodeOs, plate)) - E;
        };
        cathodeFeedback = subSample(subHeld2, subSample(subHeld1, cathodeFeedback, plateHeld1), plateHeld2);
    }
    if constexpr (Input) {
        const V g = gridChain(x);
        const V mid = (previousInput + g) * T(0.5f);
        previousInput = g;
        subHeld1 = secondLate(upsampling, mid);
        subHeld2 = secondLate(upsampling, g);
    }
    return y;
}
