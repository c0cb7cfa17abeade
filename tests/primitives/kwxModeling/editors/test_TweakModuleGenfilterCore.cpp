// The filter-band editor without its window: the flags' locks and marks, the
// band gain disabled for low and high pass, changes reaching every bound
// instance of the bound precision (designed aside, copied in under the
// engine's lock), and nothing copied when nothing changes.
#include "TweakModuleGenfilterCore.h"
#include "kwxFakeCoreAccess.h"
#include "kwxTweakOverview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

using F = kwxcGenfilter<float, 0>;
using D = kwxcGenfilter<double, 1>;
using Row = TweakModuleGenfilterCore::Row;

GENFILTER_SET band(int type, float f, float db, float q, float out)
{
    GENFILTER_SET r;
    r.type = type;
    r.frequency = f;
    r.bandGainDb = db;
    r.q = q;
    r.overallGainDb = out;
    return r;
}

// Compares the coefficients bit by bit, so both filters must have been designed from the same
// values with the same arithmetic; a merely close result fails.
template <typename Filter>
bool sameCoefficients(const Filter& a, const Filter& b)
{
    const auto ca = a.coefficients();
    const auto cb = b.coefficients();
    return std::memcmp(&ca, &cb, sizeof ca) == 0;
}

TEST(TweakModuleGenfilterCore, FlagsLockAndMarkRows)
{
    // Bit n of the flags locks row n and bit 16 + n marks it, so 0x20002 locks and marks row 1,
    // the band gain. The two are independent: 0x10000 marks row 0 but leaves it enabled, and
    // 0x2000a locks rows 1 and 3 but marks only row 1. Types 4 and 5 disable row 1 without a mark.
    struct Case
    {
        int flags;
        int type;
        bool enabled[5];
        const char* markers[5];
        const char* notice;
    };
    const Case cases[] = {
        {0x20002, 1, {true, false, true, true, true}, {" ", " *", " ", " ", " "}, "* Through controller"},
        {0x20002, 3, {true, false, true, true, true}, {" ", " *", " ", " ", " "}, "* Through controller"},
        {0, 1, {true, true, true, true, true}, {" ", " ", " ", " ", " "}, " "},
        {0, 4, {true, false, true, true, true}, {" ", " ", " ", " ", " "}, " "},
        {0, 5, {true, false, true, true, true}, {" ", " ", " ", " ", " "}, " "},
        {0x10000, 1, {true, true, true, true, true}, {" *", " ", " ", " ", " "}, "* Through controller"},
        {0x2000a, 2, {true, false, true, false, true}, {" ", " *", " ", " ", " "}, "* Through controller"},
        {0x1f | 0x1f0000, 1, {false, false, false, false, false}, {" *", " *", " *", " *", " *"},
         "* Through controller"},
    };
    for (const Case& c : cases) {
        GENFILTER_SET r = band(c.type, 1000.0f, 3.0f, 0.7f, 0.0f);
        TweakModuleGenfilterCore ed;
        // The typed null pointer picks the float overload. With count 0 the editor works on the
        // record and the flags alone.
        ed.setStruct(&r, static_cast<F*>(nullptr), 0, c.flags);
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(ed.enabled(Row(row)), c.enabled[row]) << std::hex << c.flags << " row " << row;
            EXPECT_EQ(ed.marker(Row(row)), c.markers[row]) << std::hex << c.flags << " row " << row;
        }
        EXPECT_EQ(ed.notice(), c.notice);
        // With no row marked the notice is a single blank, not an empty string.
        EXPECT_EQ(ed.noticeMarked(), std::string(c.notice) != " ");
    }
    constexpr auto colour = TweakModuleGenfilterCore::kMarkColour;
    EXPECT_EQ(colour.red, 150);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 0);
}

TEST(TweakModuleGenfilterCore, TypeChoiceDisablesBandGainForLowAndHighPass)
{
    struct Step
    {
        int entry;
        bool free, locked; // band gain enabled with flags 0 and with 0x20002
    };
    // The steps go back to a type with a band gain after low pass (entry 3) and after high pass
    // (entry 4), so the test also sees the row enabled again. With 0x20002 the lock holds whatever
    // the type.
    const Step steps[] = {{3, false, false}, {0, true, false}, {4, false, false}, {5, true, false},
                          {6, true, false},  {1, true, false}, {2, true, false}};
    for (int flags : {0, 0x20002}) {
        GENFILTER_SET r = band(1, 1000.0f, 6.0f, 0.7f, 0.0f);
        F filters[2];
        TweakModuleGenfilterCore ed;
        // No engine is set in this test, and the type must still reach both filters.
        ed.setStruct(&r, filters, 2, flags);
        for (const Step& s : steps) {
            ed.onType(s.entry);
            // Stored types count from 1, the entries of the list from 0.
            EXPECT_EQ(int(r.type), s.entry + 1);
            EXPECT_EQ(ed.typeSelection(), s.entry);
            EXPECT_EQ(ed.enabled(TweakModuleGenfilterCore::kBandGain), flags == 0 ? s.free : s.locked);
            for (const F& f : filters)
                EXPECT_EQ(f.type, s.entry + 1);
            EXPECT_FLOAT_EQ(r.bandGainDb.getRaw(), 6.0f) << "the gain stays in the record";
        }
    }
}

TEST(TweakModuleGenfilterCore, ChangesReachEveryInstanceOfTheBoundPrecision)
{
    kwxFakeCoreAccess engine;
    GENFILTER_SET r = band(1, 1000.0f, 0.0f, 0.7f, 0.0f);
    F floats[3];
    D doubles[3];
    // Every instance of both precisions starts from the same record, so a later difference between
    // them comes from the editor.
    for (int i = 0; i < 3; ++i) {
        floats[i].setSamplerate(48000.0f);
        floats[i].set(&r);
        doubles[i].setSamplerate(48000.0);
        doubles[i].set(&r);
    }
    const D untouched = D();
    TweakModuleGenfilterCore ed;
    ed.setEngine(&engine);
    ed.setStruct(&r, floats, 3, 0);
    engine.calls.clear();

    struct Step
    {
        Row row;
        float value;
        float stored;
    };
    // -40 is cut to -32 and 30000 to 20000 before the value reaches the record or a filter. The
    // frequency comes twice, so its last move starts from an already edited filter.
    const Step steps[] = {{TweakModuleGenfilterCore::kFrequency, 2500.0f, 2500.0f},
                          {TweakModuleGenfilterCore::kBandGain, -40.0f, -32.0f},
                          {TweakModuleGenfilterCore::kQ, 3.0f, 3.0f},
                          {TweakModuleGenfilterCore::kOverallGain, 6.0f, 6.0f},
                          {TweakModuleGenfilterCore::kFrequency, 30000.0f, 20000.0f}};
    for (const Step& s : steps) {
        engine.calls.clear();
        ed.onSlider(s.row, s.value);
        // Six calls are an enter and a leave for each of the three instances, so the lock is
        // released between instances instead of being held over all of them.
        EXPECT_EQ(engine.calls.size(), 6u) << "one locked copy per instance";
        // Each instance now works as one set from the record.
        F reference;
        // The reference has no history, so equality shows that edits applied one at a time end in
        // the same coefficients as a single design from the whole record.
        reference.setSamplerate(48000.0f);
        reference.set(&r);
        for (const F& f : floats) {
            EXPECT_TRUE(sameCoefficients(f, reference)) << s.row;
            EXPECT_EQ(f.freq, reference.freq);
            EXPECT_EQ(f.dbGain, reference.dbGain);
        }
    }
    EXPECT_FLOAT_EQ(r.frequency.getRaw(), 20000.0f);
    EXPECT_FLOAT_EQ(r.bandGainDb.getRaw(), -32.0f);
    for (const D& d : doubles)
        EXPECT_EQ(d.freq, 1000.0) << "the other precision is not bound";

    // The value an instance already has: the running instance is read under
    // the lock, but nothing is copied and its coefficients stay untouched.
    const F q3 = floats[0];
    engine.calls.clear();
    // Q has been 3.0 since the third step, so the six calls are only the locked reads of the three
    // instances.
    ed.onSlider(TweakModuleGenfilterCore::kQ, 3.0f);
    EXPECT_EQ(engine.calls.size(), 6u);
    EXPECT_TRUE(sameCoefficients(floats[0], q3));
    EXPECT_EQ(floats[0].q, q3.q);

    // Double precision, count 0: the record changes, nothing else.
    GENFILTER_SET r2 = band(2, 100.0f, 2.0f, 1.0f, 0.0f);
    TweakModuleGenfilterCore none;
    none.setEngine(&engine);
    none.setStruct(&r2, doubles, 0, 0);
    engine.calls.clear();
    none.onSlider(TweakModuleGenfilterCore::kFrequency, 300.0f);
    EXPECT_FLOAT_EQ(r2.frequency.getRaw(), 300.0f);
    EXPECT_TRUE(engine.calls.empty());
    for (const D& d : doubles)
        EXPECT_EQ(d.freq, 1000.0);
    (void)untouched;
}

TEST(TweakModuleGenfilterCore, EachSliderAppliesOnlyItsOwnOperationToTheRunningFilter)
{
    GENFILTER_SET r = band(1, 1000.0f, 0.0f, 0.7f, 0.0f);
    for (bool doublePrecision : {false, true}) {
        F f;
        D d;
        f.setSamplerate(48000.0f);
        f.set(&r);
        d.setSamplerate(48000.0);
        d.set(&r);
        TweakModuleGenfilterCore ed;
        if (doublePrecision)
            ed.setStruct(&r, &d, 1, 0);
        else
            ed.setStruct(&r, &f, 1, 0);
        // Automation or MIDI sets the band gain of the running filter meanwhile.
        f.setDB(9.0f);
        // Only the running filters get 9 dB; the record still holds 0. This disagreement shows
        // whether a slider applies its own value or sets the filter from the whole record, which
        // would put the gain back to 0.
        d.setDB(9.0);
        for (Row row : {TweakModuleGenfilterCore::kFrequency, TweakModuleGenfilterCore::kQ,
                        TweakModuleGenfilterCore::kOverallGain}) {
            ed.onSlider(row, row == TweakModuleGenfilterCore::kFrequency ? 2000.0f : 2.0f);
            if (doublePrecision)
                EXPECT_EQ(d.dbGain, 9.0) << row;
            else
                EXPECT_EQ(f.dbGain, 9.0f) << row;
        }
        ed.onType(5); // Notch
        // The filter is the record's settings with the gain automation set.
        GENFILTER_SET expected = r;
        // The type, frequency, q and overall gain come from the record, since the editor has just
        // written them there; the band gain alone comes from the running filter.
        expected.bandGainDb = 9.0f;
        if (doublePrecision) {
            D reference;
            reference.setSamplerate(48000.0);
            reference.set(&expected);
            EXPECT_EQ(d.dbGain, 9.0);
            EXPECT_EQ(d.freq, 2000.0);
            EXPECT_TRUE(sameCoefficients(d, reference));
        } else {
            F reference;
            reference.setSamplerate(48000.0f);
            reference.set(&expected);
            EXPECT_EQ(f.dbGain, 9.0f);
            EXPECT_EQ(f.freq, 2000.0f);
            EXPECT_TRUE(sameCoefficients(f, reference));
        }
        // The band gain slider still sets the gain.
        ed.onSlider(TweakModuleGenfilterCore::kBandGain, -3.0f);
        // -3 is exact in float as well, so one comparison serves both precisions.
        EXPECT_EQ(doublePrecision ? d.dbGain : static_cast<double>(f.dbGain), -3.0);
        // Both passes share the record and this one has changed it, so the double pass needs the
        // starting values back.
        r = band(1, 1000.0f, 0.0f, 0.7f, 0.0f);
    }
}

// A band stored as type 0 runs neutral at the module's rate; the type the
// user then picks is designed for that rate, in either precision.
TEST(TweakModuleGenfilterCore, ATypePickedForANeutralBandIsDesignedAtTheRunningRate)
{
    // With two rates, a design made at one fixed rate fails at least one pass.
    for (double rate : {96000.0, 48000.0}) {
        SCOPED_TRACE(rate);
        GENFILTER_SET r = band(0, 0.0f, 0.0f, 0.0f, 0.0f);
        F f;
        D d;
        f.sampleRate = static_cast<float>(rate);
        f.set(&r);
        d.sampleRate = rate;
        d.set(&r);
        TweakModuleGenfilterCore floats, doubles;
        floats.setStruct(&r, &f, 1, 0);
        doubles.setStruct(&r, &d, 1, 0);
        floats.onType(3); // Low pass
        // Both editors are bound to one record, which holds type 4 by now. The double filter is
        // still neutral and must be designed all the same, so an unchanged type in the record is
        // no reason to skip it.
        doubles.onType(3);
        F wantF;
        // The expected design uses 1000 Hz and a q of 0.5, not the record's zeros, nor the 1 Hz
        // and 0.1 to which opening limits them.
        wantF.setupLP(static_cast<float>(rate), 1000.0f, 0.5f);
        D wantD;
        wantD.setupLP(rate, 1000.0, 0.5);
        EXPECT_EQ(f.sampleRate, static_cast<float>(rate));
        EXPECT_TRUE(sameCoefficients(f, wantF));
        EXPECT_EQ(d.sampleRate, rate);
        EXPECT_TRUE(sameCoefficients(d, wantD));
    }
}

TEST(TweakModuleGenfilterCore, OpeningLimitsAndRepairsTheRecord)
{
    // The ranges are 1 to 20000 for the frequency, -32 to 32 for both gains and 0.1 to 10 for q.
    // NaN counts as 0.5, so a NaN frequency ends at its lower limit 1 while the other fields keep
    // 0.5. Types 1 to 7 select entries 0 to 6; 0 and 9 select nothing.
    struct Case
    {
        float f, db, q, out;
        int type;
        float wf, wdb, wq, wout;
        int selection;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {30000.0f, 40.0f, 0.05f, -50.0f, 1, 20000.0f, 32.0f, 0.1f, -32.0f, 0},
        {nan, nan, nan, nan, 7, 1.0f, 0.5f, 0.5f, 0.5f, 6},
        {0.5f, 0.0f, 11.0f, 0.0f, 0, 1.0f, 0.0f, 10.0f, 0.0f, -1},
        {440.0f, 0.0f, 1.0f, 0.0f, 9, 440.0f, 0.0f, 1.0f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        GENFILTER_SET r = band(c.type, c.f, c.db, c.q, c.out);
        F filter;
        filter.set(&r);
        TweakModuleGenfilterCore ed;
        ed.setStruct(&r, &filter, 1, 0);
        EXPECT_FLOAT_EQ(r.frequency.getRaw(), c.wf);
        EXPECT_FLOAT_EQ(r.bandGainDb.getRaw(), c.wdb);
        EXPECT_FLOAT_EQ(r.q.getRaw(), c.wq);
        EXPECT_FLOAT_EQ(r.overallGainDb.getRaw(), c.wout);
        EXPECT_EQ(ed.typeSelection(), c.selection);
        EXPECT_EQ(int(r.type), c.type) << "the type changes only when an entry is picked";
    }
}

TEST(TweakModuleGenfilterCore, AnEditorWindowFindsItsCore)
{
    int window = 0;
    // The address serves only as a key for the lookup. It points to an int, so nothing may use it
    // as a real editor window.
    auto* editor = static_cast<TweakModuleGenfilter*>(static_cast<void*>(&window));
    EXPECT_EQ(TweakModuleGenfilterCore::of(editor), nullptr);
    TweakModuleGenfilterCore core;
    {
        // The binding lasts for this block alone. Once it is destroyed the lookup gives null
        // again, so no caller is handed a core whose window is gone.
        kwxWindowBinding binding(editor, &core);
        EXPECT_EQ(TweakModuleGenfilterCore::of(editor), &core);
    }
    EXPECT_EQ(TweakModuleGenfilterCore::of(editor), nullptr);
    EXPECT_EQ(kwxOverviewEditorOf(1).reprepares, false) << "no re-prepare after a filter editor";
}

} // namespace
