// The effects' and amplifiers' panels on the real engine: every control of a
// panel's table moved with the pointer, the module's value read back, the
// host's reports, showing a loaded preset, and each panel's own behaviour.
#include "kvnPanelTestSupport.h"

#include "kvnModulePanel.h"
#include "ulxLogCapture.h"

#include <typeinfo>

#include <wx/stattext.h>

namespace {

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        kwxguitest::startApp("test_kvn_panels_a");
        if (kwxguitest::guiUp())
            kvngui::seedData(KVN_TEST_DATA_DIR);
    }
    void TearDown() override { kwxguitest::stopApp(); }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

using kvnpanels::Kind;
using kvnpanels::PanelRig;
using kvnpanels::Row;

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
    EXPECT_EQ(rig.panel->GetSize(), wxSize(750, 128));
    int controls = 0;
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
    const Case cases[] = {
        {0.5f, 3.7f, true, 4.5f, 3.0f},  {0.5f, 3.7f, true, 2.99f, 2.0f}, {0.5f, 3.7f, true, 0.6f, 1.0f},
        {2.2f, 2.8f, true, 2.2f, 3.0f},  {2.2f, 2.8f, true, 2.79f, 3.0f}, {2.2f, 2.8f, true, 3.5f, 3.0f},
        {0.0f, 100.0f, false, 37.25f, 37.25f},
    };
    for (const Case& c : cases) {
        knob->setIntegerLocked(false);
        knob->setMin(c.min);
        knob->setMax(c.max);
        knob->setIntegerLocked(c.locked);
        knob->setValue(c.stored);
        kvnpanels::fireKnob(rig.panel, knob);
        EXPECT_EQ(rig.paramF(140), c.sent) << c.min << " ... " << c.max << " at " << c.stored;
    }
    // A skin that gives the minimum above the maximum mirrors the knob: the
    // stored 140 of 100 ... 150 sends the value at the mirrored place, 110.
    knob->setIntegerLocked(false);
    knob->setMin(0.0f);
    knob->setMax(100.0f);
    knob->setMin(150.0f);
    ASSERT_TRUE(knob->isInverted());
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
    LookupPanel(kwxGenericGUI* gui, wxPoint& at) : kvnModulePanel(gui, nullptr, nullptr, at)
    {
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
    new wxStaticText(panel, wxXmlResource::GetXRCID("IDS_DELAY"), "not a knob");
    ulxLogCapture log;
    EXPECT_EQ(panel->control<kwxControl>("IDS_DELAY"), nullptr);
    EXPECT_EQ(panel->control<kwxControl>("IDS_MIX"), nullptr);
    EXPECT_EQ(panel->control<kwxPushButton>("IDS_SINE"), nullptr);
    int lines = 0;
    for (const auto& e : log.entries())
        lines += e.message.find("IDS_") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(log.contains("\"IDS_DELAY\" is not a kwxControl"));
    EXPECT_TRUE(log.contains("\"IDS_MIX\" is not in the panel"));
    // The handler forms and the showing of state skip a control they lack.
    log.clear();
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

const std::vector<Row> kPower01 = {
    {"IDS_DRIVE", Kind::Knob, 23, true},
    {"IDS_OUTPUT_ADJUST", Kind::Knob, 248, true},
};

struct PanelCase
{
    const char* module;
    const char* panelClass;
    std::vector<Row> rows;
};

class EveryControl : public ::testing::TestWithParam<PanelCase>
{
};

} // namespace

TEST_P(EveryControl, SendsItsValueTellsTheHostAsItsTableSaysAndAPresetShowsSendingNothing)
{
    KWX_NEED_GUI();
    const PanelCase& c = GetParam();
    PanelRig rig(c.module);
    ASSERT_NE(rig.panel, nullptr);
    EXPECT_EQ(std::string(typeid(*rig.panel).name()).find(c.panelClass) != std::string::npos, true)
        << typeid(*rig.panel).name();
    ASSERT_TRUE(rig.core->isEnabled());
    kvnpanels::moveEveryControl(rig, c.rows);
    kvnpanels::reflectSendsNothing(rig, c.rows);
}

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
