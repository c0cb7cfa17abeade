// The signal-I/O editor without its window: the template's six bands off,
// values limited into the sliders' ranges and written back when it opens, a
// choice change writing only its own band, and every change handed to the
// running bank (under the engine's lock when given one).
#include "TweakModuleSignalIOCore.h"
#include "kwxFakeCoreAccess.h"
#include "kwxTweakOverview.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using S = TweakModuleSignalIOCore;

// The tests open the editor on a SIGNALIO_SET with this stand-alone bank, which counts refreshes
// and remembers the record it was handed instead of filtering audio. Opening limits the record's
// values, writes them back and refreshes the bank once; after that, each tested handler call
// writes the record and refreshes once more. When log points at the fake engine's call list,
// refreshes land between that engine's own entries, so a test can check that they happen inside
// the lock.
class SpyBank : public II_kwxcSignalIO
{
public:
    void refresh(SIGNALIO_SET* set) override
    {
        ++refreshes;
        last = set;
        if (log != nullptr)
            log->push_back("refresh");
    }
    int refreshes = 0;
    SIGNALIO_SET* last = nullptr;
    std::vector<std::string>* log = nullptr;
};

GENFILTER_SET& bandOf(SIGNALIO_SET& s, int b)
{
    // The editor numbers its bands 0 to 5 across both filter arrays: 0 to 2 are the inputs and 3
    // to 5 the outputs, so band 4 is outputFilter[1].
    return b < 3 ? s.inputFilter[b] : s.outputFilter[b - 3];
}

TEST(TweakModuleSignalIOCore, TheTemplateShowsSixBandsOff)
{
    SIGNALIO_SET set;
    kwxcSignalIO<float, 0>::loadTemplate(&set);
    SpyBank bank;
    S ed;
    ed.setStruct(&set, &bank);
    struct Band
    {
        // A row in the choice, not a filter type. The two differ by one: further down, row 3
        // stores type 4 and row 6 stores type 7.
        int selection;
        float frequency, q;
    };
    const Band want[6] = {{1, 160.0f, 0.5f}, {0, 550.0f, 0.4f}, {2, 4250.0f, 0.5f},
                          {1, 50.0f, 0.5f},  {0, 750.0f, 0.4f}, {2, 4250.0f, 0.5f}};
    for (int b = 0; b < 6; ++b) {
        EXPECT_FALSE(ed.enableChecked(b)) << b;
        EXPECT_FALSE(ed.choiceEnabled(b));
        EXPECT_EQ(ed.choiceSelection(b), want[b].selection) << b;
        for (int s = 0; s < S::kBandSliders; ++s)
            EXPECT_FALSE(ed.bandSlider(b, S::BandSlider(s)).enabled()) << b << " " << s;
        EXPECT_FLOAT_EQ(ed.bandSlider(b, S::kFrequency).getValue(), want[b].frequency);
        EXPECT_FLOAT_EQ(ed.bandSlider(b, S::kQ).getValue(), want[b].q);
        EXPECT_FLOAT_EQ(ed.bandSlider(b, S::kGain).getValue(), 0.0f);
    }
    EXPECT_EQ(bank.refreshes, 1) << "opening applies the record once";
    EXPECT_EQ(bank.last, &set);
}

TEST(TweakModuleSignalIOCore, OpeningLimitsEveryValueAndWritesItBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // Stored values first, then in the same order what opening must write back.
        float frequency, gain, q, level;
        float wFrequency, wGain, wQ, wLevel;
    };
    // The first two rows overshoot the limits at either end. NaN comes back as 0.5 for gain, q and
    // level, but as 20 for the frequency, whose range starts there. The last row is in range and
    // must pass unchanged.
    const Case cases[] = {
        {5.0f, 40.0f, 0.05f, 0.0f, 20.0f, 32.0f, 0.1f, 0.01f},
        {25000.0f, -40.0f, 12.0f, 20.0f, 20000.0f, -32.0f, 10.0f, 10.0f},
        {nan, nan, nan, nan, 20.0f, 0.5f, 0.5f, 0.5f},
        {440.0f, 3.0f, 0.7f, 1.0f, 440.0f, 3.0f, 0.7f, 1.0f},
    };
    for (const Case& c : cases) {
        SIGNALIO_SET set;
        kwxcSignalIO<float, 0>::loadTemplate(&set);
        set.inputLevel = c.level;
        for (int b = 0; b < 6; ++b) {
            bandOf(set, b).frequency = c.frequency;
            bandOf(set, b).bandGainDb = c.gain;
            bandOf(set, b).q = c.q;
        }
        SpyBank bank;
        S ed;
        ed.setStruct(&set, &bank);
        for (int b = 0; b < 6; ++b) {
            EXPECT_FLOAT_EQ(bandOf(set, b).frequency.getRaw(), c.wFrequency) << b;
            EXPECT_FLOAT_EQ(bandOf(set, b).bandGainDb.getRaw(), c.wGain) << b;
            EXPECT_FLOAT_EQ(bandOf(set, b).q.getRaw(), c.wQ) << b;
        }
        EXPECT_FLOAT_EQ(set.inputLevel.getRaw(), c.wLevel);
    }
}

TEST(TweakModuleSignalIOCore, AChoiceChangeWritesOnlyItsOwnBand)
{
    SIGNALIO_SET set;
    kwxcSignalIO<float, 0>::loadTemplate(&set);
    set.inputFilter[2].type = 8; // no entry in the choice
    set.outputFilter[0].type = 0;
    set.inputEnabled[2] = true;
    SpyBank bank;
    S ed;
    ed.setStruct(&set, &bank);
    // Types 8 and 0 both show as no selection. The checks after each onChoice make sure that such
    // a type is not overwritten when another band's choice changes.
    EXPECT_EQ(ed.choiceSelection(2), -1);
    EXPECT_EQ(ed.choiceSelection(3), -1);
    EXPECT_TRUE(ed.bandSlider(2, S::kGain).enabled()) << "type 8 has a band gain";
    ed.onChoice(0, 3);
    EXPECT_EQ(int(set.inputFilter[0].type), 4);
    EXPECT_EQ(int(set.inputFilter[2].type), 8);
    EXPECT_EQ(int(set.outputFilter[0].type), 0);
    ed.onChoice(4, 6);
    EXPECT_EQ(int(set.outputFilter[1].type), 7);
    EXPECT_EQ(int(set.inputFilter[2].type), 8);
    // One refresh from opening and one from each of the two choice changes.
    EXPECT_EQ(bank.refreshes, 3);
}

TEST(TweakModuleSignalIOCore, EnablesGainsAndReloads)
{
    SIGNALIO_SET set;
    kwxcSignalIO<float, 0>::loadTemplate(&set);
    // An enable word that is not 2006 shows off and is rewritten at the first click.
    set.outputEnabled[2].v.store(1);
    set.inputFilter[1].type = 6;
    set.inputFilter[1].bandGainDb = 5.0f;
    kwxFakeCoreAccess engine;
    SpyBank bank;
    // Bank and engine write to one list, which makes the order of their calls visible.
    bank.log = &engine.calls;
    S ed;
    // The engine has to be set before setStruct, because opening already refreshes the bank and
    // that refresh must run between enter and leave.
    ed.setEngine(&engine);
    ed.setStruct(&set, &bank);
    EXPECT_FALSE(ed.enableChecked(5));
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"enter", "refresh", "leave"}));
    // A click on band 1 also rewrites the enable word of band 5: the 1 stored there, which showed
    // as off, becomes 0.
    ed.onEnable(1, true);
    EXPECT_TRUE(bool(set.inputEnabled[1]));
    EXPECT_EQ(set.outputEnabled[2].v.load(), 0);
    EXPECT_TRUE(ed.bandSlider(1, S::kFrequency).enabled());
    EXPECT_FALSE(ed.bandSlider(1, S::kGain).enabled()) << "a notch has no band gain";
    // Disabling the slider does not clear the gain, so the 5 dB are still in the record.
    EXPECT_FLOAT_EQ(set.inputFilter[1].bandGainDb.getRaw(), 5.0f);

    // The level slider refreshes only; a band slider reloads every control.
    set.inputFilter[0].frequency = 300.0f;
    ed.onLevel(2.0f);
    EXPECT_FLOAT_EQ(set.inputLevel.getRaw(), 2.0f);
    // The record already holds 300, but onLevel does not reload the bands, so the slider keeps the
    // 160 it showed on opening.
    EXPECT_FLOAT_EQ(ed.bandSlider(0, S::kFrequency).getValue(), 160.0f);
    ed.onBandSlider(1, S::kQ, 2.0f);
    EXPECT_FLOAT_EQ(set.inputFilter[1].q.getRaw(), 2.0f);
    EXPECT_FLOAT_EQ(ed.bandSlider(0, S::kFrequency).getValue(), 300.0f);
    // Opening, onEnable, onLevel and onBandSlider make one refresh each.
    EXPECT_EQ(bank.refreshes, 4);
    engine.calls.clear();
    ed.end(kwxEditorEnd::CloseBox);
    kwxOverviewAfterEditor(ed.tweakType(), &engine);
    // The list was cleared before end, so an exact match also shows that closing logs no refresh
    // or lock call of its own.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"unprepare", "prepare"}));
}

} // namespace
