// The effects' and amplifiers' panels on the real engine: every control of a
// panel's table moved with the pointer, the module's value read back, the
// host's reports, showing a loaded preset, and each panel's own behaviour.
#include "../kvnGuiTestEnvironment.h"
#include "kvnPanelTestSupport.h"
#include "kwxBuildPath.h"

#include "compressor_simple.h"
#include "compressor_simple_gui.h"
#include "amp_tarvexZephron_gui.h"
#include "delay.h"
#include "delay_gui.h"
#include "kvnModulePanel.h"
#include "kvnPanelTable.h"
#include "KvnParamKinds.h"
#include "kwxParamKindTable.h"
#include "ulxLogCapture.h"

#include <thread>
#include <typeinfo>
#include <wx/file.h>
#include <wx/xml/xml.h>

#include <map>
#include <ostream>

#include <wx/stattext.h>

namespace {

// Puts a module's panel in a rack, works its controls with the real pointer or with their own
// events, and reads back what the module holds and what the recording wrapper heard. Tables of
// rows tie a control to its parameter and say whether the host is told; the same rows serve the
// pointer pass, the preset pass and the learn pass. The other way round, tests write to the
// module, call reflectPresetOnGUI and check what the panel shows. The skin tests read the XRC file
// as XML instead. Googletest owns the environment registered here.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_panels_a"));

using kvnpanels::Kind;
using kvnpanels::PanelRig;
using kvnpanels::Row;

// The flag at the end of a row is checked both ways: with true a report must reach the host, with
// false none may. The chorus reports all of its knobs.
const std::vector<Row> kChorus = {
    {"IDS_DELAY", Kind::Knob, 140, true},    {"IDS_MIX", Kind::Knob, 141, true},
    {"IDS_FEEDBACK", Kind::Knob, 142, true}, {"IDS_SPEED", Kind::Knob, 143, true},
    {"IDS_DEPTH", Kind::Knob, 144, true},    {"IDS_WIDTH", Kind::Knob, 145, true},
    {"IDS_COLORING", Kind::Knob, 146, true},
};

} // namespace

// ---- the pattern, on the chorus ------------------------------------------------------

TEST(PanelPattern, TheChorusModuleGetsItsOwnPanelOnItsSkin)
{
    KWX_NEED_GUI();
    PanelRig rig("chorus");
    ASSERT_NE(rig.panel, nullptr);
    EXPECT_EQ(rig.panel->GetClassInfo() != nullptr, true);
    EXPECT_EQ(rig.panel->OnGetBackgroundBitmap(), "chorus_background.jpg");
    // Two rack units of 64 pixels each.
    EXPECT_EQ(rig.panel->GetSize(), wxSize(750, 128));
    int controls = 0;
    // Counts whatever derives from kwxControl, so the seven knobs are a lower bound and further
    // controls do no harm.
    for (wxWindow* child : rig.panel->GetChildren())
        controls += dynamic_cast<kwxControl*>(child) != nullptr ? 1 : 0;
    EXPECT_GE(controls, 7);
    for (const Row& r : kChorus) {
        auto* knob = rig.find<kwxControl>(r.xrc);
        ASSERT_NE(knob, nullptr) << r.xrc;
        // Set up and shown: the knob shows the module's value, on the background.
        EXPECT_FLOAT_EQ(knob->getStoredValue(), rig.paramF(r.param)) << r.xrc;
        EXPECT_TRUE(knob->composeNow()) << r.xrc;
    }
}

TEST(ChorusPanel, EveryKnobSendsItsValueAndTellsTheHost)
{
    KWX_NEED_GUI();
    PanelRig rig("chorus");
    ASSERT_NE(rig.panel, nullptr);
    // The order matters little to the second call: it resets the module's preset itself before it
    // compares, so the values left by the drags are gone.
    kvnpanels::moveEveryControl(rig, kChorus);
    kvnpanels::reflectSendsNothing(rig, kChorus);
}

// 0.5 ... 3.7 locked: 4.5 sends 3, 2.99 sends 2, 0.6 sends 1; 2.2 ... 2.8
// always 3; unlocked, all decimals; inverted, the mirrored value.
TEST(PanelPattern, AKnobSendsItsValueWithIntegerLockAndInversion)
{
    KWX_NEED_GUI();
    PanelRig rig("chorus");
    ASSERT_NE(rig.panel, nullptr);
    auto* knob = rig.find<kwxControl>("IDS_DELAY");
    ASSERT_NE(knob, nullptr);
    struct Case
    {
        float min, max;
        bool locked;
        float stored, sent;
    };
    // Locked, a knob sends whole numbers from inside its range. 2.99 is cut to 2; 4.5 is above 3.7
    // and sends 3; 0.6 would be cut to 0, below the minimum, and sends 1. Between 2.2 and 2.8
    // there is no whole number, and 3 is sent for every place.
    const Case cases[] = {
        {0.5f, 3.7f, true, 4.5f, 3.0f},  {0.5f, 3.7f, true, 2.99f, 2.0f}, {0.5f, 3.7f, true, 0.6f, 1.0f},
        {2.2f, 2.8f, true, 2.2f, 3.0f},  {2.2f, 2.8f, true, 2.79f, 3.0f}, {2.2f, 2.8f, true, 3.5f, 3.0f},
        {0.0f, 100.0f, false, 37.25f, 37.25f},
    };
    for (const Case& c : cases) {
        // One knob serves all the cases, so the lock left on by the case before comes off before
        // the limits change.
        knob->setIntegerLocked(false);
        knob->setMin(c.min);
        knob->setMax(c.max);
        knob->setIntegerLocked(c.locked);
        knob->setValue(c.stored);
        // The event runs the panel's handler at once, so the module can be read on the next line.
        kvnpanels::fireKnob(rig.panel, knob);
        EXPECT_EQ(rig.paramF(140), c.sent) << c.min << " ... " << c.max << " at " << c.stored;
    }
    // A skin that gives the minimum above the maximum mirrors the knob: the
    // stored 140 of 100 ... 150 sends the value at the mirrored place, 110.
    knob->setIntegerLocked(false);
    knob->setMin(0.0f);
    knob->setMax(100.0f);
    // The maximum is 100 by now, so this minimum lies above it and turns the knob round.
    knob->setMin(150.0f);
    ASSERT_TRUE(knob->isInverted());
    // The mirrored place is 100 + 150 - 110 = 140: that is stored, while getValue's side of the
    // knob and the module keep 110.
    knob->setValue(110.0f);
    EXPECT_EQ(knob->getStoredValue(), 140.0f);
    kvnpanels::fireKnob(rig.panel, knob);
    EXPECT_EQ(rig.paramF(140), 110.0f);
}

namespace {

// The pattern's lookup and handler forms on a panel of the test's own.
class LookupPanel : public kvnModulePanel
{
public:
    // The base gets null for the module and for the engine's access, so a handler has nothing to
    // send to and nothing to read from. The using lines below make the inherited lookup and
    // handler forms callable from the test.
    LookupPanel(kwxGenericGUI* gui, wxPoint& at) : kvnModulePanel(gui, nullptr, nullptr, at)
    {
        // No skin is loaded: the window starts without controls, and the test adds the one it
        // needs.
        createPlainWindow(wxSize(750, 64));
    }
    using kvnModulePanel::control;
    using kvnModulePanel::sendKnob;
    using kvnModulePanel::sendRadio;
    using kvnModulePanel::sendToggle;
    using kvnModulePanel::showKnob;
    using kvnModulePanel::showToggle;
};

} // namespace

TEST(PanelPattern, AMissingOrWrongClassControlIsLoggedOnceAndSkipped)
{
    KWX_NEED_GUI();
    kvngui::Rack rack(8, kvnpanels::kEmptyProgram);
    wxPoint at(0, 0);
    auto* panel = new LookupPanel(rack.gui, at);
    // The identifier is right and the class is wrong, which must be told apart from a control that
    // is absent. The panel, as the parent window, owns the text.
    new wxStaticText(panel, wxXmlResource::GetXRCID("IDS_DELAY"), "not a knob");
    ulxLogCapture log;
    EXPECT_EQ(panel->control<kwxControl>("IDS_DELAY"), nullptr);
    EXPECT_EQ(panel->control<kwxControl>("IDS_MIX"), nullptr);
    EXPECT_EQ(panel->control<kwxPushButton>("IDS_SINE"), nullptr);
    int lines = 0;
    // Counts only the lines that name a control, so other log output cannot change the number.
    // Three failed lookups give three lines.
    for (const auto& e : log.entries())
        lines += e.message.find("IDS_") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(log.contains("\"IDS_DELAY\" is not a kwxControl"));
    EXPECT_TRUE(log.contains("\"IDS_MIX\" is not in the panel"));
    // The handler forms and the showing of state skip a control they lack.
    log.clear();
    // A value no default would give by chance; it is still 7 at the end if showKnob did not touch
    // it.
    float holder = 7.0f;
    panel->sendKnob(nullptr, 140);
    panel->sendToggle(nullptr, 60, false);
    panel->sendRadio(nullptr, 185, true, true);
    panel->showKnob(nullptr, 140, holder);
    panel->showToggle(nullptr, 60);
    EXPECT_EQ(holder, 7.0f); // no core: nothing read
    EXPECT_EQ(panel->getLastParamId(), -1); // nothing sent
    EXPECT_TRUE(log.entries().empty());
    panel->Destroy();
}

// ---- one table per panel: every control moved with the pointer ------------------------

namespace {

const std::vector<Row> kCompressor = {
    {"IDS_COMPRESSION", Kind::Knob, 110, true},
    {"IDS_THRESHOLD", Kind::Knob, 111, true},
    {"IDS_ATTACK_MS", Kind::Knob, 262, true},
    {"IDS_VOLUME", Kind::Knob, 113, true},
};

// Sine and ramp share the bool parameter 185, sine standing for true and ramp for false. A radio
// row asks only that its button is down after the click, so it passes from either starting state.
const std::vector<Row> kPhaser = {
    {"IDS_FROM_FREQ", Kind::Knob, 29, true},
    {"IDS_TO_FREQ", Kind::Knob, 30, true},
    {"IDS_RATE", Kind::Knob, 31, true},
    {"IDS_FEEDBACK", Kind::Knob, 142, true},
    {"IDS_DEPTH", Kind::Knob, 144, true},
    {"IDS_COLORING_AMOUNT", Kind::Knob, 163, true},
    {"IDS_STEREO", Kind::Knob, 145, true},
    {"IDS_SINE", Kind::Radio, 185, true, 1},
    {"IDS_RAMP", Kind::Radio, 185, true, 0},
};

// Only the switch is marked as unreported; its click must reach the module and leave the host's
// record without an entry for 60.
const std::vector<Row> kOverdrive = {
    {"IDS_DRIVE", Kind::Knob, 234, true},
    {"IDS_TONE", Kind::Knob, 240, true},
    {"IDS_VOLUME", Kind::Knob, 236, true},
    {"IDS_GERMANIUM", Kind::Toggle, 60, false},
    {"IDS_BASS", Kind::Knob, 237, true},
    {"IDS_MID", Kind::Knob, 238, true},
    {"IDS_MIX", Kind::Knob, 241, true},
};

// The registered delay is the two-tap one: taps 2 and 3 are not on its panel.
const std::vector<Row> kDelay2 = {
    {"IDS_DELAY", Kind::Knob, 190, true},
    {"IDS_TAP_DIRECT", Kind::Knob, 191, true},
    {"IDS_TAP1", Kind::Knob, 192, true},
    {"IDS_FEEDBACK", Kind::Knob, 142, true},
    {"IDS_DEPTH", Kind::Knob, 144, true},
    {"IDS_MIX", Kind::Knob, 141, true},
    {"IDS_TAP", Kind::Action, 197, false},
};

// Both button sets go through the int form, each button sending its own constant. The type set on
// 185 is not reported to the host, the filter set on 14 is.
const std::vector<Row> kWah = {
    {"IDS_MIN_FREQ", Kind::Knob, 11, true},
    {"IDS_MIN_Q", Kind::Knob, 13, true},
    {"IDS_MAX_FREQ", Kind::Knob, 15, true},
    {"IDS_MAX_Q", Kind::Knob, 17, true},
    {"IDS_AMOUNT", Kind::Knob, 242, true},
    {"IDS_MIX", Kind::Knob, 243, true},
    {"IDS_OVERTONES", Kind::Knob, 178, true},
    {"IDS_TYPE_BPM", Kind::Radio, 185, false, 0, true},
    {"IDS_TYPE_MIDI", Kind::Radio, 185, false, 1, true},
    {"IDS_TYPE_SMART", Kind::Radio, 185, false, 2, true},
    {"IDS_TYPE_AUTO", Kind::Radio, 185, false, 3, true},
    {"IDS_LP", Kind::Radio, 14, true, 0, true},
    {"IDS_BP", Kind::Radio, 14, true, 1, true},
    {"IDS_HP", Kind::Radio, 14, true, 2, true},
};

// The channel knob is moved on its own (its parameter follows its position).
const std::vector<Row> kZephron = {
    {"IDS_FIRST_GAIN", Kind::Knob, 106, true},
    {"IDS_SECOND_GAIN", Kind::Knob, 107, true},
    {"IDS_MASTER", Kind::Knob, 23, true},
    {"IDS_BASS", Kind::Knob, 244, true},
    {"IDS_MID", Kind::Knob, 245, true},
    {"IDS_TREBLE", Kind::Knob, 246, true},
    {"IDC_SELECT_ULTRA", Kind::Action, 180, true},
    {"IDC_SELECT_CRUNCH", Kind::Action, 181, true},
    {"IDC_SELECT_CLEAN", Kind::Action, 182, true},
    {"IDS_OUTPUT_ADJUST", Kind::Knob, 248, true},
};

// Moved in an order that finds each control enabled: Lead for the second
// gain and the boosts, Clean for bright.
std::vector<Row> glowcrestRows(bool powerStage)
{
    // The first channel row presses the button, which sends false to parameter 4 and enables the
    // second gain and the boosts. The second channel row releases it again, and only then can the
    // bright button take a click. The order rests on a module that starts on Clean; a new row has
    // to stand where its control is enabled.
    std::vector<Row> rows = {
        {"IDS_CHANNEL", Kind::InverseToggle, 4, false},
        {"IDS_SECOND_GAIN", Kind::Knob, 107, true},
        {"IDS_VOLUME_BOOST", Kind::Toggle, 20, false},
        {"IDS_GAIN_BOOST", Kind::Toggle, 21, false},
        {"IDS_CHANNEL", Kind::InverseToggle, 4, false},
        {"IDS_BRIGHT", Kind::Toggle, 19, false},
        {"IDS_FIRST_GAIN", Kind::Knob, 106, true},
        {"IDS_REVERB", Kind::Knob, 162, true},
        {"IDS_BASS", Kind::Knob, 244, true},
        {"IDS_MID", Kind::Knob, 245, true},
        {"IDS_TREBLE", Kind::Knob, 246, true},
    };
    // The preamplifier's panel lacks these two knobs, and a row without its control fails the
    // pointer pass.
    if (powerStage) {
        rows.push_back({"IDS_RESONANCE", Kind::Knob, 261, true});
        rows.push_back({"IDS_PRESENCE", Kind::Knob, 247, true});
    }
    rows.push_back({"IDS_OUTPUT_ADJUST", Kind::Knob, 248, true});
    return rows;
}

const std::vector<Row> kGlowcrestPower = {
    {"IDS_RESONANCE", Kind::Knob, 261, true},
    {"IDS_PRESENCE", Kind::Knob, 247, true},
    {"IDS_OUTPUT_ADJUST", Kind::Knob, 248, true},
};

// The drive knob here sends parameter 23, the same one as the Zephron's master knob.
const std::vector<Row> kPower01 = {
    {"IDS_DRIVE", Kind::Knob, 23, true},
    {"IDS_OUTPUT_ADJUST", Kind::Knob, 248, true},
};

// One module with its panel and its rows: the parameter of the EveryControl tests.
struct PanelCase
{
    // The stock name that PanelRig inserts; it also names the test, so it has to be unique among
    // the cases.
    const char* module;
    // Searched for within the type's name, not compared with it, because compilers decorate what
    // typeid returns.
    const char* panelClass;
    std::vector<Row> rows;
};

// Holds no state: each test of the suite builds its own rig from the case, so a test cannot see
// values another one left in a module.
class EveryControl : public ::testing::TestWithParam<PanelCase>
{
};

// By name: printed as bytes, the case's pointers gave its tests names that
// change from one process to the next, and the runner lost them.
void PrintTo(const PanelCase& c, std::ostream* os)
{
    *os << c.module;
}

} // namespace

TEST_P(EveryControl, SendsItsValueTellsTheHostAsItsTableSaysAndAPresetShowsSendingNothing)
{
    KWX_NEED_GUI();
    const PanelCase& c = GetParam();
    PanelRig rig(c.module);
    ASSERT_NE(rig.panel, nullptr);
    // The panel is dereferenced so that typeid gives the class of the object itself and not that
    // of the base pointer.
    EXPECT_EQ(std::string(typeid(*rig.panel).name()).find(c.panelClass) != std::string::npos, true)
        << typeid(*rig.panel).name();
    // The controls of a switched-off module are disabled, and the gestures below would then move
    // nothing.
    ASSERT_TRUE(rig.core->isEnabled());
    kvnpanels::moveEveryControl(rig, c.rows);
    kvnpanels::reflectSendsNothing(rig, c.rows);
}

// The lambda at the end names each test after its module. Googletest takes only letters, digits
// and underscores there and refuses duplicates, which a new module name must respect. The two
// Glowcrest amplifier panels differ in the flag that adds the power stage's knobs.
INSTANTIATE_TEST_SUITE_P(
    Panels, EveryControl,
    ::testing::Values(PanelCase{"chorus", "chorus_gui", kChorus},
                      PanelCase{"compressor_simple", "compressor_simple_gui", kCompressor},
                      PanelCase{"fx_03", "fx_03_gui", kPhaser},
                      PanelCase{"ped_overdrive", "ped_overdrive_gui", kOverdrive},
                      PanelCase{"delay2", "delay2_gui", kDelay2}, PanelCase{"wah", "wah_gui", kWah},
                      PanelCase{"amp_tarvexZephron", "amp_tarvexZephron_gui", kZephron},
                      PanelCase{"amp_tarvexGlowcrest", "amp_tarvexGlowcrest_gui", glowcrestRows(true)},
                      PanelCase{"pre_tarvexGlowcrest", "pre_tarvexGlowcrest_gui", glowcrestRows(false)},
                      PanelCase{"power_tarvexGlowcrest", "power_tarvexGlowcrest_gui", kGlowcrestPower},
                      PanelCase{"power_01", "power_01_gui", kPower01}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.module); });

// ---- the compressor's meter ---------------------------------------------------------------

namespace {

// The compressor with a gain reduction the test chooses.
class ReducingCompressor : public compressor_simple<float, 0>
{
public:
    using compressor_simple<float, 0>::compressor_simple;
    // Answers the one identifier the meter reads and leaves all the others to the real module, so
    // that switching it off through parameter 114 still works as usual. True means the value was
    // filled in.
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override
    {
        if (id == KVN_COMP_GAIN_REDUCTION) {
            f = reductionDb;
            return true;
        }
        return compressor_simple<float, 0>::OnParamFromCore(id, f, i, b);
    }
    // In decibels, negative for a reduction. The test writes it before a tick, and the meter picks
    // it up during that tick.
    float reductionDb = 0.0f;
};

// Hands the panel its timer's event directly, so that the test needs no waiting and no event loop.
// The panel must have its timer already, as it is dereferenced here. The handler has run when this
// returns.
void tick(compressor_simple_gui* panel)
{
    wxTimerEvent event(*panel->getTimer());
    panel->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(CompressorPanel, TheMeterShowsAQuarterOfTwentyFourDecibelsPerSixAndNothingWhenBypassed)
{
    // The meter's part is the reduction divided by -24 dB: -12 gives a half and -24 fills it.
    // Switched off, it shows 0 whatever the reduction is.
    EXPECT_EQ(compressor_simple_gui::meterValue(-12.0f, true), 0.5f);
    EXPECT_EQ(compressor_simple_gui::meterValue(-24.0f, true), 1.0f);
    EXPECT_EQ(compressor_simple_gui::meterValue(0.0f, true), 0.0f);
    EXPECT_EQ(compressor_simple_gui::meterValue(-12.0f, false), 0.0f);
    EXPECT_EQ(compressor_simple_gui::meterValue(-40.0f, false), 0.0f);

    KWX_NEED_GUI();
    kvngui::Rack rack(8, kvnpanels::kEmptyProgram);
    // The module is a local object outside the engine's chain. The panel gets its address, so the
    // panel has to go before the module does.
    ReducingCompressor module(rack.engine.get());
    module.prepare();
    ASSERT_TRUE(module.isEnabled());
    wxPoint at(0, 0);
    auto* panel = new compressor_simple_gui(rack.gui, &module, rack.engine->getNativeAccess(), at);
    // Created: the first tick is 50 ms away, a one-shot.
    ASSERT_NE(panel->getTimer(), nullptr);
    EXPECT_TRUE(panel->getTimer()->IsRunning());
    EXPECT_TRUE(panel->getTimer()->IsOneShot());
    EXPECT_EQ(panel->getTimer()->GetInterval(), 50);
    // Not set up: a tick only arms the next, 100 ms away.
    tick(panel);
    EXPECT_EQ(panel->getMeter(), nullptr);
    EXPECT_TRUE(panel->getTimer()->IsRunning());
    EXPECT_EQ(panel->getTimer()->GetInterval(), 100);
    // Only this call makes the meter; until then getMeter() is null and a tick has nothing to
    // show.
    ASSERT_EQ(panel->setUpPanel(), 1);
    ASSERT_NE(panel->getMeter(), nullptr);
    struct Case
    {
        float reduction;
        bool enabled;
        float shown;
    };
    // -6 gives 6 / 24 = 0.25, and -30 would give 1.25 and is held at 1. The reduction of -12 comes
    // twice, to show that the bypass alone brings the meter to 0.
    for (const Case c : {Case{-12.0f, true, 0.5f}, Case{-6.0f, true, 0.25f}, Case{-30.0f, true, 1.0f},
                         Case{-12.0f, false, 0.0f}, Case{0.0f, true, 0.0f}}) {
        module.reductionDb = c.reduction;
        module.paramToCore(114, c.enabled);
        tick(panel);
        EXPECT_EQ(panel->getMeter()->getValue(), c.shown) << c.reduction << (c.enabled ? "" : " bypassed");
        // The timer is a one-shot, so it runs now only because the tick's handler started it
        // again. A handler that left without doing so would freeze the meter.
        EXPECT_TRUE(panel->getTimer()->IsRunning());
        EXPECT_EQ(panel->getTimer()->GetInterval(), 100);
    }
    // Deleted while the module still exists, and before the armed timer could fire on a module
    // that is gone.
    delete panel;
}

// ---- the phaser's wave pair -----------------------------------------------------------------

TEST(PhaserPanel, SineAndRampAreOneRadioPairAndAPresetShowsItsWave)
{
    KWX_NEED_GUI();
    PanelRig rig("fx_03");
    ASSERT_NE(rig.panel, nullptr);
    // Gives parameter 185 a host index; the index, not the parameter's number, stands in the
    // recorded events.
    rig.automate(kPhaser);
    auto* sine = rig.find<kwxPushButton>("IDS_SINE");
    auto* ramp = rig.find<kwxPushButton>("IDS_RAMP");
    ASSERT_NE(sine, nullptr);
    ASSERT_NE(ramp, nullptr);
    EXPECT_TRUE(sine->isSticky());
    // A group number above 0 that both buttons share is what makes one release the other.
    EXPECT_GT(sine->getGroup(), 0);
    EXPECT_EQ(sine->getGroup(), ramp->getGroup());
    // Puts the module on the sine whatever its preset holds, so the first click lands on a button
    // that is already down.
    rig.core->paramToCore(185, true);
    rig.panel->reflectPresetOnGUI(true);
    ASSERT_TRUE(sine->isButtonPressed());
    // A click on the pressed sine keeps it and sends true again, reported.
    rig.rack.wrapper.events.clear();
    kvnpanels::click(sine);
    EXPECT_TRUE(sine->isButtonPressed());
    EXPECT_FALSE(ramp->isButtonPressed());
    EXPECT_TRUE(rig.paramB(185));
    // A bool report is recorded as "bool", the host index and then 1 or 0.
    const std::string index = std::to_string(rig.hostIndex(185));
    EXPECT_NE(std::find(rig.rack.wrapper.events.begin(), rig.rack.wrapper.events.end(), "bool " + index + " 1"),
              rig.rack.wrapper.events.end());
    // Ramp presses ramp, releases sine, sends false.
    rig.rack.wrapper.events.clear();
    kvnpanels::click(ramp);
    EXPECT_TRUE(ramp->isButtonPressed());
    EXPECT_FALSE(sine->isButtonPressed());
    EXPECT_FALSE(rig.paramB(185));
    EXPECT_NE(std::find(rig.rack.wrapper.events.begin(), rig.rack.wrapper.events.end(), "bool " + index + " 0"),
              rig.rack.wrapper.events.end());
    // A preset with true, then one with false: shown, nothing sent.
    rig.core->paramToCore(185, true);
    rig.panel->reflectPresetOnGUI(true);
    EXPECT_TRUE(sine->isButtonPressed());
    EXPECT_FALSE(ramp->isButtonPressed());
    rig.core->paramToCore(185, false);
    // Cleared after the write to the module and before the reflection, so that what is left at the
    // end can only come from showing the value.
    rig.rack.wrapper.events.clear();
    const std::vector<char> before = rig.preset();
    rig.panel->reflectPresetOnGUI(true);
    // Lets queued work run first; without it a late report would come after the check and go
    // unseen.
    kvnpanels::settle();
    EXPECT_TRUE(ramp->isButtonPressed());
    EXPECT_FALSE(sine->isButtonPressed());
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
    EXPECT_EQ(rig.preset(), before);
}

// ---- the overdrive's switch -------------------------------------------------------------------

TEST(OverdrivePanel, TheGermaniumSwitchSendsItsNewStateUnreported)
{
    KWX_NEED_GUI();
    PanelRig rig("ped_overdrive");
    ASSERT_NE(rig.panel, nullptr);
    // With a host index given to 60 as well, an empty record shows that the panel does not report
    // the switch, not that the host lacks an index for it.
    rig.automate(kOverdrive);
    auto* germanium = rig.find<kwxPushButton>("IDS_GERMANIUM");
    ASSERT_NE(germanium, nullptr);
    // Two clicks, starting from a released button: the first sends true, the second false.
    for (bool expected : {true, false}) {
        rig.rack.wrapper.events.clear();
        kvnpanels::click(germanium);
        EXPECT_EQ(germanium->isButtonPressed(), expected);
        EXPECT_EQ(rig.paramB(60), expected);
        EXPECT_TRUE(rig.rack.wrapper.events.empty());
    }
}

// ---- the Zephron's channels ---------------------------------------------------------------------

namespace {

// Reads the three channel flags and gives the knob's position: 0 for Clean on 182, 1 for Crunch on
// 181, 2 for Ultra on 180. With no flag set the answer is -1, which fails a comparison with any
// position.
int channelOf(PanelRig& rig)
{
    return rig.paramB(182) ? 0 : rig.paramB(181) ? 1 : rig.paramB(180) ? 2 : -1;
}

} // namespace

// Goes through the channel change from each side: the knob's event, the select button, the
// module's own state shown by reflect, and a real drag. After each, the panel has to show the
// values of the channel that is now selected.
TEST(ZephronPanel, TheChannelKnobSelectsRelabelsAndReadsTheChannelBack)
{
    KWX_NEED_GUI();
    PanelRig rig("amp_tarvexZephron");
    ASSERT_NE(rig.panel, nullptr);
    rig.automate(kZephron);
    for (int id : {180, 181, 182})
        rig.rack.engine->getParamKindTable().makeAutomatable(id);
    auto* channel = rig.find<kwxControl>("IDS_CHANNEL");
    auto* first = rig.find<kwxFilmStripControl>("IDS_FIRST_GAIN");
    auto* second = rig.find<kwxFilmStripControl>("IDS_SECOND_GAIN");
    auto* master = rig.find<kwxControl>("IDS_MASTER");
    auto* output = rig.find<kwxControl>("IDS_OUTPUT_ADJUST");
    ASSERT_TRUE(channel && first && second && master && output);
    // Locked over 0 to 2, the knob has three positions, one for each channel.
    EXPECT_TRUE(channel->isIntegerLocked());
    EXPECT_EQ(channel->getMin(), 0.0f);
    EXPECT_EQ(channel->getMax(), 2.0f);

    // Ultra first, with values of its own, then the knob to position 1.
    rig.core->paramToCore(180, true);
    rig.core->paramToCore(106, 8.5f);
    // A gain or tone value goes to the channel selected at that moment. So 8.5 belongs to Ultra,
    // and 3.25, 6.5 and 2 belong to Crunch; selecting afterwards would store them in the wrong
    // channel.
    rig.core->paramToCore(181, true);
    rig.core->paramToCore(106, 3.25f);
    rig.core->paramToCore(107, 6.5f);
    rig.core->paramToCore(244, 2.0f);
    // Back to Ultra, so that the knob's move to Crunch below is a real change and the numbers on
    // show must change with it.
    rig.core->paramToCore(180, true);
    rig.panel->reflectPresetOnGUI(true);
    ASSERT_EQ(channelOf(rig), 2);
    rig.rack.wrapper.events.clear();
    // 1.5 is the middle of position 1.
    channel->setValue(1.5f);
    kvnpanels::fireKnob(rig.panel, channel);
    EXPECT_EQ(channelOf(rig), 1);
    EXPECT_TRUE(rig.hostHeard(181));
    EXPECT_FALSE(rig.hostHeard(180)); // the cleared channels are not reported
    EXPECT_FALSE(rig.hostHeard(182));
    // The test did not reflect after the event: the channel handler itself reads the new channel's
    // values back into the knobs.
    EXPECT_EQ(first->getStoredValue(), 3.25f);
    EXPECT_EQ(second->getStoredValue(), 6.5f);
    EXPECT_EQ(rig.find<kwxControl>("IDS_BASS")->getStoredValue(), 2.0f);
    EXPECT_EQ(first->getLabelText(), "GAIN");
    EXPECT_EQ(second->getLabelText(), "VOLUME");
    EXPECT_TRUE(second->IsThisEnabled());

    // Clean: relabelled, the second gain disabled (showing the first), the
    // shared master and output unchanged.
    const float masterBefore = master->getStoredValue(), outputBefore = output->getStoredValue();
    kvnpanels::click(rig.find<kwxPushButton>("IDC_SELECT_CLEAN"));
    EXPECT_EQ(channelOf(rig), 0);
    EXPECT_EQ(first->getLabelText(), "VOLUME");
    EXPECT_EQ(second->getLabelText(), "");
    EXPECT_FALSE(second->IsThisEnabled());
    EXPECT_EQ(second->getStoredValue(), first->getStoredValue());
    EXPECT_EQ(master->getStoredValue(), masterBefore);
    EXPECT_EQ(output->getStoredValue(), outputBefore);
    // The select button also moves the knob, to 0 + 0.5 for position 0.
    EXPECT_EQ(channel->getStoredValue(), 0.5f);
    // Switched off and on: the second gain stays disabled on Clean.
    rig.core->paramToCore(114, false);
    // Writing 114 to the module leaves the controls as they are; the panel has to be told to bring
    // them into line.
    rig.panel->OnEnableDisableControls();
    EXPECT_FALSE(first->IsThisEnabled());
    EXPECT_FALSE(rig.find<kwxPushButton>("IDC_SELECT_ULTRA")->IsThisEnabled());
    rig.core->paramToCore(114, true);
    rig.panel->OnEnableDisableControls();
    EXPECT_TRUE(first->IsThisEnabled());
    EXPECT_FALSE(second->IsThisEnabled());

    // Reflect places the knob inside its position: 0.5, 1.5, 2.5 locked,
    // 0.00001, 1.00001, 2.00001 unlocked.

    for (bool locked : {true, false}) {
        // The knob is placed differently with and without the lock, and both places have to read
        // back as the same channel.
        channel->setIntegerLocked(locked);
        for (int position : {0, 1, 2}) {
            rig.core->paramToCore(amp_tarvexZephron_gui::channelParam(position), true);
            rig.panel->reflectPresetOnGUI(true);
            // The control then holds it in its range: 2.00001 of 0 ... 2 is 2.
            const float placed = static_cast<float>(position) + (locked ? 0.5f : 0.00001f);
            const float expected = locked ? placed : std::min(placed, channel->getMax());
            EXPECT_EQ(channel->getStoredValue(), expected) << position << (locked ? " locked" : "");
            // Each place lies at or above its whole number, so rounding down gives the position
            // again: 1.5 and 1.00001 both lead to 1.
            EXPECT_EQ(static_cast<int>(std::floor(channel->getValue())), position);
        }
    }
    // The drag below relies on the lock: its result is read as a whole position.
    channel->setIntegerLocked(true);

    // A real drag of the channel knob sends the channel it lands on.
    rig.core->paramToCore(182, true);
    rig.panel->reflectPresetOnGUI(true);
    rig.rack.wrapper.events.clear();
    kvnpanels::dragKnob(channel, 40);
    // How far 40 pixels turn the knob depends on its travel, so the test asks only that it left
    // position 0 and that module and host agree on where it landed.
    const int landed = static_cast<int>(channel->getValue());
    EXPECT_GT(landed, 0);
    EXPECT_EQ(channelOf(rig), landed);
    EXPECT_TRUE(rig.hostHeard(amp_tarvexZephron_gui::channelParam(landed)));
}

// ---- the Glowcrest family -------------------------------------------------------------------------

TEST(GlowcrestPanel, ReleasingTheChannelButtonSelectsCleanUnreportedAndFlipsTheEnables)
{
    KWX_NEED_GUI();
    for (const char* module : {"amp_tarvexGlowcrest", "pre_tarvexGlowcrest"}) {
        SCOPED_TRACE(module);
        PanelRig rig(module);
        ASSERT_NE(rig.panel, nullptr);
        // Only the full amplifier has rows for resonance and presence.
        const std::vector<Row> rows = glowcrestRows(std::string(module) == "amp_tarvexGlowcrest");
        rig.automate(rows);
        // The lower of two places for the column of small buttons; the skin test checks that no
        // control lies under it.
        EXPECT_EQ(rig.panel->getPreferredButtonPosition(), wxPoint(674, 58));
        auto* channel = rig.find<kwxPushButton>("IDS_CHANNEL");
        auto* bright = rig.find<kwxPushButton>("IDS_BRIGHT");
        auto* volumeBoost = rig.find<kwxPushButton>("IDS_VOLUME_BOOST");
        auto* gainBoost = rig.find<kwxPushButton>("IDS_GAIN_BOOST");
        auto* second = rig.find<kwxControl>("IDS_SECOND_GAIN");
        auto* first = rig.find<kwxControl>("IDS_FIRST_GAIN");
        ASSERT_TRUE(channel && bright && volumeBoost && gainBoost && second && first);
        for (kwxPushButton* b : {channel, bright, volumeBoost, gainBoost})
            EXPECT_TRUE(b->isSticky());
        // Distinct values per channel.
        rig.core->paramToCore(4, true);
        // Parameter 4 is true here, so this and the next write go to Clean.
        rig.core->paramToCore(106, 1.5f);
        rig.core->paramToCore(244, 7.25f);
        // False selects Lead. The next two writes belong to it, and Lead stays selected for the
        // reflection.
        rig.core->paramToCore(4, false);
        rig.core->paramToCore(106, 6.75f);
        rig.core->paramToCore(244, 3.5f);
        rig.panel->reflectPresetOnGUI(true);
        // Lead: the button down, bright off, second gain and boosts on.
        EXPECT_TRUE(channel->isButtonPressed());
        EXPECT_FALSE(bright->IsThisEnabled());
        EXPECT_TRUE(second->IsThisEnabled());
        EXPECT_TRUE(volumeBoost->IsThisEnabled());
        EXPECT_TRUE(gainBoost->IsThisEnabled());
        EXPECT_EQ(first->getStoredValue(), 6.75f);
        // Reverb belongs to both channels, so its value must come through the channel change
        // unaltered.
        const float reverb = rig.find<kwxControl>("IDS_REVERB")->getStoredValue();
        rig.rack.wrapper.events.clear();
        // Releases the latched button. Its parameter is the reverse of its state, so the module
        // gets true, which is Clean.
        kvnpanels::click(channel);
        EXPECT_FALSE(channel->isButtonPressed());
        EXPECT_TRUE(rig.paramB(4));
        // Parameter 4 has a host index from automate(), so the empty record means the panel kept
        // the change from the host.
        EXPECT_TRUE(rig.rack.wrapper.events.empty());
        EXPECT_TRUE(bright->IsThisEnabled());
        EXPECT_FALSE(second->IsThisEnabled());
        EXPECT_FALSE(volumeBoost->IsThisEnabled());
        EXPECT_FALSE(gainBoost->IsThisEnabled());
        // The click alone brought back 1.5 for Clean in place of Lead's 6.75.
        EXPECT_EQ(first->getStoredValue(), 1.5f);
        EXPECT_EQ(rig.find<kwxControl>("IDS_BASS")->getStoredValue(), 7.25f);
        EXPECT_EQ(rig.find<kwxControl>("IDS_REVERB")->getStoredValue(), reverb);
        // Off and on again: bright stays off on Lead, the boosts off on Clean.
        rig.core->paramToCore(114, false);
        rig.panel->OnEnableDisableControls();
        // The casts give the braced list a single element type, which it needs to be looped over.
        for (wxWindow* w : {static_cast<wxWindow*>(channel), static_cast<wxWindow*>(first),
                            static_cast<wxWindow*>(bright)})
            EXPECT_FALSE(w->IsThisEnabled());
        rig.core->paramToCore(114, true);
        rig.panel->OnEnableDisableControls();
        // Enabling the module again must not simply enable everything: Clean is selected, so
        // bright comes back and the gain boost does not.
        EXPECT_TRUE(bright->IsThisEnabled());
        EXPECT_FALSE(gainBoost->IsThisEnabled());
        EXPECT_TRUE(channel->IsThisEnabled());
    }
}

// Compares three rigs side by side: the preamplifier for the knobs it lacks, and two power stages
// for the place of their small buttons.
TEST(GlowcrestPanel, ThePreampHasNoResonanceOrPresenceAndThePowerStagesKeepTheColumnLow)
{
    KWX_NEED_GUI();
    PanelRig pre("pre_tarvexGlowcrest");
    ASSERT_NE(pre.panel, nullptr);
    EXPECT_EQ(pre.find("IDS_RESONANCE"), nullptr);
    EXPECT_EQ(pre.find("IDS_PRESENCE"), nullptr);
    EXPECT_NE(pre.find("IDS_REVERB"), nullptr);
    PanelRig power("power_tarvexGlowcrest");
    ASSERT_NE(power.panel, nullptr);
    EXPECT_EQ(power.panel->getPreferredButtonPosition(), wxPoint(674, 58));
    PanelRig plain("power_01");
    ASSERT_NE(plain.panel, nullptr);
    // The plain power stage uses the upper place, at y 5.
    EXPECT_EQ(plain.panel->getPreferredButtonPosition(), wxPoint(674, 5));
    // The plain power amplifier's knobs follow the module through the base.
    plain.core->paramToCore(114, false);
    plain.panel->OnEnableDisableControls();
    EXPECT_FALSE(plain.find("IDS_DRIVE")->IsThisEnabled());
    plain.core->paramToCore(114, true);
    plain.panel->OnEnableDisableControls();
    EXPECT_TRUE(plain.find("IDS_DRIVE")->IsThisEnabled());
}

// ---- the echo: tempo tip, tap tempo, two taps ---------------------------------------------------

namespace {

// The time in milliseconds that fakeClock returns. It stands outside the test because the clock
// function takes no argument through which a test could pass it.
std::int64_t g_now = 0;
// Time stands still until a test moves g_now, so the time that a pointer gesture takes does not
// count towards the gap between two taps.
std::int64_t fakeClock()
{
    return g_now;
}

std::string tipOf(kwxControl* knob)
{
    return knob->getToolTipFormat().utf8_string();
}

// Builds the whole expected tip, second line included, in UTF-8. The numbers come as text, so a
// test also fixes how they are rounded.
std::string tip(const char* ms, const char* bpm)
{
    return std::string("Delay: ") + ms + " ms (" + bpm + " BPM)\n(Press and hold SHIFT for greater precision.)";
}

} // namespace

TEST(DelayPanel, TheDelayKnobsTipShowsMillisecondsAndTempo)
{
    KWX_NEED_GUI();
    PanelRig rig("delay2");
    ASSERT_NE(rig.panel, nullptr);
    auto* delayKnob = rig.find<kwxControl>("IDS_DELAY");
    ASSERT_NE(delayKnob, nullptr);
    EXPECT_GT(delayKnob->getMin(), 0.0f); // the tip divides by it
    // The tempo is 60000 divided by the milliseconds: 500 gives 120 and 375 gives 160; 333 gives
    // 180.18, shown as 180.
    const struct
    {
        float ms;
        const char* shownMs;
        const char* bpm;
    } cases[] = {{500, "500", "120"}, {375, "375", "160"}, {333, "333", "180"}};
    for (const auto& c : cases) {
        delayKnob->setValue(c.ms);
        // The tip is renewed by the handler, so the event has to follow setValue.
        kvnpanels::fireKnob(rig.panel, delayKnob);
        EXPECT_EQ(rig.paramF(190), c.ms);
        EXPECT_EQ(tipOf(delayKnob), tip(c.shownMs, c.bpm));
        delayKnob->removeTip(false);
    }
    // Shown with the module's state, the tip is renewed too.
    rig.core->paramToCore(190, 250.0f);
    rig.panel->reflectPresetOnGUI(true);
    EXPECT_EQ(tipOf(delayKnob), tip("250", "240"));
    // A time of 0 or below has no tempo.
    EXPECT_EQ(delay_gui::tempoTip(0.0f).utf8_string(), tip("0", "\u2013"));
    // Zero and negative times must not reach the division; the tempo is replaced by a dash while
    // the time is still shown.
    EXPECT_EQ(delay_gui::tempoTip(-5.0f).utf8_string(), tip("-5", "\u2013"));
}

// Taps with the real button under a clock the test controls. The module works out the new time,
// and the panel shows it after the click without a reflection from the test.
TEST(DelayPanel, TapsFourHundredMillisecondsApartHalveTheWayToTheInterval)
{
    KWX_NEED_GUI();
    PanelRig rig("delay2");
    ASSERT_NE(rig.panel, nullptr);
    // The clock is set on the concrete module, which the rig knows only by its base class. A null
    // result here would mean another precision or another module.
    auto* module = dynamic_cast<delay<float, 0>*>(rig.core);
    ASSERT_NE(module, nullptr);
    module->setTapClock(&fakeClock);
    auto* delayKnob = rig.find<kwxControl>("IDS_DELAY");
    auto* tap = rig.find<kwxPushButton>("IDS_TAP");
    ASSERT_TRUE(delayKnob && tap);
    // Not latching, so it comes up by itself after each click; the loop checks that every time.
    EXPECT_FALSE(tap->isSticky());
    rig.core->paramToCore(190, 500.0f);
    rig.panel->reflectPresetOnGUI(true);
    g_now = 100000;
    // The first tap has no tap before it and keeps 500. Then each gap of 400 moves the time
    // halfway: (500 + 400) / 2 = 450, (450 + 400) / 2 = 425. Gaps of 1000 and more are pauses and
    // leave 425 alone.
    const struct
    {
        std::int64_t gap;
        float ms;
    } taps[] = {{0, 500.0f}, {400, 450.0f}, {400, 425.0f}, {1000, 425.0f}, {1500, 425.0f}};
    for (const auto& t : taps) {
        // The clock moves before the click, so the tap sees exactly this gap.
        g_now += t.gap;
        rig.rack.wrapper.events.clear();
        kvnpanels::click(tap);
        EXPECT_EQ(rig.paramF(190), t.ms) << "after " << t.gap;
        EXPECT_EQ(delayKnob->getValue(), t.ms);
        EXPECT_FALSE(tap->isButtonPressed());
        EXPECT_TRUE(rig.rack.wrapper.events.empty()); // neither the tap nor the time is reported
    }
    // 60000 / 425 is 141.18.
    EXPECT_EQ(tipOf(delayKnob), tip("425", "141"));
    // A learned tap off the GUI thread only posts: the panel shows it later.
    g_now += 400;
    // The tap after the long pause changed no time but still counts as the start of a new pair, so
    // 400 ms later gives (425 + 400) / 2 = 412.5. The join makes sure the module has its value
    // before the test reads it.
    std::thread([&] { rig.core->paramToCore(197, true); }).join();
    EXPECT_EQ(rig.paramF(190), (425.0f + 400.0f) / 2.0f);
    // The GUI thread has not yet run its posted work, so the knob still shows the old time; the
    // pump below delivers it.
    EXPECT_EQ(delayKnob->getValue(), 425.0f);
    kwxguitest::pump();
    EXPECT_EQ(delayKnob->getValue(), 412.5f);
    module->setTapClock(nullptr);
}

TEST(DelayPanel, TheTwoTapPanelHasNoTapsTwoAndThreeNorTheirCaptions)
{
    KWX_NEED_GUI();
    PanelRig rig("delay2");
    ASSERT_NE(rig.panel, nullptr);
    EXPECT_EQ(rig.panel->OnGetBackgroundBitmap(), "delay2_background.jpg");
    // Looked for by identifier in the built panel: the controls must be absent, not merely hidden.
    for (const char* gone : {"IDS_TAP2", "IDS_TAP3", "ID_KWXSTATICTEXT3", "ID_KWXSTATICTEXT4"})
        EXPECT_EQ(rig.find(gone), nullptr) << gone;
    for (const char* kept : {"IDS_DELAY", "IDS_TAP_DIRECT", "IDS_TAP1", "IDS_FEEDBACK", "IDS_MIX", "IDS_DEPTH", "IDS_TAP"})
        EXPECT_NE(rig.find(kept), nullptr) << kept;
    // The skin's panel holds them, for the four-tap module.
    const wxString xrc = wxString::FromUTF8(KVN_TEST_DATA_DIR) + "/skins/KorvantiNova.xrc";
    wxFile file(xrc);
    wxString text;
    // The loop below searches this text, and an empty one would only give misleading failures.
    ASSERT_TRUE(file.ReadAll(&text));
    for (const char* name : {"IDS_TAP2", "IDS_TAP3", "ID_KWXSTATICTEXT3", "ID_KWXSTATICTEXT4"})
        EXPECT_NE(text.Find(wxString("name=\"") + name + "\""), wxNOT_FOUND) << name;
}

// ---- the wah's type and filter sets ---------------------------------------------------------------

TEST(WahPanel, ATypeButtonSendsItsTypeUnreportedAndShowsThatTypesAmount)
{
    KWX_NEED_GUI();
    PanelRig rig("wah");
    ASSERT_NE(rig.panel, nullptr);
    rig.automate(kWah);
    // One amount per type.
    const float amounts[] = {4.0f, 1.0f, 2.5f, 7.0f};
    // The module keeps an amount for each type and stores a written one under the type selected
    // just before, so the two writes must stay in this order.
    for (int type = 0; type < 4; ++type) {
        rig.core->paramToCore(185, type);
        rig.core->paramToCore(242, amounts[type]);
    }
    rig.core->paramToCore(185, 0);
    rig.panel->reflectPresetOnGUI(true);
    auto* amount = rig.find<kwxControl>("IDS_AMOUNT");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->getStoredValue(), 4.0f);
    const char* types[] = {"IDS_TYPE_BPM", "IDS_TYPE_MIDI", "IDS_TYPE_SMART", "IDS_TYPE_AUTO"};
    // Starts away from type 0, which is selected now, so that each click really changes the type
    // and the amount: 2.5, 1, 7 and 4 in turn.
    for (int type : {2, 1, 3, 0}) {
        rig.rack.wrapper.events.clear();
        kvnpanels::click(rig.find<kwxPushButton>(types[type]));
        EXPECT_EQ(rig.paramI(185), type);
        EXPECT_EQ(amount->getStoredValue(), amounts[type]) << types[type];
        // 185 has a host index through the table, so silence here is the panel's doing.
        EXPECT_TRUE(rig.rack.wrapper.events.empty()) << types[type];
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(rig.find<kwxPushButton>(types[other])->isButtonPressed(), other == type);
    }
    // The filter set: reported, one button down.
    const char* filters[] = {"IDS_LP", "IDS_BP", "IDS_HP"};
    const std::string index = std::to_string(rig.hostIndex(14));
    // As with the types, the order starts away from the first button.
    for (int kind : {1, 2, 0}) {
        rig.rack.wrapper.events.clear();
        kvnpanels::click(rig.find<kwxPushButton>(filters[kind]));
        EXPECT_EQ(rig.paramI(14), kind);
        ASSERT_FALSE(rig.rack.wrapper.events.empty());
        // Searching backwards from position 0 tests whether the event starts with this text. The
        // space after the kind ends the number, so that 1 is not found in 10 or 12.
        EXPECT_EQ(rig.rack.wrapper.events.front().rfind("int " + index + " " + std::to_string(kind) + " ", 0), 0u)
            << rig.rack.wrapper.events.front();
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(rig.find<kwxPushButton>(filters[other])->isButtonPressed(), other == kind);
    }
    // Values outside the sets leave every button of the set released.
    rig.core->paramToCore(14, 7);
    // 7 is outside 0 to 2.
    rig.panel->reflectPresetOnGUI(true);
    for (const char* f : filters)
        EXPECT_FALSE(rig.find<kwxPushButton>(f)->isButtonPressed()) << f;
}

// Compares one pixel of the label's picture with the panel's background at the same place. The
// label has to take over the plate's colour there, since it is drawn as a picture of its own.
TEST(ZephronPanel, TheGainStripsDrawTheirLabelsOnThePlate)
{
    KWX_NEED_GUI();
    PanelRig rig("amp_tarvexZephron");
    ASSERT_NE(rig.panel, nullptr);
    auto* first = rig.find<kwxFilmStripControl>("IDS_FIRST_GAIN");
    ASSERT_NE(first, nullptr);
    // The face is composed first, so that the label's picture exists and is up to date when it is
    // read.
    ASSERT_TRUE(first->composeNow());
    ASSERT_TRUE(first->labelBitmap());
    // The label's corner is the plate under it, not black.
    const kwxBitmap* back = rig.panel->getShownPicture();
    ASSERT_NE(back, nullptr);
    // The label sits at the lower edge of the control, so its top row lies this far down.
    const int y = first->GetSize().y - first->labelBitmap()->GetHeight();
    // One pixel in from the corner, a place the letters do not reach.
    const unsigned char* label = first->labelBitmap()->at(1, 1);
    const unsigned char* plate =
        const_cast<kwxBitmap*>(back)->at(first->GetPosition().x + 1, first->GetPosition().y + y + 1);
    // Bytes 1 to 3 are the ones inkAt weighs as colour; a difference of 2 is allowed for each.
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(label[k], plate[k], 2) << k;
}

namespace {

// Dark print on the light plate: the scales, the knobs' rims and the captions.
bool inkAt(const kwxBitmap& b, int x, int y)
{
    // A brightness from 0 to 255, weighing the three colour bytes by 3, 6 and 1 tenths. An even
    // grey of 69 counts as print, one of 70 does not.
    const unsigned char* p = b.at(x, y);
    return (3 * p[1] + 6 * p[2] + p[3]) / 10 < 70;
}

// The last row of a face with print on it, or -1.
int lowestInkRow(const kwxBitmap& face)
{
    // Searches upwards from the bottom, so the first row with print is the answer and the rest
    // need not be read.
    for (int y = face.GetHeight() - 1; y >= 0; --y)
        for (int x = 0; x < face.GetWidth(); ++x)
            if (inkAt(face, x, y))
                return y;
    return -1;
}

// The clear rows between a strip's knob and scale and its caption, measured
// on the face with and without the caption; -1 without a caption.
int stripCaptionGap(kwxFilmStripControl* strip)
{
    // Composes the strip without its text, then with it; the first row where the print differs is
    // the caption's top. The rows strictly between are the gap: with the scale ending in row 60
    // and the caption starting in row 69 it is 69 - 60 - 1 = 8.
    const wxString text = strip->getLabelText();
    strip->setLabelText("");
    if (!strip->composeNow())
        return -1;
    // A copy is needed because the second composing draws on the same canvas.
    const std::unique_ptr<kwxBitmap> bare = kwxBitmap::newCopy(strip->getCanvas());
    // The text goes back before the check for an empty caption, so a strip without one also leaves
    // with the text it came with.
    strip->setLabelText(text);
    if (text.empty() || !strip->composeNow())
        return -1;
    const kwxBitmap& labelled = *strip->getCanvas();
    // Print is compared, not raw pixels, so faint blending around the letters does not count as
    // the caption's top.
    for (int y = 0; y < labelled.GetHeight(); ++y)
        for (int x = 0; x < labelled.GetWidth(); ++x)
            if (inkAt(labelled, x, y) != inkAt(*bare, x, y))
                return y - lowestInkRow(*bare) - 1;
    return -1;
}

} // namespace

// Takes the gap printed on the plate under the master knob as the measure, then holds the strips'
// changing captions to it. A new plate picture therefore moves the expected value along with it.
TEST(ZephronPanel, TheGainCaptionsKeepThePlatesGapBelowTheirScales)
{
    KWX_NEED_GUI();
    PanelRig rig("amp_tarvexZephron");
    ASSERT_NE(rig.panel, nullptr);
    // The plate's caption under the master knob: its gap to the knob's lowest print.
    auto* master = rig.find<kwxControl>("IDS_MASTER");
    const kwxBitmap* plate = rig.panel->getShownPicture();
    ASSERT_TRUE(master != nullptr && plate != nullptr);
    ASSERT_TRUE(master->composeNow());
    const wxRect m = master->GetRect();
    // The ink row counts from the knob's own top edge; adding m.y turns it into a row of the
    // plate, where the caption is looked for.
    const int knobBottom = m.y + lowestInkRow(*master->getCanvas());
    int captionTop = -1;
    // Starts right under the knob and looks only at the columns it covers, so a neighbour's
    // caption is not taken for its own. The condition on captionTop ends the outer loop once the
    // inner one has found print.
    for (int y = m.GetBottom() + 1; y < plate->GetHeight() && captionTop < 0; ++y)
        for (int x = m.x; x <= m.GetRight(); ++x)
            if (inkAt(*plate, x, y)) {
                captionTop = y;
                break;
            }
    ASSERT_GT(captionTop, knobBottom);
    // Rows 100 and 109, for example, leave 109 - 100 - 1 = 8 clear rows between them.
    const int plateGap = captionTop - knobBottom - 1;
    EXPECT_GE(plateGap, 8);

    // The strips' captions change with the channel and keep that gap on every one.
    auto* first = rig.find<kwxFilmStripControl>("IDS_FIRST_GAIN");
    auto* second = rig.find<kwxFilmStripControl>("IDS_SECOND_GAIN");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Crunch, then Clean: the captions differ between the two, and so may the height of their
    // letters.
    for (const int channel : {181, 182}) {
        rig.core->paramToCore(channel, true);
        rig.panel->reflectPresetOnGUI(true);
        for (kwxFilmStripControl* strip : {first, second}) {
            // On Clean the second gain has no caption and so no gap to measure.
            if (strip->getLabelText().empty())
                continue;
            const int gap = stripCaptionGap(strip);
            // One row less or up to three rows more than on the plate are accepted.
            EXPECT_GE(gap, plateGap - 1) << channel << " " << strip->getLabelText();
            EXPECT_LE(gap, plateGap + 3) << channel << " " << strip->getLabelText();
        }
    }
    EXPECT_EQ(first->getLabelText(), "VOLUME"); // the clean channel was the last
}

// ---- the skin's panels --------------------------------------------------------------------------

namespace {

// One control as the skin file describes it, before the GUI library makes a window of it.
struct XrcControl
{
    std::string cls, name;
    wxRect rect;
    // The text of every child element under its tag, position and size included. An element that
    // occurs twice keeps its last text.
    std::map<std::string, std::string> params;
};

// Loads the skin file on each call and collects the direct child objects of the panel with this
// name; objects nested deeper are not visited. If the file cannot be loaded or has no such panel,
// the list is empty and *size is left as it was. The size pointer must be valid.
std::vector<XrcControl> xrcPanel(const char* panelName, wxSize* size)
{
    std::vector<XrcControl> out;
    wxXmlDocument doc;
    if (!doc.Load(wxString::FromUTF8(KVN_TEST_DATA_DIR) + "/skins/KorvantiNova.xrc"))
        return out;
    for (wxXmlNode* p = doc.GetRoot()->GetChildren(); p != nullptr; p = p->GetNext()) {
        if (p->GetType() != wxXML_ELEMENT_NODE || p->GetAttribute("name") != panelName)
            continue;
        for (wxXmlNode* c = p->GetChildren(); c != nullptr; c = c->GetNext()) {
            if (c->GetType() != wxXML_ELEMENT_NODE)
                continue;
            if (c->GetName() == "size") {
                // The text has the form "750,128": the part before the comma is the width, the
                // part after it the height.
                long w = 0, h = 0;
                c->GetNodeContent().BeforeFirst(',').ToLong(&w);
                c->GetNodeContent().AfterFirst(',').ToLong(&h);
                *size = wxSize(static_cast<int>(w), static_cast<int>(h));
            }
            // Other elements of the panel, its size among them, are settings and not controls.
            if (c->GetName() != "object")
                continue;
            XrcControl x;
            x.cls = c->GetAttribute("class").utf8_string();
            x.name = c->GetAttribute("name").utf8_string();
            for (wxXmlNode* q = c->GetChildren(); q != nullptr; q = q->GetNext())
                if (q->GetType() == wxXML_ELEMENT_NODE)
                    x.params[q->GetName().utf8_string()] = q->GetNodeContent().utf8_string();
            long px = 0, py = 0, w = 0, h = 0;
            // The index operator gives an empty text for a control without this element, and its
            // numbers then stay 0.
            wxString(x.params["pos"]).BeforeFirst(',').ToLong(&px);
            wxString(x.params["pos"]).AfterFirst(',').ToLong(&py);
            wxString(x.params["size"]).BeforeFirst(',').ToLong(&w);
            wxString(x.params["size"]).AfterFirst(',').ToLong(&h);
            x.rect = wxRect(static_cast<int>(px), static_cast<int>(py), static_cast<int>(w), static_cast<int>(h));
            out.push_back(x);
        }
    }
    return out;
}

// What the skin file must hold for one panel.
struct SkinCase
{
    const char* xrcPanel;
    // In rack units of 64 pixels: 3 stands for a height of 192.
    int units;
    std::vector<std::string> controls; // exactly these, in any order
    bool columnLow;                     // the small buttons at y 58
};

} // namespace

TEST(PanelSkin, EachPanelHoldsExactlyItsControlsInWholeUnits)
{
    // These are the skin's contents, not those of a running module. The delay's entry therefore
    // lists all four taps, although the two-tap module's panel drops two of them with their
    // captions.
    const std::vector<SkinCase> cases = {
        {"IDS_CHORUS_GUI", 2, {"IDS_DELAY", "IDS_MIX", "IDS_FEEDBACK", "IDS_SPEED", "IDS_DEPTH", "IDS_WIDTH",
                               "IDS_COLORING"}, false},
        {"IDS_COMPRESSOR_SIMPLE_GUI", 2, {"IDS_COMPRESSION", "IDS_THRESHOLD", "IDS_ATTACK_MS", "IDS_VOLUME",
                                          "IDS_PROGRESS_COMPRESSION"}, false},
        {"IDS_FX_03_GUI", 2, {"IDS_FROM_FREQ", "IDS_TO_FREQ", "IDS_RATE", "IDS_FEEDBACK", "IDS_DEPTH",
                              "IDS_COLORING_AMOUNT", "IDS_STEREO", "IDS_SINE", "IDS_RAMP"}, false},
        {"IDS_PED_OVERDRIVE_GUI", 2, {"IDS_DRIVE", "IDS_TONE", "IDS_VOLUME", "IDS_GERMANIUM", "IDS_BASS", "IDS_MID",
                                      "IDS_MIX"}, false},
        {"IDS_DELAY_GUI", 2, {"IDS_DELAY", "IDS_TAP_DIRECT", "IDS_TAP1", "IDS_TAP2", "IDS_TAP3", "IDS_FEEDBACK",
                              "IDS_MIX", "IDS_DEPTH", "IDS_TAP", "ID_KWXSTATICTEXT3", "ID_KWXSTATICTEXT4"}, false},
        {"IDS_WAH_GUI", 3, {"IDS_MIN_FREQ", "IDS_MIN_Q", "IDS_MAX_FREQ", "IDS_MAX_Q", "IDS_AMOUNT", "IDS_MIX",
                            "IDS_OVERTONES", "IDS_TYPE_BPM", "IDS_TYPE_MIDI", "IDS_TYPE_SMART", "IDS_TYPE_AUTO",
                            "IDS_LP", "IDS_BP", "IDS_HP"}, false},
        {"IDS_AMP_TARVEXZEPHRON_GUI", 3, {"IDS_OUTPUT_ADJUST", "IDS_FIRST_GAIN", "IDS_SECOND_GAIN", "IDS_MASTER",
                                          "IDS_BASS", "IDS_MID", "IDS_TREBLE", "IDS_CHANNEL", "IDC_SELECT_ULTRA",
                                          "IDC_SELECT_CRUNCH", "IDC_SELECT_CLEAN"}, true},
        {"IDS_AMP_TARVEXGLOWCREST_GUI", 3, {"IDS_OUTPUT_ADJUST", "IDS_FIRST_GAIN", "IDS_SECOND_GAIN", "IDS_BASS",
                                            "IDS_MID", "IDS_TREBLE", "IDS_REVERB", "IDS_RESONANCE", "IDS_PRESENCE",
                                            "IDS_CHANNEL", "IDS_BRIGHT", "IDS_VOLUME_BOOST", "IDS_GAIN_BOOST"}, true},
        {"IDS_PRE_TARVEXGLOWCREST_GUI", 3, {"IDS_OUTPUT_ADJUST", "IDS_FIRST_GAIN", "IDS_SECOND_GAIN", "IDS_BASS",
                                            "IDS_MID", "IDS_TREBLE", "IDS_REVERB", "IDS_CHANNEL", "IDS_BRIGHT",
                                            "IDS_VOLUME_BOOST", "IDS_GAIN_BOOST"}, true},
        {"IDS_POWER_TARVEXGLOWCREST_GUI", 2, {"IDS_OUTPUT_ADJUST", "IDS_RESONANCE", "IDS_PRESENCE"}, true},
        {"IDS_POWER_01_GUI", 2, {"IDS_DRIVE", "IDS_OUTPUT_ADJUST"}, false},
    };
    // Where the small buttons go: two columns of three 18-pixel places.
    const wxRect lowColumn(674, 58, 36, 54), highColumn(674, 5, 36, 54);
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.xrcPanel);
        wxSize size;
        const std::vector<XrcControl> controls = xrcPanel(c.xrcPanel, &size);
        // A panel missing from the file leaves size at 0 by 0 and fails here.
        EXPECT_EQ(size, wxSize(750, 64 * c.units));
        std::vector<std::string> names;
        for (const XrcControl& x : controls)
            names.push_back(x.name);
        std::vector<std::string> expected = c.controls;
        // Sorting both lists makes the order in the file irrelevant, while a missing, extra or
        // doubled control still shows as a difference.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        for (const XrcControl& x : controls) {
            // The whole rectangle has to lie inside the panel, not just its corner.
            EXPECT_TRUE(wxRect(wxPoint(0, 0), size).Contains(x.rect)) << x.name;
            // The small buttons are put on the panel apart from the skin, so a control in their
            // column would lie under them.
            EXPECT_FALSE(x.rect.Intersects(c.columnLow ? lowColumn : highColumn)) << x.name;
        }
    }
}

TEST(PanelSkin, StripsLocksRadioSetsAndTheDelayRange)
{
    // xrcPanel needs somewhere to write the size; this test does not look at it.
    wxSize size;
    auto find = [](const std::vector<XrcControl>& all, const std::string& name) {
        for (const XrcControl& x : all)
            if (x.name == name)
                return x;
        // A name that is not found gives an empty control. Its params.at() then throws, so the
        // test fails instead of comparing with nothing.
        return XrcControl{};
    };
    const std::vector<XrcControl> zephron = xrcPanel("IDS_AMP_TARVEXZEPHRON_GUI", &size);
    EXPECT_EQ(find(zephron, "IDS_FIRST_GAIN").cls, "kwxFilmStripControl");
    EXPECT_EQ(find(zephron, "IDS_SECOND_GAIN").cls, "kwxFilmStripControl");
    const XrcControl channel = find(zephron, "IDS_CHANNEL");
    EXPECT_EQ(channel.params.at("INTEGER_LOCKED"), "1");
    EXPECT_EQ(channel.params.at("fMin"), "0");
    EXPECT_EQ(channel.params.at("fMax"), "2");
    // Radio sets: latching, one group number per set.
    const std::vector<XrcControl> phaser = xrcPanel("IDS_FX_03_GUI", &size);
    EXPECT_EQ(find(phaser, "IDS_SINE").params.at("STICKY"), "1");
    EXPECT_EQ(find(phaser, "IDS_RAMP").params.at("STICKY"), "1");
    EXPECT_EQ(find(phaser, "IDS_SINE").params.at("Group"), find(phaser, "IDS_RAMP").params.at("Group"));
    const std::vector<XrcControl> wah = xrcPanel("IDS_WAH_GUI", &size);
    const std::string types = find(wah, "IDS_TYPE_BPM").params.at("Group");
    const std::string filters = find(wah, "IDS_LP").params.at("Group");
    // Were the numbers equal, choosing a filter would release the type button.
    EXPECT_NE(types, filters);
    for (const char* n : {"IDS_TYPE_BPM", "IDS_TYPE_MIDI", "IDS_TYPE_SMART", "IDS_TYPE_AUTO"}) {
        EXPECT_EQ(find(wah, n).params.at("Group"), types) << n;
        EXPECT_EQ(find(wah, n).params.at("STICKY"), "1") << n;
    }
    for (const char* n : {"IDS_LP", "IDS_BP", "IDS_HP"}) {
        EXPECT_EQ(find(wah, n).params.at("Group"), filters) << n;
        EXPECT_EQ(find(wah, n).params.at("STICKY"), "1") << n;
    }
    // The family's four buttons latch, each on its own.
    for (const char* panel : {"IDS_AMP_TARVEXGLOWCREST_GUI", "IDS_PRE_TARVEXGLOWCREST_GUI"}) {
        const std::vector<XrcControl> all = xrcPanel(panel, &size);
        for (const char* n : {"IDS_CHANNEL", "IDS_BRIGHT", "IDS_VOLUME_BOOST", "IDS_GAIN_BOOST"}) {
            EXPECT_EQ(find(all, n).params.at("STICKY"), "1") << panel << " " << n;
            // The element must be absent: with a shared group, pressing one of the four would
            // release another.
            EXPECT_EQ(find(all, n).params.count("Group"), 0u) << panel << " " << n;
        }
    }
    // The tempo tip divides by the delay: its range stays above 0.
    const XrcControl delayKnob = find(xrcPanel("IDS_DELAY_GUI", &size), "IDS_DELAY");
    EXPECT_GT(std::stod(delayKnob.params.at("fMin")), 0.0);
    // The tap button must come up after each press, so it does not latch.
    EXPECT_EQ(find(xrcPanel("IDS_DELAY_GUI", &size), "IDS_TAP").params.at("STICKY"), "0");
}

// ---- learning: every handler sends synchronously through paramToCore --------------------------------

TEST_P(EveryControl, ItsDefaultEventSendsItsParameterAtOnce)
{
    KWX_NEED_GUI();
    const PanelCase& c = GetParam();
    PanelRig rig(c.module);
    ASSERT_NE(rig.panel, nullptr);
    for (const Row& r : c.rows) {
        SCOPED_TRACE(r.xrc);
        auto* control = rig.find<kwxControl>(r.xrc);
        ASSERT_NE(control, nullptr);
        // MIDI learn fires the control's default event and reads the last
        // identifier sent, with nothing queued in between.
        rig.panel->paramToCore(-1, 0.0f, false);
        // The identifier was just set to -1, so a handler that sends nothing leaves it there and
        // the comparison fails.
        control->OnFireDefaultEvent();
        EXPECT_EQ(rig.panel->getLastParamId(), r.param);
        // Runs queued work only after the check; before it, a handler that merely posted its value
        // would pass too.
        kvnpanels::settle();
    }
}

// A learned controller and a host's automation sweep an output level over
// its whole range in dB, cuts included: a knob that covered only the boosts
// would sit still for half the controller's travel.
TEST_P(EveryControl, AnOutputKnobCoversItsLevelsWholeRange)
{
    KWX_NEED_GUI();
    const PanelCase& c = GetParam();
    PanelRig rig(c.module);
    ASSERT_NE(rig.panel, nullptr);
    kwxParamKindTable table;
    // Describes the parameters afresh from the same function the modules' ranges come from, so the
    // knob is compared with the description and not with itself.
    kvnDescribeParameters(table);
    for (const Row& r : c.rows) {
        // A panel without an output knob has no row to check and passes.
        if (std::string(r.xrc) != "IDS_OUTPUT_ADJUST")
            continue;
        const AUTO_PARAMETER_INFO* info = table.get(r.param);
        ASSERT_NE(info, nullptr);
        // The limits compared below belong to a float parameter.
        ASSERT_EQ(table.kind(r.param), KWX_PARAM_KIND_FLOAT);
        SCOPED_TRACE(r.xrc);
        auto* knob = rig.find<kwxControl>(r.xrc);
        ASSERT_NE(knob, nullptr);
        EXPECT_FLOAT_EQ(knob->getMin(), info->fMin) << info->szName;
        EXPECT_FLOAT_EQ(knob->getMax(), info->fMax) << info->szName;
    }
}

TEST(ZephronPanel, EveryScrollEventOfTheChannelKnobSendsAgainWithAReport)
{
    KWX_NEED_GUI();
    PanelRig rig("amp_tarvexZephron");
    ASSERT_NE(rig.panel, nullptr);
    // Only Crunch can be reported here, as the table was not automated for this rig.
    rig.rack.engine->getParamKindTable().makeAutomatable(181);
    auto* channel = rig.find<kwxControl>("IDS_CHANNEL");
    ASSERT_NE(channel, nullptr);
    channel->setValue(1.5f);
    rig.rack.wrapper.events.clear();
    for (int i = 0; i < 3; ++i)
        kvnpanels::fireKnob(rig.panel, channel);
    // The position is the same all three times. Three reports show that an unchanged value is not
    // held back.
    const std::string report = "bool " + std::to_string(rig.hostIndex(181)) + " 1";
    EXPECT_EQ(std::count(rig.rack.wrapper.events.begin(), rig.rack.wrapper.events.end(), report), 3);
    // A position outside 0 ... 2 sends nothing but still reads the panel back.
    channel->setIntegerLocked(false);
    channel->setMin(0.0f);
    // The skin's range ends at 2, so the knob could not hold 4.2 without this wider one.
    channel->setMax(5.0f);
    channel->setValue(4.2f);
    rig.rack.wrapper.events.clear();
    const std::vector<char> before = rig.preset();
    kvnpanels::fireKnob(rig.panel, channel);
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
    EXPECT_EQ(rig.preset(), before);
    EXPECT_EQ(channel->getStoredValue(), 1.00001f); // placed on Crunch again
}

// ---- both precisions ----------------------------------------------------------------------------------

TEST(PanelPattern, TheDoublePrecisionModulesMakeTheSamePanelClasses)
{
    KWX_NEED_GUI();
    kvngui::Rack rack(8, kvnpanels::kEmptyProgram);
    // A second engine in double precision beside the rack's own; the rack only lends its window to
    // the panels made here.
    KvnNative_lxpr<double, 1> quality(nullptr);
    quality.postCtor(-1, -1);
    for (const char* module : {"chorus", "compressor_simple", "fx_03", "ped_overdrive", "delay2", "wah",
                               "amp_tarvexZephron", "amp_tarvexGlowcrest", "pre_tarvexGlowcrest",
                               "power_tarvexGlowcrest", "power_01"}) {
        SCOPED_TRACE(module);
        std::string name = module;
        // Starts each round from the empty program, so that the module inserted next is the first
        // in the chain.
        quality.loadProgram(kvnpanels::kEmptyProgram);
        quality.insertModuleLast(quality.findFirstFromStock(name.data()));
        ASSERT_FALSE(quality.getModuleChain().empty());
        auto* core = quality.getModuleChain()[0];
        wxPoint at(0, 0);
        kwxModulePanel* fromDouble = core->OnGetGUI(rack.gui, at);
        ASSERT_NE(fromDouble, nullptr);
        // Looked up by the module's name alone, without regard to the precision of its engine.
        kvnPanelFactory make = kvnFindPanelFactory(module);
        ASSERT_NE(make, nullptr);
        kwxModulePanel* fromTable = make(rack.gui, core, quality.getNativeAccess(), at);
        // Both pointers are dereferenced, so the classes of the two objects are compared and not
        // the common base.
        EXPECT_EQ(typeid(*fromDouble), typeid(*fromTable));
        // Both panels were made for this core, so they go first, the pump lets their pending work
        // finish, and only then is the module deleted.
        fromTable->Destroy();
        fromDouble->Destroy();
        kwxguitest::pump();
        quality.deleteModule(core);
    }
}

TEST(PanelPattern, TheAmplifiersShowEverySmallButtonAndNoDebugToggle)
{
    KWX_NEED_GUI();
    for (const char* module :
         {"amp_tarvexZephron", "amp_tarvexGlowcrest", "pre_tarvexGlowcrest", "power_tarvexGlowcrest"}) {
        SCOPED_TRACE(module);
        PanelRig rig(module);
        ASSERT_NE(rig.panel, nullptr);
        EXPECT_EQ(rig.panel->FindWindow(XRCID("IDS_DEBUG_TOGGLE")), nullptr);
        // 63 has its six lowest bits set, as many as the two columns of three button places hold.
        EXPECT_EQ(rig.panel->OnGetButtonsMask(), 63);
    }
}
