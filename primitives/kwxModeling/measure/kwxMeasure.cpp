/*
 * Plays test signals through a module, or through a single stage, and turns the result into plots
 * or an impulse response to save. The measuring functions reject a null core, then run their body
 * inside guarded, which converts standard exceptions into a failed answer. Working buffers are
 * allocated before the engine lock is taken, processing overwrites them in place, and the analysis
 * follows once the lock is gone. Scope objects own the skip counter and the lock, so unwinding
 * undoes both. The state kept between runs is the pair of thread-local allocation counters.
 */
#include "kwxMeasure.h"

#include "II_miscCoreAccess.h"
#include "kwxSafeStorage.h"
#include "ulxLog.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <new>

// The header's extern declarations give these two external linkage; a const pointer at namespace
// scope would otherwise be private to its translation unit.
const char* const kKwxMeasureNoMemoryText = "Not enough memory to measure the module.";
const char* const kKwxMeasureBadRateText = "The module reports no usable sample rate.";

namespace {

const char* const kNoModuleText = "There is no module to measure.";
const char* const kFailedText = "The measurement could not be completed.";
const char* const kNoSamplesText = "The chosen settings give nothing to measure.";

// Serves both as the length of a zero block and as the step of the block-wise runs.
// kKwxMeasureLength has to be a multiple of it, as 8192 / 1024 = 8, or the integer division in
// runImpulseSpectrum would leave the last frames unprocessed.
constexpr int kFlushFrames = 1024;
constexpr int kSettleSamples = 44100;

// Index of the allocation that is to fail, negative for none. It persists across runs, while
// t_allocations restarts at 0 in guarded.
thread_local int t_failAt = -1;
thread_local int t_allocations = 0;

// Every buffer of a run is taken through here, so a test can make any one fail.
void allocationPoint()
{
    // The short circuit leaves the counter alone while no failure is armed. The old value is
    // compared, so with t_failAt at 2 the calls see 0, 1 and 2 and the third one throws.
    if (t_failAt >= 0 && t_allocations++ == t_failAt)
        throw std::bad_alloc();
}

// A zero-filled, 32-byte aligned buffer of one run, freed when the run ends.
class Buffer
{
public:
    explicit Buffer(int n)
    {
        // Comes before the storage is taken, so a forced failure leaves nothing of this buffer to
        // free.
        allocationPoint();
        m_storage.reset(n);
    }
    float* data() { return m_storage.data; }
    void zero(int n) { std::memset(m_storage.data, 0, sizeof(float) * static_cast<std::size_t>(n)); }

private:
    kwxSafeStorage<float> m_storage;
};

// A pair of engine calls (skip counter up and down, engine lock in and out)
// held for the life of the object or until release, on every path out.
template <auto Enter, auto Leave>
class CoreHold
{
public:
    CoreHold() = default;
    explicit CoreHold(II_miscCoreAccess* core) { engage(core); }
    ~CoreHold() { release(); }
    CoreHold(const CoreHold&) = delete;
    CoreHold& operator=(const CoreHold&) = delete;
    // Records the core only after Enter has returned, so an Enter that throws is not paired with a
    // Leave. Call it on an empty hold: a second engage would enter twice and leave once.
    void engage(II_miscCoreAccess* core)
    {
        (core->*Enter)();
        m_core = core;
    }
    void release()
    {
        if (m_core != nullptr) {
            II_miscCoreAccess* core = m_core;
            // Cleared before the call, so a release by hand followed by the destructor's release
            // leaves only once.
            m_core = nullptr;
            (core->*Leave)();
        }
    }

private:
    II_miscCoreAccess* m_core = nullptr;
};

using SkipHold = CoreHold<&II_miscCoreAccess::doSkipProcessing, &II_miscCoreAccess::dontSkipProcessing>;
using LockHold = CoreHold<&II_miscCoreAccess::enterGUISection, &II_miscCoreAccess::leaveGUISection>;

bool usableRate(float rate)
{
    // NaN and infinity fail here, before a count is derived from the rate. The upper bound keeps
    // the later integer arithmetic small: 1.0e7 Hz gives 9766 blocks in kwxCaptureImpulseResponse,
    // or 10000384 frames, and twice that still fits an int.
    return std::isfinite(rate) && rate >= 1.0f && rate <= 1.0e7f;
}

// Runs body with the failures that end a run early turned into a message. The
// body's holds are released by unwinding before the message is set.
template <typename R, typename F>
R guarded(F body)
{
    // Restarts the numbering, so the index given to kwxMeasureFailAllocation counts from the first
    // buffer of the current run.
    t_allocations = 0;
    try {
        // The presenter is called inside body too, so a standard exception it throws also ends in
        // a message. The bad_alloc handler has to come first because that type derives from
        // std::exception.
        return body();
    } catch (const std::bad_alloc&) {
        KWX_LOG(ULX_LOG_ERROR, "Measurement: %s", kKwxMeasureNoMemoryText);
        R r;
        r.message = kKwxMeasureNoMemoryText;
        return r;
    } catch (const std::exception& e) {
        KWX_LOG(ULX_LOG_ERROR, "Measurement: %s (%s)", kFailedText, e.what());
        R r;
        r.message = kFailedText;
        return r;
    }
}

// Runs one block of silence through the module and discards the output. channels is 1 or 2, and
// silence must hold at least that many buffers; the second is touched only for 2, so a mono caller
// may pass an array of one.
void processZeroBlock(II_miscCoreAccess* core, Buffer* silence, int channels)
{
    float* c[2] = {silence[0].data(), channels > 1 ? silence[1].data() : nullptr};
    // Processing leaves the module's output in these buffers, so they are cleared on each call;
    // otherwise the second zero block would feed that output back in.
    for (int i = 0; i < channels; ++i)
        silence[i].zero(kFlushFrames);
    core->processSamples32bit(c, kFlushFrames, channels);
}

kwxMeasureValueAxis valueAxis(float yMin, float yMax, const char* unit)
{
    kwxMeasureValueAxis a;
    a.yMin = yMin;
    a.yMax = yMax;
    a.yUnit = unit;
    return a;
}

kwxMeasureValueAxis valueAxis(float yMin, float yMax, const char* unit, kwxMeasureColour colour)
{
    kwxMeasureValueAxis a = valueAxis(yMin, yMax, unit);
    a.hasColour = true;
    a.colour = colour;
    return a;
}

// The impulse capture shared by the frequency response and the impulse
// display: levels and phases of 4096 bins and their extremes.
kwxMeasurement runImpulseSpectrum(II_miscCoreAccess* core, std::vector<float>& levels, std::vector<float>& phases,
                                  kwxMeasureExtremes& extremes)
{
    kwxMeasurement r;
    r.rate = core->getSampleRate();
    if (!usableRate(r.rate)) {
        r.message = kKwxMeasureBadRateText;
        return r;
    }
    Buffer left(kKwxMeasureLength);
    Buffer right(kKwxMeasureLength);
    Buffer packed(kKwxMeasureLength);
    Buffer silence[2] = {Buffer(kFlushFrames), Buffer(kFlushFrames)};
    kwxMeasureSpectrum spectrum;
    // This is number 5 in a forced failure, after left, right, packed and the two silence buffers,
    // and it stands for both vectors together.
    allocationPoint();
    levels.resize(kKwxMeasureBins);
    phases.resize(kKwxMeasureBins);
    kwxMeasureImpulseSignal(left.data());
    kwxMeasureImpulseSignal(right.data());
    {
        // Held for the processing alone: the signal is ready before it, and the transform runs
        // after it.
        LockHold lock(core);
        // Gives whatever the module still holds from earlier audio 1024 frames to die away before
        // the impulse. The block after the loop does the same for the tail of the test signal.
        processZeroBlock(core, silence, 2);
        for (int j = 0; j < kKwxMeasureLength / kFlushFrames; ++j) {
            // Steps through the same two buffers, with j = 7 starting at frame 7168, so the
            // response replaces the impulse in place and the module's state carries over from
            // block to block.
            float* c[2] = {left.data() + kFlushFrames * j, right.data() + kFlushFrames * j};
            core->processSamples32bit(c, kFlushFrames, 2);
        }
        processZeroBlock(core, silence, 2);
    }
    // From here left holds the mono mix, and transform windows it in place, so the left recording
    // is no longer available afterwards.
    kwxMeasureMixToMono(left.data(), right.data(), kKwxMeasureLength);
    spectrum.transform(left.data(), packed.data());
    extremes = kwxMeasureLevelsAndPhases(packed.data(), levels.data(), phases.data());
    r.ok = true;
    return r;
}

kwxMeasurement noModule()
{
    kwxMeasurement r;
    r.message = kNoModuleText;
    return r;
}

} // namespace

void kwxMeasureFailAllocation(int n)
{
    t_failAt = n;
}

// ---- frequency response -------------------------------------------------------------

kwxMeasurement kwxMeasureFrequencyResponse(II_miscCoreAccess* core, float alinearity,
                                           const kwxMeasurePresenter& present)
{
    if (core == nullptr)
        return noModule();
    return guarded<kwxMeasurement>([&] {
        // Lives here and not in runImpulseSpectrum, so that it still holds while present runs
        // below.
        SkipHold skip(core);
        std::vector<float> levels;
        std::vector<float> phases;
        kwxMeasureExtremes e;
        kwxMeasurement r = runImpulseSpectrum(core, levels, phases, e);
        // The failed answer already carries its message, and present is not called for it.
        if (!r.ok)
            return r;
        kwxMeasurePlot& p = r.plot;
        p.xUnit = "Hz";
        p.xMax = r.rate * 0.5f;
        p.xAlinearity = alinearity;
        // The level axis follows the peak, with 64 dB below it and 1 dB above: a maximum of 12 dB
        // gives -52 to 13.
        p.axes[0] = valueAxis(e.maxLevel - 64.0f, e.maxLevel + 1.0f, "dB");
        p.axes[1] = valueAxis(e.minPhase - 1.0f, e.maxPhase + 1.0f, "Phase", {160, 80, 80});
        // The axes take their ranges from e, because levels and phases are given away here and
        // must not be read afterwards.
        p.curves.push_back({std::move(levels), {0, 0, 0}, 0});
        p.curves.push_back({std::move(phases), {170, 50, 50}, 1});
        if (present)
            present(r);
        return r;
    });
}

kwxMeasurement kwxMeasureFrequencyResponse(II_miscCoreAccess* core, const kwxMeasurePresenter& present)
{
    return kwxMeasureFrequencyResponse(core, g_TweakFanalyzerAlinearity, present);
}

// ---- harmonic distortion ------------------------------------------------------------

kwxMeasurement kwxMeasureHarmonics(II_miscCoreAccess* core, const kwxThdChoices& choices,
                                   const kwxMeasurePresenter& present)
{
    if (core == nullptr)
        return noModule();
    return guarded<kwxMeasurement>([&] {
        kwxMeasurement r;
        SkipHold skip(core);
        r.rate = core->getSampleRate();
        if (!usableRate(r.rate)) {
            r.message = kKwxMeasureBadRateText;
            return r;
        }
        Buffer left(kKwxMeasureLength);
        Buffer right(kKwxMeasureLength);
        Buffer packed(kKwxMeasureLength);
        Buffer silence[2] = {Buffer(kFlushFrames), Buffer(kFlushFrames)};
        kwxMeasureSpectrum spectrum;
        allocationPoint();
        std::vector<float> levels(kKwxMeasureBins);
        kwxThdSignal(left.data(), choices.frequency, choices.db, r.rate);
        // Both channels get the same sine, so for a module that treats them alike the mono mix
        // equals either channel.
        std::memcpy(right.data(), left.data(), sizeof(float) * kKwxMeasureLength);
        {
            LockHold lock(core);
            processZeroBlock(core, silence, 2);
            float* c[2] = {left.data(), right.data()};
            core->processSamples32bit(c, kKwxMeasureLength, 2);
            processZeroBlock(core, silence, 2);
        }
        kwxMeasureMixToMono(left.data(), right.data(), kKwxMeasureLength);
        spectrum.transform(left.data(), packed.data());
        r.thd = kwxThdAnalyse(packed.data(), levels.data(), choices.frequency, r.rate, choices.harmonics);
        kwxMeasurePlot& p = r.plot;
        p.xUnit = "Hz";
        p.xMax = r.rate * 0.5f;
        p.xAlinearity = kwxThdAlinearity(r.rate, choices.frequency);
        // A fixed range works because kwxThdAnalyse shifts the loudest bin to 0 dB and pushes bins
        // outside the harmonic band far below the lower end.
        p.axes[0] = valueAxis(-124.0f, 0.0f, "dB");
        p.curves.push_back({std::move(levels), {0, 0, 0}, 0});
        for (const kwxHarmonicLine& line : r.thd.lines)
            p.annotations.push_back({line.frequency, line.level, line.text, 0});
        r.ok = true;
        if (present)
            present(r);
        return r;
    });
}

kwxMeasurement kwxMeasureHarmonics(II_miscCoreAccess* core, const kwxMeasurePresenter& present)
{
    return kwxMeasureHarmonics(core, kwxThdChoices::current(), present);
}

// ---- oscilloscope and transient -------------------------------------------------------

namespace {

// One request to runTimeSignal. The sign of transientMs picks the signal, and with it which of the
// last two fields is read.
struct TimeSignal
{
    float frequency;
    float db;
    float transientMs; // below 0: the continuous sine of the oscilloscope
    float totalMs;     // transient only
    float periods;     // oscilloscope only
};

kwxMeasurement runTimeSignal(II_miscCoreAccess* core, kwxMeasureStage* stage, const TimeSignal& s,
                             const kwxMeasurePresenter& present)
{
    const bool transient = s.transientMs >= 0.0f;
    kwxMeasurement r;
    // Starts empty because a stage run leaves the skip counter alone, and is declared at this
    // level so that a module run keeps it until present has returned.
    SkipHold skip;
    if (stage == nullptr)
        skip.engage(core);
    // The core is asked for the rate even when a stage is driven, so it must not be null in either
    // case.
    r.rate = core->getSampleRate();
    if (!usableRate(r.rate)) {
        r.message = kKwxMeasureBadRateText;
        return r;
    }
    // For the oscilloscope, 4 periods of 1000 Hz at 48000 Hz give 4 * 48000 / 1000 = 192 samples.
    // A negative, non-finite or oversized result comes back as 0 and ends the run just below.
    r.count = transient ? kwxTransientCount(s.totalMs, r.rate) : kwxScopeCount(s.periods, r.rate, s.frequency);
    if (r.count <= 0) {
        r.message = kNoSamplesText;
        return r;
    }
    Buffer output(r.count);
    Buffer input(r.count);
    Buffer silence[1] = {Buffer(kFlushFrames)};
    // Both buffers receive the same signal. Only output is processed, so input remains as the
    // reference curve.
    if (transient)
        kwxTransientSignal(output.data(), input.data(), r.count, s.frequency, s.db, s.transientMs, r.rate);
    else
        kwxScopeSignal(output.data(), input.data(), r.count, s.frequency, s.db, r.rate);
    if (stage == nullptr) {
        LockHold lock(core);
        processZeroBlock(core, silence, 1);
        float* c[1] = {output.data()};
        core->processSamples32bit(c, r.count, 1);
        processZeroBlock(core, silence, 1);
    } else {
        stage->processSamples(nullptr, kSettleSamples);
        stage->processSamples(output.data(), r.count);
    }
    // Each curve is scaled by its own peak: a peak of 2 gives an axis from -3 to 3. Equal heights
    // on the graph therefore need not mean equal values.
    const float outHalf = kwxScopeAxisHalfRange(kwxMeasurePeak(output.data(), r.count));
    const float inHalf = kwxScopeAxisHalfRange(kwxMeasurePeak(input.data(), r.count));
    kwxMeasurePlot& p = r.plot;
    p.xUnit = "ms";
    p.xMax = kwxMeasureTimeAxisEnd(r.count, r.rate);
    p.xAlinearity = -1.0f;
    const kwxMeasureColour outAxis = transient ? kwxMeasureColour{128, 33, 33} : kwxMeasureColour{128, 66, 66};
    const kwxMeasureColour inAxis = transient ? kwxMeasureColour{66, 66, 192} : kwxMeasureColour{92, 92, 192};
    p.axes[0] = valueAxis(-outHalf, outHalf, "V", outAxis);
    p.axes[1] = valueAxis(-inHalf, inHalf, "V", inAxis);
    p.annotations.push_back({0.0f, 0.0f, "Output (Red)", -1});
    p.annotations.push_back({0.0f, 0.0f, "Input (Blue)", -1});
    // Number 3 in a forced failure, after output, input and the silence buffer. It covers both
    // copies below, which the plot needs because the buffers are freed on return.
    allocationPoint();
    p.curves.push_back({std::vector<float>(output.data(), output.data() + r.count), {128, 33, 33}, 0});
    p.curves.push_back({std::vector<float>(input.data(), input.data() + r.count), {66, 66, 192}, 1});
    r.ok = true;
    if (present)
        present(r);
    return r;
}

} // namespace

kwxMeasurement kwxMeasureOscilloscope(II_miscCoreAccess* core, kwxMeasureStage* stage, const kwxScopeChoices& choices,
                                      const kwxMeasurePresenter& present)
{
    if (core == nullptr)
        return noModule();
    // The -1 selects the continuous sine, for which the total length of 0 is not read.
    const TimeSignal s{choices.frequency, choices.db, -1.0f, 0.0f, choices.periods};
    return guarded<kwxMeasurement>([&] { return runTimeSignal(core, stage, s, present); });
}

kwxMeasurement kwxMeasureOscilloscope(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                      const kwxMeasurePresenter& present)
{
    return kwxMeasureOscilloscope(core, stage, kwxScopeChoices::current(), present);
}

kwxMeasurement kwxMeasureTransient(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                   const kwxTransientChoices& choices, const kwxMeasurePresenter& present)
{
    if (core == nullptr)
        return noModule();
    // A negative transient length would read as the oscilloscope's sine.
    const float length = choices.transientMs >= 0.0f ? choices.transientMs : 0.0f;
    const TimeSignal s{choices.frequency, choices.db, length, choices.totalMs, 0.0f};
    return guarded<kwxMeasurement>([&] { return runTimeSignal(core, stage, s, present); });
}

kwxMeasurement kwxMeasureTransient(II_miscCoreAccess* core, kwxMeasureStage* stage,
                                   const kwxMeasurePresenter& present)
{
    return kwxMeasureTransient(core, stage, kwxTransientChoices::current(), present);
}

// ---- impulse response -------------------------------------------------------------------

kwxMeasurement kwxMeasureImpulseDisplay(II_miscCoreAccess* core, float alinearity,
                                        const kwxMeasurePresenter& present)
{
    KWX_SCOPE("set");
    if (core == nullptr)
        return noModule();
    return guarded<kwxMeasurement>([&] {
        SkipHold skip(core);
        std::vector<float> levels;
        std::vector<float> phases;
        kwxMeasureExtremes e;
        kwxMeasurement r = runImpulseSpectrum(core, levels, phases, e);
        if (!r.ok)
            return r;
        // A response above 0 dB is shown with its peak at 0 dB; one below keeps its level.
        for (float& level : levels)
            level -= e.maxLevel;
        kwxMeasurePlot& p = r.plot;
        p.xUnit = "Hz";
        p.xMax = r.rate * 0.5f;
        p.xAlinearity = alinearity;
        // The range needs no peak here, since no level lies above 0 dB after the subtraction. The
        // phase axis still follows the measured extremes.
        p.axes[0] = valueAxis(-64.0f, 6.0f, "dB");
        p.axes[1] = valueAxis(e.minPhase - 1.0f, e.maxPhase + 1.0f, "Phase", {160, 80, 80});
        p.curves.push_back({std::move(levels), {0, 0, 0}, 0});
        p.curves.push_back({std::move(phases), {170, 50, 50}, 1});
        r.label = kwxIrPropertiesText(r.rate);
        if (present)
            present(r);
        return r;
    });
}

kwxMeasurement kwxMeasureImpulseDisplay(II_miscCoreAccess* core, const kwxMeasurePresenter& present)
{
    return kwxMeasureImpulseDisplay(core, g_TweakFanalyzerAlinearity, present);
}

kwxImpulseResponse kwxCaptureImpulseResponse(II_miscCoreAccess* core)
{
    if (core == nullptr) {
        kwxImpulseResponse r;
        r.message = kNoModuleText;
        return r;
    }
    return guarded<kwxImpulseResponse>([&] {
        kwxImpulseResponse r;
        const float rate = core->getSampleRate();
        if (!usableRate(rate)) {
            r.message = kKwxMeasureBadRateText;
            return r;
        }
        r.rate = static_cast<int>(rate);
        // A rate of 44100 Hz gives 44 blocks and 45056 frames, slightly more than one second.
        const int blocks = kwxIrBlocks(rate);
        const int frames = blocks * kFlushFrames;
        r.capturedFrames = frames;
        // The result and both channels are allocated ahead of lock.engage, so a failure among them
        // happens while the lock is still free.
        allocationPoint();
        r.samples.resize(2 * static_cast<std::size_t>(frames));
        Buffer left(frames);
        Buffer right(frames);
        // Declared before the skip hold so that, however the run ends, the skip
        // counter falls before the lock is released.
        LockHold lock;
        SkipHold skip(core);
        lock.engage(core);
        // Passes both channels through the module block by block, each call replacing its input
        // with the output.
        auto processAll = [&] {
            for (int b = 0; b < blocks; ++b) {
                float* c[2] = {left.data() + kFlushFrames * b, right.data() + kFlushFrames * b};
                core->processSamples32bit(c, kFlushFrames, 2);
            }
        };
        // The new buffers are zero-filled, so this pass feeds silence for about a second and lets
        // earlier audio decay.
        processAll();
        // Wipes the output of the silent pass, which would otherwise be fed in again together with
        // the impulse.
        left.zero(frames);
        right.zero(frames);
        left.data()[100] = 1.0f;
        right.data()[100] = 1.0f;
        processAll();
        // Releases in the order the destructors would use, so that the interleaving below runs
        // outside the lock. The destructors then find both holds empty.
        skip.release();
        lock.release();
        for (int i = 0; i < frames; ++i) {
            r.samples[2 * static_cast<std::size_t>(i)] = left.data()[i];
            r.samples[2 * static_cast<std::size_t>(i) + 1] = right.data()[i];
        }
        // A module that stays silent gives 0 frames and an empty vector here, and the answer still
        // counts as ok.
        r.frames = kwxIrNormaliseAndTrim(r.samples);
        r.ok = true;
        return r;
    });
}
