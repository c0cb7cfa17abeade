// The tube-stage editor and its internal-properties page without windows:
// the template list by stage kind, what a template writes, the configuration
// rescaling of word 24, limits written back on opening, the captions, the
// order of "Apply" and what each way of closing stores.
#include "TubeinternalpropertiesCore.h"
#include "TweakModuleTubeV2Core.h"
#include "kwxFakeCoreAccess.h"
#include "kwxTweakOverview.h"
#include "kwxcTube3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Tube = kwxcTube3<float, 0>;

// The record is value-initialised before the template goes in, so a word that loadTemplate leaves
// alone reads as zero and two records built from the same number can be compared word by word.
TUBE_SET templateRecord(int n)
{
    TUBE_SET s{};
    Tube::loadTemplate(n, s);
    return s;
}

// w counts 4-byte words from the start of the record, so word 31 begins at byte 124. Nothing
// checks the index, so the caller keeps it inside TUBE_SET. Copying the bytes reads float and flag
// fields alike as raw bits, which makes the comparison exact.
std::uint32_t word(const TUBE_SET& s, int w)
{
    std::uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&s) + 4 * w, 4);
    return v;
}

// A stage that reports fixed caption values and logs its setups into the core's log.
class SpyStage : public II_kwxcTube
{
public:
    // The log is borrowed and must outlive the stage. Passing the fake core's own call list puts
    // "setup" in one sequence with the core's entries, and that is how the order of "Apply" is
    // tested.
    explicit SpyStage(std::vector<std::string>* log) : log(log) {}
    void setup(float rate, TUBE_SET* set) override
    {
        log->push_back("setup");
        lastRate = rate;
        lastSet = set;
        // The reported frequencies change here, so a caption showing 1234 or 8000 proves that the
        // getters were read after a setup and not just when the editor opened.
        bypass = 1234.5f;
        miller = 8000.9f;
    }
    void loadTemplateII(int n, TUBE_SET& set) override { Tube::loadTemplate(n, set); }
    float getMillerFrequency() override { return miller; }
    float getBypassFrequency() override { return bypass; }
    float getBypassDB() override { return db; }

    std::vector<std::string>* log;
    float lastRate = 0;
    TUBE_SET* lastSet = nullptr;
    float bypass = 19999.7f;
    float db = 4.26f;
    // A negative frequency is shown as "N/A", so the Miller caption starts that way until a setup
    // supplies 8000.9.
    float miller = -1.0f;
};

TEST(TweakModuleTubeV2Core, TemplateListFollowsTheStageKind)
{
    struct Case
    {
        int type;
        std::vector<int> numbers;
        int selection;
    };
    // Together the two lists hold the numbers 0 to 17 once each. The selection is a row in the
    // list and not a template number: type 17 is row 9 of the triodes and type 15 is row 7 of the
    // pentodes.
    const std::vector<int> triodes = {0, 1, 2, 4, 5, 6, 11, 12, 16, 17};
    const std::vector<int> pentodes = {3, 7, 8, 9, 10, 13, 14, 15};
    // The last two types, 20 and -1, have no template. The editor then offers the pentode list
    // with nothing selected.
    const Case cases[] = {{1, triodes, 1}, {17, triodes, 9}, {15, pentodes, 7}, {3, pentodes, 0}, {20, pentodes, -1},
                          {-1, pentodes, -1}};
    for (const Case& c : cases) {
        // Only numbers from 0 to 17 are loaded; for the others template 3 fills the record, and
        // the odd type is written over it afterwards.
        TUBE_SET r = templateRecord(c.type >= 0 && c.type < 18 ? c.type : 3);
        r.tubeType = c.type;
        TweakModuleTubeV2Core ed;
        ed.setStruct(&r, nullptr, nullptr, 1, 0);
        ASSERT_EQ(ed.templates().size(), c.numbers.size()) << c.type;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_EQ(ed.templates()[i].number, c.numbers[i]);
            EXPECT_STREQ(ed.templates()[i].name, kwxTubeTypeName(c.numbers[i]));
        }
        EXPECT_EQ(ed.templateSelection(), c.selection) << c.type;
    }
}

TEST(TweakModuleTubeV2Core, OnlyLoadInternalsChangesWordsZeroToFiveAndTwentyFiveToTwentySeven)
{
    std::vector<std::string> log;
    SpyStage stage(&log);
    TUBE_SET r = templateRecord(1);
    r.vpp = 300.0f;
    r.cathodeResistor = 2.2f;
    r.clipLimit = 2.0f;
    r.toneCharacter = 4;
    TweakModuleTubeV2Core ed;
    ed.setStruct(&r, nullptr, &stage, 1, 0);
    ASSERT_TRUE(ed.onlyInternals()) << "checked when the editor opens";
    // The snapshot is taken after setStruct because opening may write limited values back to the
    // record. Taken earlier, it could blame the template for a change made by opening.
    const TUBE_SET before = r;
    ed.onTemplate(4); // the fifth triode entry: template 5, "12AT7 Triode"
    const TUBE_SET t5 = templateRecord(5);
    // With the box checked, words 0 to 5 and 25 to 27 must equal template 5, and the remaining
    // words up to 44 must still equal the snapshot, edits included.
    for (int w = 0; w < 45; ++w) {
        const bool internal = w <= 5 || (w >= 25 && w <= 27);
        EXPECT_EQ(word(r, w), internal ? word(t5, w) : word(before, w)) << "word " << w;
    }
    EXPECT_EQ(ed.templateSelection(), 4);

    // With the box off a template replaces the whole record. The byte comparison below leaves no
    // room for a surviving edit, and the slider check shows that the controls are refreshed too.
    ed.onOnlyInternals(false);
    ed.onTemplate(0); // template 0 whole
    const TUBE_SET t0 = templateRecord(0);
    EXPECT_EQ(std::memcmp(&r, &t0, sizeof r), 0);
    EXPECT_FLOAT_EQ(ed.slider(TweakModuleTubeV2Core::kVpp).getValue(), float(t0.vpp));

    // Without a stage the editor reads the same templates.
    TUBE_SET alone = templateRecord(1);
    TweakModuleTubeV2Core lone;
    lone.setStruct(&alone, nullptr, nullptr, 1, 0);
    lone.onTemplate(4);
    for (int w : {0, 1, 2, 3, 4, 5, 25, 26, 27})
        EXPECT_EQ(word(alone, w), word(t5, w)) << "word " << w;
}

// Going from single-ended to push-pull divides the load by 4 and going back multiplies it by 4. A
// repeated click must not scale again, or 4.0 would become 1.0 and then 0.25.
TEST(TweakModuleTubeV2Core, ConfigurationRadiosRescaleTheTransformerImpedance)
{
    TUBE_SET r = templateRecord(15);
    r.configuration = 3;
    // Both 4.0 and the rescaled 1.0 lie within the pentode slider's range of 0.5 to 10, so
    // limiting does not disturb the numbers.
    r.plateLoad = 4.0f;
    TweakModuleTubeV2Core ed;
    ed.setStruct(&r, nullptr, nullptr, 1, 0);
    ASSERT_TRUE(ed.singleEndedSelected());
    ASSERT_TRUE(ed.pentodeRadiosEnabled());
    ASSERT_FALSE(ed.plateFollowerEnabled());
    struct Step
    {
        void (TweakModuleTubeV2Core::*radio)();
        int configuration;
        float load;
        const char* picture;
    };
    // The steps run on one editor and one record, so each starts from what the step before left.
    // Reordering them changes the expected loads.
    const Step steps[] = {
        {&TweakModuleTubeV2Core::onPushPull, 2, 1.0f, "skins/tube_config_pp.jpg"},
        {&TweakModuleTubeV2Core::onPushPull, 2, 1.0f, "skins/tube_config_pp.jpg"}, // already selected
        {&TweakModuleTubeV2Core::onSingleEnded, 3, 4.0f, "skins/tube_config_se.jpg"},
        {&TweakModuleTubeV2Core::onSingleEnded, 3, 4.0f, "skins/tube_config_se.jpg"},
    };
    for (const Step& s : steps) {
        (ed.*s.radio)();
        EXPECT_EQ(int(r.configuration), s.configuration);
        EXPECT_FLOAT_EQ(r.plateLoad.getRaw(), s.load);
        EXPECT_EQ(ed.picture(), s.picture);
        EXPECT_FLOAT_EQ(ed.slider(TweakModuleTubeV2Core::kPlateLoad).getValue(), s.load);
    }
    // The last step left the editor single-ended, where the class slider is off. Push-pull then
    // turns it on and the clip limit slider off.
    EXPECT_FALSE(ed.slider(TweakModuleTubeV2Core::kClass).enabled()) << "push-pull only";
    ed.onPushPull();
    EXPECT_TRUE(ed.slider(TweakModuleTubeV2Core::kClass).enabled());
    EXPECT_FALSE(ed.slider(TweakModuleTubeV2Core::kClipLimit).enabled());
    EXPECT_STREQ(ed.slider(TweakModuleTubeV2Core::kPlateLoad).spec().label, "Transformer impedance (Z)");
}

TEST(TweakModuleTubeV2Core, OpeningLimitsTheRecordToTheSliders)
{
    struct Case
    {
        int type;
        float load;
        float shown;
        const char* label;
    };
    // The range depends on the tube kind: 20 to 500 for the triode and 0.5 to 10 for the pentode.
    // A value outside goes to the nearer end, and NaN goes to the minimum.
    const Case cases[] = {{1, 600.0f, 500.0f, "Plate load (Rp)"},
                          {1, 10.0f, 20.0f, "Plate load (Rp)"},
                          {1, std::numeric_limits<float>::quiet_NaN(), 20.0f, "Plate load (Rp)"},
                          {8, 12.0f, 10.0f, "Transformer impedance (Z)"},
                          {8, 0.25f, 0.5f, "Transformer impedance (Z)"}};
    for (const Case& c : cases) {
        TUBE_SET r = templateRecord(c.type);
        r.plateLoad = c.load;
        r.vpp = 900.0f;
        TweakModuleTubeV2Core ed;
        ed.setStruct(&r, nullptr, nullptr, 1, 0);
        // The record and the slider are both checked, because opening writes the limited value
        // back instead of merely showing it.
        EXPECT_FLOAT_EQ(r.plateLoad.getRaw(), c.shown) << c.load;
        EXPECT_FLOAT_EQ(ed.slider(TweakModuleTubeV2Core::kPlateLoad).getValue(), c.shown);
        EXPECT_STREQ(ed.slider(TweakModuleTubeV2Core::kPlateLoad).spec().label, c.label);
        EXPECT_FLOAT_EQ(r.vpp.getRaw(), 500.0f);
    }
}

TEST(TweakModuleTubeV2Core, Captions)
{
    struct Case
    {
        bool valid;
        float f;
        float db;
        const char* bypass;
        const char* miller;
    };
    // Hertz are cut to whole numbers (19999.7 gives 19999) while decibels are rounded to one place
    // (4.26 gives 4.3). Exactly 20000 is still printed; only a larger value becomes "> 20 kHz". An
    // invalid state wins over the number.
    const Case cases[] = {
        {true, 19999.7f, 4.26f, "Bypass cut frequency: 19999 Hz (4.3 dB)", "Miller frequency: 19999 Hz"},
        {true, 20000.0f, 1.0f, "Bypass cut frequency: 20000 Hz (1.0 dB)", "Miller frequency: 20000 Hz"},
        {true, 20000.5f, 1.0f, "Bypass cut frequency: > 20 kHz", "Miller frequency: > 20 kHz"},
        {true, -1.0f, 0.0f, "Bypass cut frequency: N/A", "Miller frequency: N/A"},
        {false, 100.0f, 3.0f, "Bypass cut frequency: ??", "Miller frequency: ??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TweakModuleTubeV2Core::bypassCaption(c.valid, c.f, c.db), c.bypass);
        EXPECT_EQ(TweakModuleTubeV2Core::millerCaption(c.valid, c.f), c.miller);
    }

    // The sliders that change the bypass corner mark its caption, the grid
    // resistor the Miller caption; "Apply" brings the stage's fresh values.
    std::vector<std::string> log;
    SpyStage stage(&log);
    kwxFakeCoreAccess core;
    TUBE_SET r = templateRecord(1);
    TweakModuleTubeV2Core ed;
    ed.setStruct(&r, &core, &stage, 1, 0);
    EXPECT_EQ(ed.bypassText(), "Bypass cut frequency: 19999 Hz (4.3 dB)");
    EXPECT_EQ(ed.millerText(), "Miller frequency: N/A");
    using S = TweakModuleTubeV2Core;
    for (S::Slider s : {S::kPlateLoad, S::kCathodeResistor, S::kCathodeCapacitor, S::kBiasVolt}) {
        ed.setStruct();
        ed.onSlider(s, 1.0f);
        EXPECT_EQ(ed.bypassText(), "Bypass cut frequency: ??") << s;
        EXPECT_FALSE(ed.bypassTextEnabled());
        EXPECT_TRUE(ed.millerTextEnabled());
    }
    ed.onSlider(S::kGridResistor, 100.0f);
    EXPECT_EQ(ed.millerText(), "Miller frequency: ??");
    // Apply runs the stage's setup and then reads it again: 1234.5 becomes 1234 and 8000.9 becomes
    // 8000. The decibels stay at 4.3 because the spy's setup does not touch them.
    ed.apply();
    EXPECT_EQ(ed.bypassText(), "Bypass cut frequency: 1234 Hz (4.3 dB)");
    EXPECT_EQ(ed.millerText(), "Miller frequency: 8000 Hz");
    EXPECT_TRUE(ed.bypassTextEnabled());
}

TEST(TweakModuleTubeV2Core, ApplySkipsEntersSetsUpStopsSkippingAndLeaves)
{
    kwxFakeCoreAccess core;
    core.sampleRate = 96000.0f;
    SpyStage stage(&core.calls);
    TUBE_SET r = templateRecord(1);
    TweakModuleTubeV2Core ed;
    ed.setStruct(&r, &core, &stage, 1, 0);
    EXPECT_TRUE(ed.applyEnabled());
    ed.onCharacter(6);
    ed.apply();
    // The stage is rebuilt between "enter" and "leave". Skipping starts before the core is entered
    // and stops before it is left, so the setup is covered by both.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"skip", "enter", "setup", "unskip", "leave"}));
    EXPECT_EQ(stage.lastRate, 96000.0f);
    // The pointer is compared, so the setup must work on the edited record itself and not on a
    // copy.
    EXPECT_EQ(stage.lastSet, &r);
    EXPECT_EQ(int(r.toneCharacter), 6) << "Apply stores the Character choice first";

    // The fourth argument of setStruct is 0 here, and the Apply button is then disabled even
    // though a core and a stage are present.
    TweakModuleTubeV2Core none;
    none.setStruct(&r, &core, &stage, 0, 0);
    EXPECT_FALSE(none.applyEnabled());
}

// Done stores the pending character 9, while the close box leaves the stored 2. Neither calls the
// core itself: the unprepare and prepare pair comes from kwxOverviewAfterEditor.
TEST(TweakModuleTubeV2Core, ClosingAndTheOverviewsReprepare)
{
    struct Case
    {
        kwxEditorEnd how;
        int character;
    };
    for (const Case& c : {Case{kwxEditorEnd::Done, 9}, Case{kwxEditorEnd::CloseBox, 2}}) {
        kwxFakeCoreAccess core;
        SpyStage stage(&core.calls);
        TUBE_SET r = templateRecord(1);
        r.toneCharacter = 2;
        r.plateGridFeedbackDB = 30.0f; // out of its slider's range: untouched with argument 0
        TweakModuleTubeV2Core ed;
        ed.setStruct(&r, &core, &stage, 1, 0);
        EXPECT_FALSE(ed.feedbackSliderShown());
        ed.onCharacter(9);
        // With 0 as the last setStruct argument the feedback slider is not bound to the record, so
        // even a direct move must leave the 30.0 alone.
        ed.onSlider(TweakModuleTubeV2Core::kPlateGridFeedback, -3.0f);
        ed.end(c.how);
        kwxOverviewAfterEditor(ed.tweakType(), &core);
        EXPECT_EQ(int(r.toneCharacter), c.character);
        EXPECT_FLOAT_EQ(r.plateGridFeedbackDB.getRaw(), 30.0f);
        EXPECT_EQ(core.calls, (std::vector<std::string>{"unprepare", "prepare"})) << "once, and no setup of its own";
    }
    TUBE_SET r = templateRecord(1);
    r.plateGridFeedbackDB = 30.0f;
    TweakModuleTubeV2Core ed;
    // Bit 0 of the last argument shows the feedback slider and binds it, so opening now limits 30
    // to 16.
    ed.setStruct(&r, nullptr, nullptr, 1, 1);
    EXPECT_TRUE(ed.feedbackSliderShown());
    EXPECT_FLOAT_EQ(r.plateGridFeedbackDB.getRaw(), 16.0f) << "bit 0 binds it";
}

// These flags are stored as 2006 for true and 0 for false. The raw words are compared because a
// bool would not show which number was written.
TEST(TweakModuleTubeV2Core, CheckBoxesWriteTheirWords)
{
    TUBE_SET r = templateRecord(8);
    r.noCathodeCapacitor = true;
    TweakModuleTubeV2Core ed;
    ed.setStruct(&r, nullptr, nullptr, 1, 0);
    EXPECT_FALSE(ed.bypassChecked());
    EXPECT_FALSE(ed.slider(TweakModuleTubeV2Core::kCathodeCapacitor).enabled());
    // The box is the inverse of its field: checking bypass clears noCathodeCapacitor, so word 31
    // becomes 0, and unchecking it writes 2006.
    ed.onBypass(true);
    EXPECT_EQ(word(r, 31), 0u);
    EXPECT_TRUE(ed.slider(TweakModuleTubeV2Core::kCathodeCapacitor).enabled());
    ed.onBypass(false);
    EXPECT_EQ(word(r, 31), 2006u);
    EXPECT_TRUE(ed.forceBiasEnabled());
    ed.onForceBias(true);
    EXPECT_EQ(word(r, 11), 2006u);
    EXPECT_TRUE(ed.slider(TweakModuleTubeV2Core::kBiasVolt).enabled());
    ed.onForceBias(false);
    EXPECT_EQ(word(r, 11), 0u);
    ed.onDisable(true);
    EXPECT_EQ(word(r, 12), 2006u);
    ed.onDisable(false);
    EXPECT_EQ(word(r, 12), 0u);
}

TEST(TubeinternalpropertiesCore, ConstantsAreLimitedAtOnceTheCapacitanceOnlyWhenMoved)
{
    struct Case
    {
        float mu, cap;
        float muShown, capShown;
        const char* capText;
    };
    // The record holds farads and the slider picofarads, so 2.5e-12 shows as 2.50. The slider
    // limits 20 to 10 and 0.01 to 0.1, while mu is limited to between 2 and 150 in the record at
    // once.
    const Case cases[] = {
        {160.0f, 2.5e-12f, 150.0f, 2.5f, "2.50 pFarad"},
        {1.0f, 20e-12f, 2.0f, 10.0f, "10.00 pFarad"},
        {100.0f, 0.01e-12f, 100.0f, 0.1f, "0.10 pFarad"},
    };
    for (const Case& c : cases) {
        TUBE_SET r = templateRecord(1);
        r.mu = c.mu;
        r.gridPlateCapacitance = c.cap;
        r.kg1 = std::numeric_limits<float>::infinity();
        TubeinternalpropertiesCore page;
        page.setStruct(&r);
        EXPECT_FLOAT_EQ(r.mu.getRaw(), c.muShown) << c.mu;
        EXPECT_FLOAT_EQ(r.kg1.getRaw(), 500.0f) << "not finite: 0.5, then the minimum";
        EXPECT_FLOAT_EQ(page.slider(TubeinternalpropertiesCore::kGridPlate).getValue(), c.capShown);
        EXPECT_EQ(page.slider(TubeinternalpropertiesCore::kGridPlate).readout(), c.capText);
        EXPECT_EQ(r.gridPlateCapacitance.getRaw(), c.cap) << "kept until the slider moves";
        page.onSlider(TubeinternalpropertiesCore::kGridPlate, 4.0f);
        // The comparison is exact: moving the slider to 4.0 must store that very product, with no
        // trip through another unit.
        EXPECT_EQ(r.gridPlateCapacitance.getRaw(), 4.0f * 1e-12f);
        page.onSlider(TubeinternalpropertiesCore::kKp, 5000.0f);
        EXPECT_FLOAT_EQ(r.kp.getRaw(), 3000.0f);
        page.end(kwxEditorEnd::CloseBox);
        EXPECT_FLOAT_EQ(r.kp.getRaw(), 3000.0f) << "the close box keeps every change";
    }
}

} // namespace
