// The reverb, splitter, tuner, cabinet, levels and equaliser panels on the
// real engine: every control of a panel's table moved with the pointer, the
// module's value read back, the host's reports, showing a loaded preset, and
// each panel's own behaviour.
#include "../kvnGuiTestEnvironment.h"
#include "kvnPanelTestSupport.h"

#include "KvnNative_lxpr.h"
#include "convolver.h"
#include "convolver_gui.h"
#include "fx_gr8.h"
#include "fx_gr8_gui.h"
#include "kvnModulePanel.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxMessage.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "kwxTweakEditorTable.h"
#include "kwxTweakList.h"
#include "reverb_2.h"
#include "reverb_2_gui.h"
#include "utl_levels_gui.h"
#include "utl_splitter_a_gui.h"
#include "utl_splitter_merge.h"
#include "utl_splitter_merge_gui.h"
#include "utl_tuner_gui.h"
#include "ulxLogCapture.h"
#include "kwxWindowGrab.h"

#include <cmath>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace {

// The initialiser runs before main, so the environment is registered before any test starts.
// googletest takes ownership of the pointer, which is why nothing here deletes it.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_panels_b"));

using kvnpanels::Kind;
using kvnpanels::PanelRig;
using kvnpanels::Row;

// What a filter-band editor was opened on, recorded by the test's opener.
struct Opened
{
    int type = 0;
    void* record = nullptr;
    void* processor = nullptr;
    int instances = 0;
    // Starts at -1 so that a record nobody filled in cannot pass for an editor opened with flags
    // 0, which is what the reverb test expects.
    int flags = -1;
    std::string caption;
};

// Registers a recording opener for both filter types (after the real ones).
std::vector<Opened>& recordOpeners()
{
    // Static storage lets the lambda below use the list without capturing it, and keeps it alive
    // for as long as the openers stay registered. Each call hands back the same list, emptied, so
    // records kept from an earlier call are gone and a test must read what it needs before calling
    // again.
    static std::vector<Opened> opened;
    opened.clear();
    kwxInstallTweakEditors();
    for (int type : {kwxTweakList::kFilterFloat, kwxTweakList::kFilterDouble})
        kwxRegisterTweakEditor(type, [](kwxTweakEditorContext& c) {
            // The record and processor are stored as bare addresses. The tests compare them with
            // the module's own and never follow them, so it does not matter how long the editor's
            // context lives.
            Opened o;
            o.type = c.entry->type;
            o.record = c.entry->record;
            o.processor = c.entry->processor;
            o.instances = c.entry->instances;
            o.flags = c.entry->argument;
            o.caption = c.entry->label;
            opened.push_back(o);
        });
    return opened;
}

// A real horizontal drag by dx pixels.
void dragAcross(kwxControl* control, int dx)
{
    // The simulator works in screen coordinates, so the control's middle is converted once, before
    // the pointer moves. The later steps are offsets from this fixed point and keep its height.
    const wxPoint centre = control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
    wxUIActionSimulator sim;
    kwxMovePointer(sim, centre, kvnpanels::panelStep);
    kwxRealDown(sim, wxMOUSE_BTN_LEFT, kvnpanels::panelStep);
    // Multiplying before dividing makes the last step land exactly on dx in spite of integer
    // division: for dx = 40 the offsets are 6, 13, 20, 26, 33 and 40. Working out dx / 6 first
    // would stop at 36.
    for (int i = 1; i <= 6; ++i)
        kwxMovePointer(sim, wxPoint(centre.x + dx * i / 6, centre.y), kvnpanels::panelStep);
    kvnpanels::tickAfterTheMove(control);
    kwxRealUp(sim, wxMOUSE_BTN_LEFT, kvnpanels::panelStep);
}

// A mono block of a sine (or of one constant) through the module, outside the engine.
void feed(II_miscCoreAccess* core, double hz, double amplitude, double seconds)
{
    const double rate = core->getSampleRate();
    const int block = 512;
    std::vector<float> buffer(block);
    float* channels[1] = {buffer.data()};
    // The length is rounded up to whole blocks, because the loop goes on while any sample is left.
    // At 48 kHz, 0.05 s is 2400 samples, which becomes five blocks or 2560 samples.
    const long total = static_cast<long>(seconds * rate);
    for (long done = 0; done < total; done += block) {
        // The buffer is refilled for every block, so nothing the module writes into it reaches the
        // next one. The phase is taken from done + i, which lets the sine run on across block
        // borders without a jump. An hz of 0 selects the constant, whose peak is exactly the
        // amplitude.
        for (int i = 0; i < block; ++i)
            buffer[i] = hz > 0 ? static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(done + i) / rate))
                               : static_cast<float>(amplitude);
        core->processSamples32bit(channels, block, 1);
    }
}

// A rack whose chain is a split: splitter A, splitter B and the merge point,
// made the way the engine makes one when it is handed a merge module.
struct SplitRig
{
    SplitRig() : rack(8, kvnpanels::kEmptyProgram)
    {
        rack.frame->SetSize(470, 300, 800, 620);
        auto* engine = rack.engine.get();
        auto* merge = utl_splitter_merge<float, 0>::allocator(engine);
        merge->postCtor();
        {
            // The lock covers the injection alone. Its scope closes before settle() runs, so
            // events are not handled with the engine's lock held. The const_cast is needed because
            // getModuleChain() gives a const chain while the injection changes it.
            wxCriticalSectionLocker lock(*engine->getCriticalSectionGUI());
            auto& chain = const_cast<kvngui::Rack::Engine::ModuleChain&>(engine->getModuleChain());
            engine->injectModuleCoreInList(merge, chain, 0, *engine->getAutoParamList());
        }
        kvnpanels::settle();
        // The slots follow the order of the chain: 0 is splitter A, 1 is splitter B, 2 is the
        // merge point. If the engine made fewer modules the remaining slots stay null, so each
        // test checks its panel before using it.
        for (int i = 0; i < 3 && i < static_cast<int>(engine->getModuleChain().size()); ++i) {
            panels[i] = engine->getModuleGUI(i, rack.gui);
            if (panels[i] != nullptr)
                panels[i]->setUpPanel();
        }
        rack.frame->Raise();
        // This has to be an EXPECT: googletest's fatal assertions return from the function they
        // stand in and cannot be used in a constructor. A failure here is recorded and the test
        // body still runs.
        EXPECT_TRUE(kwxSettleWindow(rack.frame)) << "the rack's frame never showed";
        kvnpanels::settle();
    }
    kvngui::Rack rack;
    kwxModulePanel* panels[3] = {};
};

// The module's own filter item, for comparison with what the editor got.
template <class M>
M* as(II_miscCoreAccess* core)
{
    // The result is null when the module is of another type, so callers assert on it before using
    // it.
    return dynamic_cast<M*>(core);
}

// Each row holds the control's resource name, its kind, the number of the parameter it sends, and
// whether a move must be reported to the host. The last column is an expectation in both
// directions: with false, a report makes the test fail.
const std::vector<Row> kReverb = {
    {"IDS_LENGTH", Kind::Knob, 24, true},     {"IDS_WET", Kind::Knob, 162, true},
    {"IDS_PREDELAY", Kind::Knob, 140, true},  {"IDS_MODULATION", Kind::Knob, 144, true},
    {"IDS_DAMPING", Kind::Knob, 168, true},
};
// SplitRig is not a PanelRig, so the shared helpers that walk a table do not take these rows; the
// merge test goes through them itself.
const std::vector<Row> kMerge = {
    {"IDS_PAN_A", Kind::Knob, 230, true},
    {"IDS_PAN_B", Kind::Knob, 231, true},
    {"IDS_INVERT", Kind::Toggle, 19, false},
};
const std::vector<Row> kTuner = {
    {"IDS_A", Kind::Knob, 177, false},
    {"IDS_SILENCE", Kind::Toggle, 19, false},
};
const std::vector<Row> kCabinet = {
    {"IDS_FORCE_DOWNSAMPLING", Kind::Toggle, 117, false}, {"IDS_HIRES", Kind::Toggle, 119, false},
    {"IDS_BASS", Kind::Knob, 150, true},                  {"IDS_TREBLE", Kind::Knob, 152, true},
    {"IDS_TYPE_A", Kind::Knob, 173, true},                {"IDS_TYPE_B", Kind::Knob, 174, true},
};
const std::vector<Row> kLevels = {
    {"IDS_LEVEL_ADJUST", Kind::Knob, 28, true},
};
std::vector<Row> equaliserRows()
{
    std::vector<Row> rows;
    static const char* names[] = {"IDS_DB1", "IDS_DB2", "IDS_DB3", "IDS_DB4", "IDS_DB5", "IDS_DB6", "IDS_DB7", "IDS_DB8"};
    // The index counts from 0 and the resource names from 1, so b = 2 is IDS_DB3. The names and
    // kGainIds must stay in the same order, or a slider would be checked against another band's
    // gain.
    for (int b = 0; b < 8; ++b)
        rows.push_back({names[b], Kind::Knob, fx_gr8_gui::kGainIds[b], true});
    return rows;
}

} // namespace

// Answers message boxes without showing them and keeps their texts.
class MessageAnswer : public wxModalDialogHook
{
public:
    // The hook works from construction on, and the base class's destructor unregisters it, so
    // dialogs are answered just for the lifetime of the object.
    MessageAnswer() { Register(); }
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override
    {
        // Only message boxes have their text kept, but the answer goes to every modal dialog
        // opened meanwhile. Any result other than wxID_NONE makes wxWidgets skip showing the
        // dialog and return that result from ShowModal, so the test does not block.
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            texts.push_back(box->GetMessage().utf8_string());
        return wxID_OK;
    }
    // Pure virtual in the base class, so it needs a body even though there is nothing to do here.
    void Exit(wxDialog*) override {}
};

// ---- reverb ---------------------------------------------------------------------------

TEST(ReverbPanel, EveryKnobSendsItsValueAndTellsTheHost)
{
    KWX_NEED_GUI();
    PanelRig rig("reverb_2");
    ASSERT_NE(dynamic_cast<reverb_2_gui*>(rig.panel), nullptr);
    EXPECT_EQ(rig.panel->OnGetBackgroundBitmap(), "reverb_2_background.jpg");
    kvnpanels::moveEveryControl(rig, kReverb);
    kvnpanels::reflectSendsNothing(rig, kReverb);
}

TEST(ReverbPanel, ACharacterButtonOpensTheFilterEditorOnItsFilterAndSendsNothing)
{
    KWX_NEED_GUI();
    PanelRig rig("reverb_2");
    ASSERT_NE(rig.panel, nullptr);
    std::vector<Opened>& opened = recordOpeners();
    // The knobs are made automatable before the snapshot and before the events are cleared. This
    // way the empty event list further down says something about the button, and the preset
    // comparison covers nothing but the click.
    rig.automate(kReverb);
    const std::vector<char> before = rig.preset();
    rig.rack.wrapper.events.clear();
    auto* button = rig.find<kwxPushButton>("IDS_CHAR2");
    ASSERT_NE(button, nullptr);
    kvnpanels::clickOnce(button);
    ASSERT_EQ(opened.size(), 1u);
    auto* reverb = as<reverb_2<float, 0>>(rig.core);
    ASSERT_NE(reverb, nullptr);
    GENFILTER_SET* record = nullptr;
    kwxcGenfilter<float, 0>* filter = nullptr;
    // Items count from 0, so item 1 belongs to the button IDS_CHAR2. Comparing addresses shows
    // that the editor was opened on the module's own record and filter, not on copies of them.
    ASSERT_TRUE(reverb->tweakableItem(1, record, filter));
    EXPECT_EQ(opened[0].type, kwxTweakList::kFilterFloat);
    EXPECT_EQ(opened[0].record, record); // the second character record
    EXPECT_EQ(opened[0].processor, filter);
    EXPECT_EQ(opened[0].instances, 1);
    EXPECT_EQ(opened[0].flags, 0);
    EXPECT_EQ(opened[0].caption, "Character 2");
    // Closing sends nothing and leaves the knobs.
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
    EXPECT_EQ(rig.preset(), before);
    // Still -1 after the click: unlike a knob or a switch, the character button put no parameter
    // through the panel.
    EXPECT_EQ(rig.panel->getLastParamId(), -1);
    // The two remaining buttons: item 0 is IDS_CHAR1 and item 2 is IDS_CHAR3. The list is emptied
    // before each click, so a size of one means that this click opened exactly one editor.
    for (int item : {0, 2}) {
        opened.clear();
        kvnpanels::clickOnce(rig.find<kwxPushButton>(item == 0 ? "IDS_CHAR1" : "IDS_CHAR3"));
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_TRUE(reverb->tweakableItem(item, record, filter));
        EXPECT_EQ(opened[0].record, record) << item;
        EXPECT_EQ(opened[0].caption, item == 0 ? "Character 1" : "Character 3");
    }
}

// ---- splitters ---------------------------------------------------------------------------

TEST(SplitterPanels, ChainsAAndBAreNamedOnTheirBackgroundsWithoutSmallButtons)
{
    KWX_NEED_GUI();
    SplitRig rig;
    const auto& chain = rig.rack.engine->getModuleChain();
    // Handing the engine a single merge module must give a chain of three, with the two splitters
    // in front of it. The fixed indices below depend on that.
    ASSERT_EQ(chain.size(), 3u);
    struct Case
    {
        const char* module;
        const char* background;
        const char* label;
    };
    const Case cases[] = {{"utl_splitter_a", "utl_splitter_a_background.jpg", "Signal chain A"},
                          {"utl_splitter_b", "utl_splitter_b_background.jpg", "Signal chain B"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].module);
        EXPECT_STREQ(chain[i]->getName(), cases[i].module);
        // Both splitters use the same panel class, so the cast cannot tell them apart. The
        // background and the label are what show that each panel knows which chain it stands for.
        auto* panel = dynamic_cast<utl_splitter_a_gui*>(rig.panels[i]);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->OnGetBackgroundBitmap(), cases[i].background);
        EXPECT_EQ(panel->getBackground() != nullptr, true);
        auto* label = dynamic_cast<kwxStaticText*>(panel->FindWindow(XRCID("IDS_SAY_CHAIN")));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getLabel(), cases[i].label);
        EXPECT_EQ(panel->OnGetButtonsMask(), 0);
        EXPECT_EQ(panel->getPreferredButtonPosition(), wxPoint(674, 4));
        for (const char* small : {"IDS_ENABLE_MODULE", "IDS_TWEAK", "IDS_LOAD_PRESET", "IDS_SAVE_PRESET"})
            EXPECT_EQ(panel->FindWindow(XRCID(small)), nullptr) << small;
        // Showing the state changes nothing.
        panel->reflectPresetOnGUI(true);
        EXPECT_EQ(label->getLabel(), cases[i].label);
    }
    auto* merge = dynamic_cast<utl_splitter_merge_gui*>(rig.panels[2]);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->OnGetButtonsMask(), 0);
}

TEST(SplitterPanels, TheMergePanelsControlsSendAndTheBlendLabelAddsTo100)
{
    KWX_NEED_GUI();
    SplitRig rig;
    ASSERT_NE(rig.panels[2], nullptr);
    II_miscCoreAccess* core = rig.rack.engine->getModuleChain()[2];
    kwxModulePanel* panel = rig.panels[2];
    auto find = [&](const char* xrc) { return panel->FindWindow(XRCID(xrc)); };
    auto* blend = dynamic_cast<kwxControl*>(find("IDS_MIX"));
    auto* label = dynamic_cast<kwxStaticText*>(find("IDS_SAY_BLEND"));
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabel(), "50/50");
    auto& table = rig.rack.engine->getParamKindTable();
    // This has to come before heard(), which looks up each parameter's automation index. The
    // invert switch (19) is included although it must not be reported: its silence then comes from
    // the panel and not from a parameter the host could not have been told about. The same goes
    // for the reset of 141.
    for (int id : {230, 231, 141, 19})
        table.makeAutomatable(id);
    auto heard = [&](int id) {
        const std::string index = std::to_string(table.get(id)->iAutoParameterIndex);
        for (const std::string& e : rig.rack.wrapper.events)
            for (const char* kind : {"value ", "bool ", "int "})
                if (e.rfind(kind + index + " ", 0) == 0)
                    return true;
        return false;
    };
    // Pans and invert with the pointer.
    for (const Row& r : kMerge) {
        SCOPED_TRACE(r.xrc);
        rig.rack.wrapper.events.clear();
        if (r.kind == Kind::Knob) {
            auto* knob = dynamic_cast<kwxControl*>(find(r.xrc));
            ASSERT_NE(knob, nullptr);
            const float before = knob->getStoredValue();
            // The sign comes from dragTowardsMiddle. A knob resting at an end of its range could
            // not move further that way, and the next check needs the value to change.
            kvnpanels::dragKnob(knob, kvnpanels::dragTowardsMiddle(knob) == 30 ? 30 : -30);
            EXPECT_NE(knob->getStoredValue(), before);
            float held = -1;
            core->paramFromCore(r.param, held);
            EXPECT_TRUE(kvnpanels::sameValue(held, knob->getValue()));
        } else {
            auto* button = dynamic_cast<kwxPushButton*>(find(r.xrc));
            ASSERT_NE(button, nullptr);
            const bool before = button->isButtonPressed();
            kvnpanels::click(button);
            EXPECT_NE(button->isButtonPressed(), before);
            // Starts as the opposite of what is expected, so a read that leaves the variable
            // untouched fails the comparison. The -1 used for the float reads in this test serves
            // the same purpose.
            bool held = !button->isButtonPressed();
            core->paramFromCore(r.param, held);
            EXPECT_EQ(held, button->isButtonPressed());
        }
        EXPECT_EQ(heard(r.param), r.hostTold);
    }
    // The blend slider with the pointer, then at the values of the label's rule.
    rig.rack.wrapper.events.clear();
    const float start = blend->getStoredValue();
    dragAcross(blend, 40);
    EXPECT_NE(blend->getStoredValue(), start);
    EXPECT_TRUE(heard(141));
    struct Case
    {
        float value;
        const char* label;
    };
    // The label shows 100 minus the blend, then the blend, both from its whole part. 30.9 is cut
    // to 30 and reads 70/30, where rounding would give 69/31. The core must still receive the
    // uncut 30.9, so the shortening concerns the text alone.
    for (const Case c : {Case{30.0f, "70/30"}, Case{30.9f, "70/30"}, Case{100.0f, "0/100"}}) {
        rig.rack.wrapper.events.clear();
        blend->setValue(c.value);
        kvnpanels::fireKnob(panel, blend);
        float held = -1;
        core->paramFromCore(141, held);
        EXPECT_FLOAT_EQ(held, c.value);
        EXPECT_TRUE(heard(141));
        EXPECT_EQ(label->getLabel(), c.label) << c.value;
    }
    // Reset: 50, not reported; the slider and the label follow.
    rig.rack.wrapper.events.clear();
    kvnpanels::click(find("IDS_RESET_BLEND"));
    float held = -1;
    core->paramFromCore(141, held);
    EXPECT_EQ(held, 50.0f);
    EXPECT_FALSE(heard(141));
    EXPECT_EQ(blend->getStoredValue(), 50.0f);
    EXPECT_EQ(label->getLabel(), "50/50");
    // A reflection sends nothing.
    rig.rack.wrapper.events.clear();
    const int last = panel->getLastParamId();
    // Written straight to the core, behind the panel's back. The label can reach 80/20 (100 - 20)
    // only through the reflection, and the last parameter id must not change, since showing a
    // value is not sending it.
    core->paramToCore(141, 20.0f);
    panel->reflectPresetOnGUI(true);
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
    EXPECT_EQ(panel->getLastParamId(), last);
    EXPECT_EQ(label->getLabel(), "80/20");
}

// ---- tuner ---------------------------------------------------------------------------

TEST(TunerPanel, ReferenceAndSilenceSendUnreported)
{
    KWX_NEED_GUI();
    PanelRig rig("utl_tuner");
    ASSERT_NE(dynamic_cast<utl_tuner_gui*>(rig.panel), nullptr);
    EXPECT_EQ(rig.panel->OnGetButtonsMask(), 0x2B);
    kvnpanels::moveEveryControl(rig, kTuner);
    // The reference knob is integer-locked: whole hertz.
    EXPECT_EQ(rig.paramF(177), std::floor(rig.paramF(177)));
    // Noise: accepted, not reported, the button springs back.
    rig.rack.wrapper.events.clear();
    kvnpanels::click(rig.find<kwxPushButton>("IDS_NOISE"));
    // The last parameter id shows that the panel did send the noise parameter, so the empty event
    // list means it was sent without a report and not that the click was lost.
    EXPECT_EQ(rig.panel->getLastParamId(), 20);
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
    kvnpanels::reflectSendsNothing(rig, kTuner);
}

TEST(TunerPanel, A110HzToneReadsA2WhileThePanelExistsOnly)
{
    KWX_NEED_GUI();
    PanelRig rig("utl_tuner");
    auto* panel = dynamic_cast<utl_tuner_gui*>(rig.panel);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->graph(), nullptr);
    ASSERT_NE(panel->strobe(), nullptr);
    // The skin's pictures are large enough for the gauge and the strobe.
    EXPECT_GE(panel->graph()->GetSize().x, 185);
    EXPECT_GE(panel->graph()->GetSize().y, 100);
    EXPECT_GE(panel->strobe()->GetSize().x, 560);
    EXPECT_GE(panel->strobe()->GetSize().y, 64);
    // A fresh panel, stopped before its timer runs: its first tick draws the
    // needle at opacity 0 and names nothing.
    auto* module = dynamic_cast<kwxcModuleCore<float, 0>*>(rig.core);
    ASSERT_NE(module, nullptr);
    // This destroys the window that panel points to, so the pointer must not be used again until
    // getModuleGUI hands out the new one. The pump lets pending window events run before the panel
    // is built again.
    module->destroyGUI();
    kwxguitest::pump();
    panel = dynamic_cast<utl_tuner_gui*>(rig.rack.engine->getModuleGUI(0, rig.rack.gui));
    ASSERT_NE(panel, nullptr);
    panel->setUpPanel();
    // The test calls tick() itself and stops the timer again after its ticks, so that no tick of
    // the timer's own can move the needle or the strobe between two checks.
    panel->timer()->Stop();
    panel->tick();
    EXPECT_EQ(panel->lastTick().needleOpacity, 0.0f);
    EXPECT_FALSE(panel->lastTick().graphName);
    EXPECT_EQ(panel->timer()->GetInterval(), utl_tuner_gui::kTickMs);
    panel->timer()->Stop();

    feed(rig.core, 110.0, 0.5, 2.0);
    EXPECT_EQ(rig.paramI(176), 24);
    float confidence = 0;
    rig.core->paramFromCore(204, confidence);
    EXPECT_GT(confidence, 1.5f);
    // The name is read in two steps: 251 receives the note number, then 252 gives the text for it.
    // The order matters, because 252 carries no note number of its own.
    rig.core->paramToCore(251, 24);
    wxString name;
    rig.core->paramFromCore(252, name);
    EXPECT_EQ(name, "A 2");
    panel->tick();
    panel->tick();
    panel->timer()->Stop();
    EXPECT_TRUE(panel->lastTick().graphName);
    EXPECT_TRUE(panel->lastTick().strobeName);
    EXPECT_GT(panel->lastTick().needleOpacity, 0.0f);
    EXPECT_EQ(panel->display().previousNote, 24);

    // Bypassed: ticks once a second and the display stands still.
    const kwxBitmap* raster = panel->graph()->getBitmap();
    // raster points at the bitmap the panel itself draws into, so comparing it with itself later
    // would prove nothing. The copy keeps the pixels as they were before the bypass.
    const std::unique_ptr<kwxBitmap> frozen = kwxBitmap::newCopy(raster);
    const float phase = panel->display().phase;
    rig.core->enable(false);
    panel->tick();
    EXPECT_EQ(panel->timer()->GetInterval(), utl_tuner_gui::kIdleTickMs);
    EXPECT_EQ(panel->display().phase, phase);
    // Height times stride covers the whole pixel buffer, so a change in any row is found. The cast
    // comes first so that the product is worked out in size_t.
    EXPECT_EQ(std::memcmp(frozen->rawPixels(), raster->rawPixels(),
                          static_cast<std::size_t>(raster->GetHeight()) * raster->rawStride()),
              0);
    rig.core->enable(true);
    panel->tick();
    EXPECT_EQ(panel->timer()->GetInterval(), utl_tuner_gui::kTickMs);
    panel->timer()->Stop();

    // Without its panel the tuner stops measuring: a new tone changes nothing.
    module->destroyGUI();
    kwxguitest::pump();
    // 220 Hz is an octave above the first tone and so a different note. If the module still
    // measured without its panel, the reading would leave 24.
    feed(rig.core, 220.0, 0.5, 2.0);
    EXPECT_EQ(rig.paramI(176), 24);
}

// A player's chain on the real engine: a 110 Hz tone for 3 s, then 20 s of
// silence (the engine rests its modules once input and output fall below
// -80 dB). Silence must end with no note named and the needle back at 0,
// wherever the tuner stands in the chain.
TEST(TunerPanel, SilenceAfterAToneThroughTheChainNamesNoNote)
{
    KWX_NEED_GUI();
    const std::vector<std::vector<const char*>> chains = {
        {"amp_tarvexGlowcrest", "convolver", "utl_tuner", "reverb_2"},
        {"utl_tuner", "amp_tarvexGlowcrest", "convolver", "reverb_2"},
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain[0]);
        kvngui::Rack rack(8, kvnpanels::kEmptyProgram);
        rack.frame->SetSize(470, 0, 800, 1000);
        auto* engine = rack.engine.get();
        for (const char* id : chain) {
            // The lookup is given a writable buffer, so the literal's text is copied into a string
            // first.
            std::string name = id;
            engine->insertModuleLast(engine->findFirstFromStock(name.data()));
        }
        kwxguitest::pump();
        ASSERT_EQ(engine->getModuleChain().size(), chain.size());
        utl_tuner_gui* panel = nullptr;
        II_miscCoreAccess* tuner = nullptr;
        for (int i = 0; i < static_cast<int>(chain.size()); ++i) {
            kwxModulePanel* p = engine->getModuleGUI(i, rack.gui);
            ASSERT_NE(p, nullptr);
            p->setUpPanel();
            // The tuner is found by the type of its panel and not by a fixed position, because it
            // is third in one chain and first in the other. The same index then gives its module.
            if (auto* t = dynamic_cast<utl_tuner_gui*>(p)) {
                panel = t;
                tuner = engine->getModuleChain()[i];
            }
        }
        ASSERT_NE(panel, nullptr);
        rack.frame->Raise();
        EXPECT_TRUE(kwxSettleWindow(rack.frame)) << "the rack's frame never showed";
        kvnpanels::settle();
        panel->timer()->Stop();

        const int rate = 48000, block = 256;
        // The sample rate and channel count are set before prepareProcessing(), and blocks are
        // sent only once it has succeeded.
        engine->setExternalSampleRate(static_cast<float>(rate));
        engine->setChannels(2);
        ASSERT_TRUE(engine->prepareProcessing());
        std::vector<float> l(block), r(block), ol(block), orr(block);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        // Counts samples over both calls of play, so the second carries on in time where the first
        // ended instead of starting again at 0.
        long at = 0;
        float peak = 0.0f;
        auto play = [&](double seconds, double amplitude) {
            // Runs in whole blocks: 3 s is 144000 samples, or 562.5 blocks, so 563 are played. The
            // 20 s of silence are exactly 3750 blocks.
            for (const long end = at + static_cast<long>(seconds * rate); at < end; at += block) {
                for (int i = 0; i < block; ++i)
                    l[i] = r[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * 110.0 * double(at + i) / rate));
                engine->processReplacing32bit(in, out, block);
                // Reset for every block, so after play() returns it holds the peak of the last
                // block alone. That is what the check for silence needs; a running maximum would
                // still contain the tone.
                peak = 0.0f;
                for (int i = 0; i < block; ++i)
                    peak = std::max({peak, std::fabs(ol[i]), std::fabs(orr[i])});
            }
        };
        play(3.0, 0.3);
        panel->tick();
        panel->tick();
        EXPECT_TRUE(panel->lastTick().graphName) << "the tone is named while it sounds";
        EXPECT_TRUE(panel->lastTick().strobeName);
        play(20.0, 0.0);
        // 1e-10 is -200 dB, far below the -80 dB at which the engine rests its modules, so a tail
        // that is merely quiet does not pass.
        EXPECT_LT(peak, 1e-10f) << "the chain is silent at the end";

        // The panel ticks on while nothing more arrives (the chain rests),
        // until it names nothing, up to the shared limit; and not before the
        // core's reading has outlived its second without blocks: that time is
        // the check.
        bool named = true, rested = false;
        float cents = -1.0f;
        wxStopWatch clock;
        while (!rested && clock.Time() < kwxWaitLimitMs()) {
            panel->tick();
            // The panel's tick period: the resting is measured in ticks over time.
            kvnpanels::pumpFor(100);
            tuner->paramFromCore(175, cents);
            named = panel->lastTick().graphName || panel->lastTick().strobeName;
            // All three conditions must hold in the same pass: no name on the graph or the strobe,
            // a reading of exactly 0 cents, and more than 1500 ms gone. With 100 ms pumped per
            // pass that takes about fifteen passes, so a display that is blank early on does not
            // end the wait.
            rested = !named && cents == 0.0f && clock.Time() > 1500;
        }
        EXPECT_TRUE(rested) << "gave up waiting for the tuner to rest";
        float confidence = -1.0f;
        tuner->paramFromCore(204, confidence);
        EXPECT_FALSE(named) << "a note is still named in silence";
        EXPECT_EQ(confidence, 0.0f);
        EXPECT_EQ(cents, 0.0f);
        // On screen: the strobe holds no pixel of the note's red.
        ASSERT_TRUE(kwxSettleWindow(panel->strobe()));
        const kwxWindowGrab shot = kwxGrabWindow(panel->strobe());
        ASSERT_TRUE(shot.ok()) << shot.error << " at " << panel->GetPosition().y;
        // Guards the red count below: a blank picture, or one of the wrong size, would hold no red
        // either and would pass without showing anything about the strobe.
        EXPECT_FALSE(shot.isOneColour());
        EXPECT_EQ(wxSize(shot.width, shot.height), panel->strobe()->GetSize());
        shot.writePng(kwxScreenshotPath(std::string("tuner-silence-after-tone-") + chain[0]));
        EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), 0xFF4242u), 0);
        // Processing is closed before the rack goes out of scope at the end of this pass; the next
        // chain gets a rack of its own.
        engine->unprepareProcessing();
    }
}

// ---- cabinet ---------------------------------------------------------------------------

namespace {

// Library files for the cabinet's tests, with a symbolic link that loops.
void makeCabinetLibrary()
{
    const wxString lib = g_sharedDirectory + "/impulses";
    // Both files are copies of the default impulse. The tests that use them look at names, paths
    // and listing order, so the same content will do for both.
    for (const char* rel : {"Collection/Cab/Mic.ewav", "Room/Hall.wav"}) {
        const wxString path = lib + "/" + rel;
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxCopyFile(lib + "/Default 4x12.ewav", path, true);
    }
    const wxString loop = lib + "/Collection/loop";
    // The link points from Collection back to its parent, so following it would give
    // Collection/loop/Collection/loop and so on without end. More than one test calls this
    // function, and symlink fails if the name is taken, hence the check. NO_FOLLOW makes it look
    // at the link itself and not at the folder behind it.
    if (!wxFileName::Exists(loop, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW)) {
        EXPECT_EQ(symlink("..", loop.utf8_str()), 0);
    }
}

// Compares the path exactly, letter case included, and gives the first match or -1. The tests
// assert that the result is not negative before using it as an index.
int indexOfPath(kwxDropDown* d, const wxString& path)
{
    for (std::size_t i = 0; i < d->items().size(); ++i)
        if (d->items()[i].sPath == path)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(CabinetPanel, EverySwitchAndKnobSendsItsValue)
{
    KWX_NEED_GUI();
    PanelRig rig("convolver");
    ASSERT_NE(dynamic_cast<convolver_gui*>(rig.panel), nullptr);
    kvnpanels::moveEveryControl(rig, kCabinet);
    kvnpanels::reflectSendsNothing(rig, kCabinet);
}

TEST(CabinetPanel, TheSpeakerTypeKnobsRestartTheOutputWithAFadeIn)
{
    KWX_NEED_GUI();
    PanelRig rig("convolver");
    ASSERT_NE(rig.panel, nullptr);
    struct Case
    {
        const char* xrc;
        int restarts;
    };
    for (const Case c : {Case{"IDS_TYPE_A", 1}, Case{"IDS_TYPE_B", 1}, Case{"IDS_BASS", 0}, Case{"IDS_TREBLE", 0}}) {
        auto* knob = rig.find<kwxControl>(c.xrc);
        ASSERT_NE(knob, nullptr) << c.xrc;
        // A new capture for each knob, so the counts below belong to this move and not to building
        // the panel or to the knob before.
        ulxLogCapture log;
        knob->setValue(knob->getMin() + 1.0f);
        kvnpanels::fireKnob(rig.panel, knob);
        int raised = 0, lowered = 0;
        for (const auto& e : log.entries()) {
            // Both texts are matched at the start of the message, which keeps them apart:
            // dontSkipProcessing does not begin with doSkipProcessing. Equal counts mean that each
            // skip raised by a speaker type is lowered again, while the tone knobs raise none.
            raised += e.message.rfind("doSkipProcessing = ", 0) == 0 ? 1 : 0;
            lowered += e.message.rfind("dontSkipProcessing = ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(raised, c.restarts) << c.xrc;
        EXPECT_EQ(lowered, c.restarts) << c.xrc;
    }
}

TEST(CabinetPanel, TheDropDownMirrorsTheLibraryAndShowsStoredNames)
{
    KWX_NEED_GUI();
    makeCabinetLibrary();
    PanelRig rig("convolver");
    auto* panel = dynamic_cast<convolver_gui*>(rig.panel);
    ASSERT_NE(panel, nullptr);
    kwxDropDown* d = panel->dropDown();
    ASSERT_NE(d, nullptr);
    const int mic = indexOfPath(d, "Collection/Cab/Mic.ewav");
    const int hall = indexOfPath(d, "Room/Hall.wav");
    ASSERT_GE(mic, 0);
    ASSERT_GE(hall, 0);
    // Folders are joined with " | " in the shown text. An .ewav file loses its extension and a
    // .wav file keeps it, so Mic.ewav shows as Mic but Hall.wav stays Hall.wav.
    EXPECT_EQ(d->items()[static_cast<std::size_t>(mic)].sText, "Collection | Cab | Mic");
    EXPECT_EQ(d->items()[static_cast<std::size_t>(hall)].sText, "Room | Hall.wav");
    // Every ".ewav" before every ".wav"; the looping link listed nothing twice.
    bool seenWav = false;
    for (const auto& item : d->items()) {
        const bool ewav = item.sPath.Lower().EndsWith(".ewav");
        EXPECT_FALSE(ewav && seenWav) << item.sPath;
        // Updated after the check, so it speaks of the items before this one. It turns true at the
        // first item that is not .ewav and stays so; any .ewav after that fails.
        seenWav = seenWav || !ewav;
        EXPECT_EQ(item.sPath.Find("loop/"), wxNOT_FOUND) << item.sPath;
    }
    // A stored name with backslashes in other letter case selects its item.
    rig.core->paramToCore(118, true);
    rig.core->paramToCore(116, wxString("collection\\cab\\MIC.EWAV"));
    rig.panel->reflectPresetOnGUI(true);
    EXPECT_EQ(d->getSelected(), mic);
    // The path comes back in the library's own spelling, with slashes and its letter case, and not
    // as the stored name was written.
    EXPECT_EQ(d->GetSelectionByPath(), "Collection/Cab/Mic.ewav");
    // An absolute name shows its path, nothing selected.
    const wxString absolute = g_sharedDirectory + "/impulses/Room/Hall.wav";
    // With 118 false the name in 116 counts as a full path. This same file is also listed as
    // Room/Hall.wav, yet nothing may be selected, because the preset does not refer to it through
    // the library.
    rig.core->paramToCore(118, false);
    rig.core->paramToCore(116, absolute);
    rig.panel->reflectPresetOnGUI(true);
    EXPECT_EQ(d->getSelected(), -1);
    EXPECT_EQ(d->getCurrentText(), absolute);
    EXPECT_TRUE(d->GetSelectionByPath().empty());
}

TEST(CabinetPanel, PickingAndLoadingSendTheRelativeFlagFirst)
{
    KWX_NEED_GUI();
    makeCabinetLibrary();
    PanelRig rig("convolver");
    auto* panel = dynamic_cast<convolver_gui*>(rig.panel);
    ASSERT_NE(panel, nullptr);
    rig.automate(kCabinet);
    // A pick in the drop-down: 118 = true, then 116 = the item's path.
    rig.rack.wrapper.events.clear();
    // Set to the opposite first, so that finding it true afterwards proves the pick sent it.
    rig.core->paramToCore(118, false);
    panel->dropDown()->SelectByPath("Room/Hall.wav");
    // The selection is made in code, so the event a user's pick would cause is built by hand with
    // the drop-down's id. ProcessEvent runs the panel's handler at once, and the values can be
    // read on the next line.
    wxCommandEvent pick(wxEVT_COMMAND_COMBOBOX_SELECTED, panel->dropDown()->GetId());
    panel->GetEventHandler()->ProcessEvent(pick);
    EXPECT_TRUE(rig.paramB(118));
    wxString name;
    rig.core->paramFromCore(116, name);
    EXPECT_EQ(name, "Room/Hall.wav");
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
    // Load: the first dialog starts in the library, the next where the last file was.
    std::vector<wxString> starts;
    const wxString chosen = g_sharedDirectory + "/impulses/Room/Hall.wav";
    // The chooser is set on the class and not on this panel, and it refers to local variables of
    // this test. It therefore has to be taken out again before they go, which the nullptr further
    // down does.
    convolver_gui::setFileChooser([&](wxWindow*, const wxString& start) {
        starts.push_back(start);
        return chosen;
    });
    // The folder of the last load is global and may be left over from another test. Emptying it is
    // what makes the first dialog start in the library.
    g_importIrDirectory.clear();
    kvnpanels::clickOnce(rig.find<wxWindow>("IDS_LOAD"));
    EXPECT_FALSE(rig.paramB(118));
    rig.core->paramFromCore(116, name);
    EXPECT_EQ(name, chosen);
    EXPECT_EQ(panel->dropDown()->getCurrentText(), chosen);
    EXPECT_EQ(panel->dropDown()->getSelected(), -1);
    kvnpanels::clickOnce(rig.find<wxWindow>("IDS_LOAD"));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], g_sharedDirectory + "/impulses");
    EXPECT_EQ(starts[1], g_sharedDirectory + "/impulses/Room");
    // A path too long for the preset's name field is refused with a message.
    MessageAnswer messages;
    // The path has 305 characters: the slash, 300 times x and the extension. wxString takes the
    // character first and the count second, the reverse of std::string.
    const wxString tooLong = "/" + wxString('x', 300) + ".wav";
    convolver_gui::setFileChooser([&](wxWindow*, const wxString&) { return tooLong; });
    kvnpanels::clickOnce(rig.find<wxWindow>("IDS_LOAD"));
    convolver_gui::setFileChooser(nullptr);
    rig.core->paramFromCore(116, name);
    EXPECT_EQ(name, chosen);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("too long"), std::string::npos);
    // None of the buttons or the drop-down told the host.
    EXPECT_TRUE(rig.rack.wrapper.events.empty());
}

// ---- levels ---------------------------------------------------------------------------

TEST(LevelsPanel, TheTrimKnobSendsAndReports)
{
    KWX_NEED_GUI();
    PanelRig rig("utl_levels");
    auto* panel = dynamic_cast<utl_levels_gui*>(rig.panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->OnGetButtonsMask(), 0x28);
    kvnpanels::moveEveryControl(rig, kLevels);
    kvnpanels::reflectSendsNothing(rig, kLevels);
}

TEST(LevelsPanel, ALearnTrimsThePeakTo0dBFor49TicksAndReleasesOnThe50th)
{
    KWX_NEED_GUI();
    PanelRig rig("utl_levels");
    auto* panel = dynamic_cast<utl_levels_gui*>(rig.panel);
    ASSERT_NE(panel, nullptr);
    panel->timer()->Stop();
    rig.automate(kLevels);
    auto* learn = rig.find<kwxPushButton>("IDS_LEARN");
    auto* knob = rig.find<kwxControl>("IDS_LEVEL_ADJUST");
    ASSERT_NE(learn, nullptr);
    ASSERT_NE(knob, nullptr);
    struct Case
    {
        double peakDb;
        float trim;
    };
    // The trim is the negative of the peak, as far as the range goes: -6 dB asks for +6, while 40
    // dB would ask for -40 and ends at -32.
    for (const Case c : {Case{40.0, -32.0f}, Case{-6.0, 6.0f}}) {
        SCOPED_TRACE(c.peakDb);
        rig.core->paramToCore(28, 0.0f);
        rig.rack.wrapper.events.clear();
        kvnpanels::click(learn);
        panel->timer()->Stop();
        ASSERT_TRUE(learn->isButtonPressed());
        ASSERT_TRUE(panel->learn().running());
        // Nothing yet: the trim stays.
        panel->tick();
        EXPECT_EQ(rig.paramF(28), 0.0f);
        // Turns decibels into an amplitude: -6 gives exp(-0.693), about 0.5, and 40 gives about
        // 101.6. The divisor has to agree with the module's own conversion, since the trim is
        // checked to within 0.001. The 0 Hz makes it a constant signal, whose peak does not depend
        // on where the blocks fall.
        feed(rig.core, 0.0, std::exp(c.peakDb / 8.656), 0.05);
        int adjusted = 1; // the silent tick counted as a learning tick
        for (int t = 2; t <= 49; ++t) {
            // Overwritten before every tick with a value that is neither expected trim. A match
            // afterwards means that this very tick wrote the trim, not that an earlier one was
            // still standing. Together with the silent tick, the 48 passes give 49.
            rig.core->paramToCore(28, 1.0f);
            panel->tick();
            adjusted += std::fabs(rig.paramF(28) - c.trim) < 1e-3f ? 1 : 0;
            EXPECT_TRUE(learn->isButtonPressed()) << t;
        }
        EXPECT_EQ(adjusted, 49);
        EXPECT_NEAR(knob->getStoredValue(), c.trim, 1e-3f);
        rig.core->paramToCore(28, 1.0f);
        panel->tick(); // the 50th: releases, adjusts nothing
        EXPECT_FALSE(learn->isButtonPressed());
        EXPECT_EQ(rig.paramF(28), 1.0f);
        panel->tick();
        EXPECT_FALSE(panel->learn().running());
        EXPECT_TRUE(rig.rack.wrapper.events.empty()); // learn trims are not reported
    }
    // A knob move cancels a learn and releases the button; the knob's value wins.
    kvnpanels::click(learn);
    panel->timer()->Stop();
    ASSERT_TRUE(panel->learn().running());
    // Moves the knob while the learn is running. The learn trims above left no events, so the
    // report found at the end comes from the knob.
    knob->setValue(-3.0f);
    kvnpanels::fireKnob(panel, knob);
    EXPECT_FALSE(panel->learn().running());
    EXPECT_FALSE(learn->isButtonPressed());
    EXPECT_EQ(rig.paramF(28), -3.0f);
    EXPECT_TRUE(rig.hostHeard(28));
}

// ---- equaliser ---------------------------------------------------------------------------

TEST(EqualiserPanel, EverySliderSendsItsValueAndTellsTheHost)
{
    KWX_NEED_GUI();
    PanelRig rig("fx_gr8");
    ASSERT_NE(dynamic_cast<fx_gr8_gui*>(rig.panel), nullptr);
    kvnpanels::moveEveryControl(rig, equaliserRows());
    kvnpanels::reflectSendsNothing(rig, equaliserRows());
}

TEST(EqualiserPanel, BandTipsResetAndTheTweakButton)
{
    KWX_NEED_GUI();
    PanelRig rig("fx_gr8");
    auto* panel = dynamic_cast<fx_gr8_gui*>(rig.panel);
    ASSERT_NE(panel, nullptr);
    rig.automate(equaliserRows());
    // Band 3 at 4.5: sent, reported, the tip shown.
    kwxControl* band3 = panel->slider(2);
    ASSERT_NE(band3, nullptr);
    EXPECT_EQ(rig.paramF(64), 500.0f);
    rig.rack.wrapper.events.clear();
    band3->setValue(4.5f);
    kvnpanels::fireKnob(panel, band3);
    EXPECT_EQ(rig.paramF(65), 4.5f);
    EXPECT_TRUE(rig.hostHeard(65));
    EXPECT_EQ(band3->getToolTipFormat(), "4.5 dB (500 Hz)");
    EXPECT_NE(g_kwxTipWindow, nullptr);
    // The tip from the move is taken down first. Otherwise the later check for no tip window would
    // find this one and say nothing about the reflection.
    band3->removeTip(true);
    // A reflection renews every tip without showing one.
    rig.core->paramToCore(65, -2.0f);
    panel->reflectPresetOnGUI(true);
    EXPECT_EQ(band3->getToolTipFormat(), "-2.0 dB (500 Hz)");
    EXPECT_EQ(g_kwxTipWindow, nullptr);
    // Reset of band 8: 102 = 0, not reported.
    rig.core->paramToCore(102, 6.0f);
    rig.rack.wrapper.events.clear();
    kvnpanels::click(rig.find<wxWindow>("IDS_RESET8"));
    EXPECT_EQ(rig.paramF(102), 0.0f);
    EXPECT_FALSE(rig.hostHeard(102));
    EXPECT_EQ(panel->slider(7)->getStoredValue(), 0.0f);
    // The tweak button of band N opens item N - 1 with the band gain locked and marked.
    std::vector<Opened>& opened = recordOpeners();
    auto* eq = as<fx_gr8<float, 0>>(rig.core);
    ASSERT_NE(eq, nullptr);
    for (int n : {1, 3, 8}) {
        opened.clear();
        // The buffer from utf8_str() lives until the end of the full expression, so it is valid
        // for the lookup but must not be kept in a pointer of its own.
        kvnpanels::clickOnce(rig.find<wxWindow>(wxString::Format("IDS_TWEAK%d", n).utf8_str()));
        ASSERT_EQ(opened.size(), 1u) << n;
        // The caption is the same for every band tested, so the record and processor addresses are
        // what prove that button N opened item N - 1. Bands 1 and 8 cover both ends of the row.
        EXPECT_EQ(opened[0].record, eq->bandTweak(n - 1)->record) << n;
        EXPECT_EQ(opened[0].processor, eq->bandTweak(n - 1)->processor) << n;
        EXPECT_EQ(opened[0].flags, 0x20002) << n;
        EXPECT_EQ(opened[0].caption, "Tweak");
    }
}
