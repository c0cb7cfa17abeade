// The measurement protocol: the order of skip, lock and processing calls of
// every kind of run, their balance on every path, and the choices that outlive
// a dialog.
#include "kwxMeasure.h"
#include "kwxMeasureChoices.h"
#include "kwxMeasureFakeCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Runs each kind of measurement against a fake core that logs its calls, and compares that log,
// joined to one string, with an expected sequence. A table of kinds carries a callable and its
// expected steps, so the same checks on order, failed allocation, exceptions and bad rates go
// through all of them. Skip and lock depth must be back at zero however a run ends. The choices
// are global state, which the fixture resets around each test because the expected steps hold for
// the start values only.
std::string repeat(const std::string& word, int n)
{
    std::string s;
    // Each word brings its own leading space, so a result can be appended to a step string
    // directly: "1024x2z" twice gives " 1024x2z 1024x2z".
    for (int i = 0; i < n; ++i)
        s += " " + word;
    return s;
}

// Measurements and impulse captures return different types; this holds the two fields they share,
// so one loop can check both.
struct Outcome
{
    bool ok;
    wxString message;
};

// Works for any result with ok and message, and copies both, so the result itself may be a
// temporary.
template <typename R>
Outcome outcome(const R& r)
{
    return {r.ok, r.message};
}

struct Kind
{
    const char* name;
    // The core is passed in, so each test can prepare it first, for example with a bad rate or
    // with throwing switched on.
    std::function<Outcome(kwxFakeCore&)> run;
    std::string steps;                      // at 44100 Hz with the start choices
};

// The steps hold for the start choices: 4 periods at 300 Hz are 4 * 44100 / 300 = 588 frames, and
// 1000 ms of transient are 1000 * 44100 / 2000 = 22050. A changed start value has to be followed
// here.
std::vector<Kind> kinds()
{
    // The frequency response's 8 signal blocks: the impulse lies in block 4.
    const std::string impulseBlocks = repeat("1024x2z", 4) + " 1024x2" + repeat("1024x2z", 3);
    // A processing step reads as frames x channels, with a z when the input was all zero. The
    // capture's 88 blocks are 44 of silence and then 44 of signal, whose first one holds the
    // impulse.
    return {
        {"frequency response", [](kwxFakeCore& c) { return outcome(kwxMeasureFrequencyResponse(&c)); },
         "skip rate lock 1024x2z" + impulseBlocks + " 1024x2z unlock unskip"},
        {"impulse display", [](kwxFakeCore& c) { return outcome(kwxMeasureImpulseDisplay(&c)); },
         "skip rate lock 1024x2z" + impulseBlocks + " 1024x2z unlock unskip"},
        {"harmonic distortion", [](kwxFakeCore& c) { return outcome(kwxMeasureHarmonics(&c)); },
         "skip rate lock 1024x2z 8192x2 1024x2z unlock unskip"},
        {"oscilloscope", [](kwxFakeCore& c) { return outcome(kwxMeasureOscilloscope(&c, nullptr)); },
         "skip rate lock 1024x1z 588x1 1024x1z unlock unskip"},
        {"transient", [](kwxFakeCore& c) { return outcome(kwxMeasureTransient(&c, nullptr)); },
         "skip rate lock 1024x1z 22050x1 1024x1z unlock unskip"},
        // The capture for saving: no zero blocks around the signal, and the
        // skip counter falls before the lock is released.
        {"impulse capture", [](kwxFakeCore& c) { return outcome(kwxCaptureImpulseResponse(&c)); },
         "rate skip lock" + repeat("1024x2z", 44) + " 1024x2" + repeat("1024x2z", 43) + " unskip unlock"},
    };
}

class MeasureProtocol : public ::testing::Test
{
protected:
    // Resetting before the test as well keeps it independent of choices changed by tests outside
    // this fixture.
    void SetUp() override { kwxMeasureResetChoices(); }
    void TearDown() override
    {
        // The allocation test leaves the failure hook set to its last index. Setting it to -1, an
        // index that loop never uses, keeps it from reaching later tests, also when an assertion
        // ends the test early.
        kwxMeasureFailAllocation(-1);
        kwxMeasureResetChoices();
    }
};

} // namespace

TEST_F(MeasureProtocol, EveryKindOfRunTakesItsStepsInOrder)
{
    for (const Kind& k : kinds()) {
        // A new core for each kind starts with an empty log, so the comparison covers this run
        // alone.
        kwxFakeCore core;
        EXPECT_TRUE(k.run(core).ok) << k.name;
        // The whole log is compared, so an additional or missing call fails as surely as a swapped
        // one.
        EXPECT_EQ(core.joined(), k.steps) << k.name;
        EXPECT_EQ(core.skipDepth, 0) << k.name;
        EXPECT_EQ(core.lockDepth, 0) << k.name;
    }
}

TEST_F(MeasureProtocol, ImpulseCaptureSendsTheImpulseAtFrame100AfterOneFlushOfTheSameLength)
{
    struct Case
    {
        float rate;
        long frames;
    };
    // Both lengths are one second rounded up to whole blocks of 1024: 44100 / 1024 = 43.07 gives
    // 44 blocks or 45056 frames, and 48000 / 1024 = 46.9 gives 47 blocks or 48128.
    for (const Case& c : {Case{44100.0f, 45056}, Case{48000.0f, 48128}}) {
        kwxFakeCore core(c.rate);
        const kwxImpulseResponse ir = kwxCaptureImpulseResponse(&core);
        ASSERT_TRUE(ir.ok);
        EXPECT_EQ(ir.capturedFrames, c.frames);
        EXPECT_EQ(core.streamFrames, 2 * c.frames) << "a flush as long as the capture";
        // Positions count from the start of the stream, flush included, so at 44100 Hz the one
        // frame that is not zero is 45056 + 100 = 45156.
        EXPECT_EQ(core.nonZeroInputFrames, std::vector<long>{c.frames + 100});
        EXPECT_EQ(ir.rate, static_cast<int>(c.rate));
        EXPECT_EQ(ir.channels, 2);
    }
}

TEST_F(MeasureProtocol, TubeStageRunsNeitherSkipNorLockAndSettlesOn44100Samples)
{
    struct Case
    {
        const char* name;
        std::function<kwxMeasurement(kwxFakeCore&, kwxSpyStage&)> run;
        std::string stageCalls;
    };
    // The second number is the signal length from the start choices. No zero blocks of 1024
    // surround it; the settling takes their place.
    const Case cases[] = {
        {"oscilloscope", [](kwxFakeCore& c, kwxSpyStage& s) { return kwxMeasureOscilloscope(&c, &s); },
         "settle44100 588"},
        {"transient", [](kwxFakeCore& c, kwxSpyStage& s) { return kwxMeasureTransient(&c, &s); },
         "settle44100 22050"},
    };
    for (const Case& c : cases) {
        kwxFakeCore core;
        kwxSpyStage stage;
        const kwxMeasurement m = c.run(core, stage);
        EXPECT_TRUE(m.ok) << c.name;
        // With a stage given, the signal goes to the stage, so any processing, skip or lock step
        // in the core's log would be an error.
        EXPECT_EQ(core.joined(), "rate") << c.name << ": the module is only asked for its rate";
        std::string stageCalls;
        for (const std::string& s : stage.calls)
            stageCalls += (stageCalls.empty() ? "" : " ") + s;
        EXPECT_EQ(stageCalls, c.stageCalls) << c.name;
    }
}

TEST_F(MeasureProtocol, AFailedAllocationEndsTheRunWithAMessageAndReleasesLockAndSkip)
{
    for (const Kind& k : kinds()) {
        int failures = 0;
        // Lets allocation 0 fail, then 1, and so on, until n lies past the last allocation and the
        // run succeeds. A run with three buffers fails for n = 0, 1 and 2 and ends the loop at n =
        // 3.
        for (int n = 0;; ++n) {
            // Without this bound a run that never succeeds would keep the loop going for ever.
            ASSERT_LT(n, 64) << k.name << ": a run takes only a few buffers";
            // Set again on each pass, before the run, because each pass aims at a different
            // allocation.
            kwxMeasureFailAllocation(n);
            kwxFakeCore core;
            const Outcome o = k.run(core);
            const bool ok = o.ok;
            const wxString message = o.message;
            // Balance is checked before the result is looked at, so it covers failed runs and the
            // final good one alike.
            EXPECT_EQ(core.skipDepth, 0) << k.name << " failing allocation " << n;
            EXPECT_EQ(core.lockDepth, 0) << k.name << " failing allocation " << n;
            if (ok) {
                // The run that succeeds must show the full sequence, which proves that the earlier
                // failures left nothing behind that changes it.
                EXPECT_EQ(core.joined(), k.steps) << k.name;
                break;
            }
            ++failures;
            EXPECT_EQ(message, kKwxMeasureNoMemoryText) << k.name << " failing allocation " << n;
            // Even when the very first allocation fails, the first step has been taken: "skip" for
            // most kinds, "rate" for the impulse capture. The text up to the first blank is that
            // step.
            EXPECT_EQ(core.calls.front(), k.steps.substr(0, k.steps.find(' '))) << k.name;
        }
        EXPECT_GE(failures, 2) << k.name << ": every buffer allocation was made to fail once";
    }
}

TEST_F(MeasureProtocol, AModuleThatThrowsWhileLockedLeavesLockAndSkipBalanced)
{
    for (const Kind& k : kinds()) {
        kwxFakeCore core;
        core.throwInProcessing = true;
        // The exception has to be caught inside the run and turned into a failed result; if it
        // escaped, the checks below would not be reached.
        EXPECT_FALSE(k.run(core).ok) << k.name;
        EXPECT_EQ(core.skipDepth, 0) << k.name;
        EXPECT_EQ(core.lockDepth, 0) << k.name;
        // The capture drops the skip before the lock, the other kinds the lock before the skip, so
        // the last logged call differs.
        const std::string last = k.name == std::string("impulse capture") ? "unlock" : "unskip";
        EXPECT_EQ(core.calls.back(), last) << k.name;
    }
}

TEST_F(MeasureProtocol, AnUnusableRateOrNoModuleEndsTheRunBeforeAnyProcessing)
{
    // The four values need different guards: NaN compares false with everything, so a test for
    // rate <= 0 lets it pass, and infinity is positive.
    for (float rate : {0.0f, -44100.0f, std::nanf(""), INFINITY}) {
        for (const Kind& k : kinds()) {
            kwxFakeCore core(rate);
            const Outcome o = k.run(core);
            EXPECT_FALSE(o.ok) << k.name << " at " << rate;
            EXPECT_EQ(o.message, kKwxMeasureBadRateText) << k.name;
            // Most kinds raise the skip before they ask for the rate, so the log need not be
            // empty. What counts is that the depth is back at zero and no frame was streamed.
            EXPECT_EQ(core.skipDepth, 0);
            EXPECT_EQ(core.lockDepth, 0);
            EXPECT_EQ(core.streamFrames, 0) << k.name;
        }
    }
    // The cast gives the null pointer the core's type for the call with one argument; the next
    // line takes the form with an alinearity.
    EXPECT_EQ(kwxMeasureFrequencyResponse(static_cast<II_miscCoreAccess*>(nullptr)).ok, false);
    EXPECT_FALSE(kwxMeasureFrequencyResponse(nullptr, 4.5f).message.empty());
    EXPECT_FALSE(kwxCaptureImpulseResponse(nullptr).ok);
}

TEST_F(MeasureProtocol, ThePresenterRunsOnceAfterTheLockAndBeforeTheSkipFalls)
{
    kwxFakeCore core;
    std::string seenAt;
    int presented = 0;
    // The presenter captures local variables by reference, and its count is read right after the
    // call, so it must run before the measurement returns.
    const kwxMeasurement m = kwxMeasureFrequencyResponse(&core, [&](const kwxMeasurement& r) {
        ++presented;
        // The last logged call at this moment shows where in the sequence the presenter runs:
        // "unlock" means the lock is gone while the skip still stands.
        seenAt = core.calls.back();
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.plot.curves.size(), 2u);
    });
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(seenAt, "unlock");
    EXPECT_EQ(core.calls.back(), "unskip");
}

// ---- choices -------------------------------------------------------------------------

TEST_F(MeasureProtocol, ChoicesStartAtTheirValuesAndPreselectTheirEntries)
{
    struct Case
    {
        const kwxMeasureChoiceList& list;
        float value;
        const char* text;
        int count;
    };
    // The values are read from the globals here, after SetUp has reset them, so the table tests
    // the start values and the lists together.
    const Case cases[] = {
        {kwxThdFrequencyList(), g_thdFrequency, "150 Hz", 9},
        {kwxThdLevelList(), g_thdDb, "0 dB", 11},
        {kwxThdHarmonicsList(), static_cast<float>(g_thdHarmonics), "6 harmonics", 12},
        {kwxScopeFrequencyList(), kwxScopeStatics::g_oscFrequency, "300 Hz", 9},
        {kwxScopeLevelList(), kwxScopeStatics::g_oscDb, "0 dB", 19},
        {kwxScopePeriodsList(), kwxScopeStatics::g_oscRevs, "4 periods", 10},
        {kwxScopeFrequencyList(), kwxTransientStatics::g_oscFrequency, "300 Hz", 9},
        {kwxTransientLengthList(), kwxTransientStatics::g_oscTransLength, "100 ms", 9},
        {kwxTransientAnalysisList(), kwxTransientStatics::g_oscTotalLength, "1 sec", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.list.count, c.count) << c.text;
        // indexOf returns -1 for a value without an entry, so it has to be checked before it is
        // used as an index.
        const int i = c.list.indexOf(c.value);
        ASSERT_GE(i, 0) << c.text;
        EXPECT_STREQ(c.list.entries[i].text, c.text);
    }
    EXPECT_EQ(g_TweakFanalyzerAlinearity, 4.5f);
    EXPECT_STREQ(kwxThdHarmonicsList().entries[0].text, "1 harmonic");
    EXPECT_STREQ(kwxTransientAnalysisList().entries[3].text, "5 sec");
    // The entry's text is in seconds but its value is in milliseconds, the unit the transient's
    // count is computed from.
    EXPECT_EQ(kwxTransientAnalysisList().entries[3].value, 5000.0f);
    EXPECT_EQ(kwxThdLevelList().indexOf(-2.5f), -1) << "no entry carries -2";
}

TEST_F(MeasureProtocol, ChoicesPersistAcrossDialogsAndModules)
{
    // The alinearity slider moved to 12 in one spectral dialog...
    g_TweakFanalyzerAlinearity = 12.0f;
    kwxFakeCore cabinet;
    kwxGainCore amplifier(2.0f);
    // ...reopens at 12 in both, for any module.
    EXPECT_EQ(kwxMeasureFrequencyResponse(&cabinet).plot.xAlinearity, 12.0f);
    EXPECT_EQ(kwxMeasureImpulseDisplay(&amplifier).plot.xAlinearity, 12.0f);
    EXPECT_EQ(kwxMeasureFrequencyResponse(&amplifier).plot.xAlinearity, 12.0f);

    // The distortion choices as the handlers store them, read by the next run.
    g_thdFrequency = kwxThdFrequencyList().entries[3].value; // 300 Hz
    // The list holds floats while the global is an integer, hence the cast on storing and the
    // opposite one in the table of start values.
    g_thdHarmonics = static_cast<int>(kwxThdHarmonicsList().entries[2].value);
    kwxGainCore other(0.5f);
    const kwxMeasurement thd = kwxMeasureHarmonics(&other);
    // b0 is the fundamental's position in bins of an 8192-point transform, not rounded: 300 * 8192
    // / 44100 = 55.73.
    EXPECT_FLOAT_EQ(thd.thd.b0, 300.0f * 8192.0f / 44100.0f);
    EXPECT_EQ(thd.thd.lines.front().text, "Fundamental (300 Hz) 0.0 dB");
    // The stored value must lead back to the entry it came from, or a reopened dialog could not
    // preselect it.
    EXPECT_EQ(kwxThdFrequencyList().indexOf(g_thdFrequency), 3);

    // The oscilloscope's and the transient's statics are separate sets.
    kwxScopeStatics::g_oscRevs = 10.0f;
    // Ten periods at 50 Hz give 10 * 44100 / 50 = 8820 frames. The transient's 10 ms give 10 *
    // 44100 / 2000 = 220.5, cut to 220.
    kwxScopeStatics::g_oscFrequency = 50.0f;
    kwxTransientStatics::g_oscTotalLength = 10.0f;
    kwxFakeCore scoped;
    EXPECT_EQ(kwxMeasureOscilloscope(&scoped, nullptr).count, 8820);
    EXPECT_EQ(kwxMeasureTransient(&scoped, nullptr).count, 220);
    // The oscilloscope's frequency was set to 50 above; the transient's own must still have its
    // start value.
    EXPECT_EQ(kwxTransientStatics::g_oscFrequency, 300.0f);

    kwxMeasureResetChoices();
    EXPECT_EQ(g_TweakFanalyzerAlinearity, 4.5f);
    EXPECT_EQ(kwxScopeStatics::g_oscRevs, 4.0f);
}

TEST_F(MeasureProtocol, NonsenseChoicesEndCleanlyWithoutProcessingGarbageLengths)
{
    struct Case
    {
        const char* name;
        std::function<kwxMeasurement(kwxFakeCore&)> run;
        bool ok;
    };
    const float nan = std::nanf("");
    // Scope and transient compute their length from the choices, so a bad one is refused; 1e30 ms
    // would be far more frames than an int can hold. The distortion run has a fixed block of 8192
    // and therefore succeeds with odd choices too.
    const Case cases[] = {
        {"scope at 0 Hz", [](kwxFakeCore& c) { return kwxMeasureOscilloscope(&c, nullptr, {0.0f, 0.0f, 4.0f}); }, false},
        {"scope of NaN periods", [&](kwxFakeCore& c) { return kwxMeasureOscilloscope(&c, nullptr, {300.0f, 0.0f, nan}); },
         false},
        {"scope of -4 periods", [](kwxFakeCore& c) { return kwxMeasureOscilloscope(&c, nullptr, {300.0f, 0.0f, -4.0f}); },
         false},
        {"transient of 0 ms", [](kwxFakeCore& c) { return kwxMeasureTransient(&c, nullptr, {300, 0, 100, 0}); }, false},
        {"transient of 1e30 ms", [](kwxFakeCore& c) { return kwxMeasureTransient(&c, nullptr, {300, 0, 100, 1e30f}); },
         false},
        {"distortion at NaN Hz", [&](kwxFakeCore& c) { return kwxMeasureHarmonics(&c, {nan, 0.0f, 6}); }, true},
        {"distortion at -150 Hz", [](kwxFakeCore& c) { return kwxMeasureHarmonics(&c, {-150.0f, 0.0f, 12}); }, true},
        {"distortion of -3 lines", [](kwxFakeCore& c) { return kwxMeasureHarmonics(&c, {150.0f, 0.0f, -3}); }, true},
    };
    for (const Case& c : cases) {
        kwxFakeCore core;
        const kwxMeasurement m = c.run(core);
        EXPECT_EQ(m.ok, c.ok) << c.name;
        // A message is present exactly when the run has failed.
        EXPECT_EQ(m.message.empty(), c.ok) << c.name;
        EXPECT_EQ(core.skipDepth, 0) << c.name;
        EXPECT_EQ(core.lockDepth, 0) << c.name;
        // Only refused runs must have streamed nothing; the distortion cases do process their
        // block.
        if (!c.ok) {
            EXPECT_EQ(core.streamFrames, 0) << c.name;
        }
    }
}
