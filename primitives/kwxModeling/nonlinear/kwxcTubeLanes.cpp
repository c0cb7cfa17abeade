// Moving stages in and out of lane order: once per block, off the per-sample path.
#include "kwxcTubeLanes.h"

namespace {

// Silent lanes read this table: their position stays 0.
template <typename T>
constexpr T kSilentTable[2] = {T(0), T(0)};

} // namespace

// The one list that both load() and store() walk, so a filter added here is copied in and handed
// back alike. The lane type, First or Second, tells the callback which coefficients and history to
// move.
template <typename T, int n>
template <typename Fn>
void kwxcTubeLanes<T, n>::eachFilter(Fn&& fn)
{
    fn(inputTone, &Stage::inputToneFilter);
    fn(upsampling, &Stage::upsamplingFilter);
    fn(downsampling, &Stage::downsamplingFilter);
    fn(outputTone, &Stage::outputToneFilter);
    fn(cathodeBypass, &Stage::cathodeBypassFilter);
    fn(miller, &Stage::millerFilter);
    fn(distortion, &Stage::distortionFilter);
    fn(cathode, &Stage::cathodeFilter);
    fn(cathodeHighPass, &Stage::cathodeHighPass);
    fn(outputCoupling, &Stage::outputCouplingFilter);
    fn(distortionOs, &Stage::distortionFilterOs);
    fn(cathodeOs, &Stage::cathodeFilterOs);
    fn(cathodeHighPassOs, &Stage::cathodeHighPassOs);
}

// The stage pointers are kept, not owned, so the stages must stay alive and configured until
// store().
template <typename T, int n>
bool kwxcTubeLanes<T, n>::load(Stage* const* stages, int stageCount, int audioChannel)
{
    if (stages == nullptr || stageCount < 1 || stageCount > kLanes || audioChannel < 0 || audioChannel > 1)
        return false;
    // All stages are checked before any member is written, so a refusal leaves the lanes as they
    // were.
    for (int k = 0; k < stageCount; ++k)
        if (stages[k] == nullptr || stages[k]->lut.lookupTable(0) == nullptr)
            return false;

    count = stageCount;
    channel = audioChannel;
    const int c = channel;
    // Reads one value per stage into a vector. Lanes past count keep the zero from the
    // initialiser, which gives them zero coefficients and zero state.
    auto lanes = [&](auto value) {
        V v{};
        for (int k = 0; k < count; ++k)
            v[k] = value(*stages[k]);
        return v;
    };
    // In a silent lane rest position and inverse step are 0, so the look-up lands at position 0,
    // which counts as inside the table and reads entries 0 and 1. That is why the silent table
    // needs two zeros.
    for (int k = 0; k < kLanes; ++k) {
        stage[k] = k < count ? stages[k] : nullptr;
        table[k] = k < count ? stages[k]->lut.lookupTable(0) : kSilentTable<T>;
    }
    // Bias as a table position: -1.5 V in a table starting at -6 V with 100 bins per volt gives
    // 450. The curve data below come from table 0 for either audio channel; bias, idle output and
    // state follow the channel.
    restPosition = lanes([c](const Stage& s) { return (s.curveBias[0][c] - s.lut.getMin()) * s.lut.getInvStep(); });
    invStep = lanes([](const Stage& s) { return s.lut.getInvStep(); });
    firstValue = lanes([](const Stage& s) { return s.lut.lookupTable(0)[0]; });
    firstSlope = lanes([](const Stage& s) { return s.lut.getFirstSlope(); });
    lastValue = lanes([](const Stage& s) { return s.lut.lookupTable(0)[kBins - 1]; });
    lastSlope = lanes([](const Stage& s) { return s.lut.getLastSlope(); });
    gridThreshold = lanes([](const Stage& s) { return s.gridCurrentThreshold[0]; });
    gridGain = lanes([](const Stage& s) { return s.gridCurrentGain; });
    linearSlope = lanes([](const Stage& s) { return s.linearSlope[0]; });
    linearOffset = lanes([](const Stage& s) { return s.linearOffset[0]; });
    distortionGain = lanes([](const Stage& s) { return s.distortionGain; });
    idleOutput = lanes([c](const Stage& s) { return s.idleOutput[c]; });
    cathodeFeedback = lanes([c](const Stage& s) { return s.cathodeFeedback[c]; });
    previousInput = lanes([c](const Stage& s) { return s.previousInput[c]; });
    // Samples held between phases belong to a single run, so a new one starts without leftovers.
    gridHeld = subHeld1 = subHeld2 = plateHeld = plateHeld1 = plateHeld2 = V{};

    eachFilter([&](auto& f, Filter Stage::*member) {
        // Collects one field of the current filter across the stages.
        auto of = [&](auto field) { return lanes([&](const Stage& s) { return field(s.*member); }); };
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, Second>) {
            f.b0 = of([](const Filter& g) { return g.b0; });
            f.b1 = of([](const Filter& g) { return g.b1; });
            f.b2 = of([](const Filter& g) { return g.b2; });
            f.a1 = of([](const Filter& g) { return g.a1; });
            f.a2 = of([](const Filter& g) { return g.a2; });
            f.x2 = of([c](const Filter& g) { return g.x2[c]; });
            f.y2 = of([c](const Filter& g) { return g.y2[c]; });
        } else {
            // First-order filters use their own coefficient set, and the pole is added rather than
            // subtracted as a1 and a2 are.
            f.b0 = of([](const Filter& g) { return g.b0_1st; });
            f.b1 = of([](const Filter& g) { return g.b1_1st; });
            f.pole = of([](const Filter& g) { return g.pole1; });
        }
        f.x1 = of([c](const Filter& g) { return g.x1[c]; });
        f.y1 = of([c](const Filter& g) { return g.y1[c]; });
    });
    return true;
}

// Writes back only what stepping changes: feedback, previous input and filter histories. Samples
// still held between phases are not saved, so the run must have been drained through the output
// side first.
template <typename T, int n>
void kwxcTubeLanes<T, n>::store()
{
    const int c = channel;
    for (int k = 0; k < count; ++k) {
        Stage& s = *stage[k];
        s.cathodeFeedback[c] = cathodeFeedback[k];
        s.previousInput[c] = previousInput[k];
        eachFilter([&](auto& f, Filter Stage::*member) {
            Filter& g = s.*member;
            // First-order lanes have no second delay, so the stage's x2 and y2 stay untouched for
            // them.
            if constexpr (std::is_same_v<std::decay_t<decltype(f)>, Second>) {
                g.x2[c] = f.x2[k];
                g.y2[c] = f.y2[k];
            }
            g.x1[c] = f.x1[k];
            g.y1[c] = f.y1[k];
        });
    }
    // A second store() without a new load() then does nothing, and cannot overwrite newer stage
    // state with old lanes.
    count = 0;
}

template class kwxcTubeLanes<float, 0>;
template class kwxcTubeLanes<double, 1>;
