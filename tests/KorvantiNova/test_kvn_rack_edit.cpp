// Editing the rack on the real engine under a virtual display: the small
// buttons and their grid, module preset files, MIDI learn and clear, the face
// menu and drags driven by the pointer, the module chooser and the developer
// snapshot.
#include "kvnGuiTestEnvironment.h"
#include "kvnGuiRack.h"
#include "kvnRackEditFixture.h"
#include "../primitives/kwxAudioPlugin/gui/kwxGuiTestApp.h"

#include "II_miscCoreAccess.h"
#include "PRESET_AMP_TARVEXZEPHRON.h"
#include "PRESET_TARVEXGLOWCREST.h"
#include "chooseModuleDialog.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxFileSelector.h"
#include "kwxFilmStripControl.h"
#include "kwxGuiWait.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanelBridge.h"
#include "kwxModuleSnapshot.h"
#include "kwxPerspectiveButton.h"
#include "kwxPopupMenu.h"
#include "kwxPushButton.h"
#include "kwxTextFile.h"
#include "kwxcModuleCore.h"
#include "kwxWindowGrab.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// Edits a rack through hand-made wx events, real pointer input and direct calls, then compares the
// engine's record of moves, MIDI requests and preset bytes, the panels and the files on disk with
// what the edit should leave. A GUI test builds an EditRack, chains modules by name and runs the
// event loop before it asks for panels, since these come from the rebuilt view. Modal dialogs
// never wait for a person: a ModalAnswers object alive at that moment answers them. The dialog and
// menu hooks, the last chosen category and the shared and resource folders outlive one test, so
// tests that change them reset or clean them.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_rack_edit"));

using kvnedit::EditRack;
using kwxguitest::pump;

// Runs the event loop and what the GUI thread queued until nothing is left.
void settle()
{
    kwxSettle(pump);
}

// Answers every modal dialog: skinned messages are recorded and answered;
// file selectors get the given path; choosers run the given function.
class ModalAnswers : public wxModalDialogHook
{
public:
    // Registering puts this object in front of every wx modal dialog until it is destroyed, so it
    // must exist before the command that opens a dialog is sent.
    ModalAnswers() { Register(); }
    // Unregistering here ends the hook before the members that Enter writes to are gone.
    ~ModalAnswers() override { Unregister(); }
    std::vector<std::string> messages;
    // The path handed back by the next file selector; left empty, it stands for a selector that
    // the user cancelled.
    wxString selectorPath;
    std::vector<wxString> selectorTitles;
    // Runs while the chooser exists but is not shown. It can send the chooser button events as a
    // user would; left empty, the chooser closes without a choice.
    std::function<void(chooseModuleDialog*)> onChooser;
    std::function<void(kwxFileSelector*)> onSelector;
    // Counts choosers that reached the hook through a modal show; a chooser that a test only
    // constructs is not counted.
    int choosers = 0;

protected:
    // Returning anything but wxID_NONE makes ShowModal return that value at once without showing
    // the dialog. Every path here does so, which keeps a test from standing in a modal loop that
    // nobody ends.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<kwxMessageDialog*>(dialog)) {
            messages.push_back(box->getText().utf8_string());
            return wxOK;
        }
        if (auto* selector = dynamic_cast<kwxFileSelector*>(dialog)) {
            selectorTitles.push_back(selector->GetTitle());
            // The callback runs before the result is written, so it can look at the disk at the
            // moment the selector would open, but a path it set itself would be overwritten below.
            if (onSelector)
                onSelector(selector);
            // The answer travels in the selector's own member, because the return value is 0 for a
            // chosen path and for a cancel alike.
            selector->m_result = selectorPath;
            return 0;
        }
        if (auto* chooser = dynamic_cast<chooseModuleDialog*>(dialog)) {
            ++choosers;
            if (onChooser)
                onChooser(chooser);
            // A choice stays in the chooser itself, so this value is the same whether or not the
            // callback selected a row. As wxID_NONE is -3, -1 still keeps the dialog from showing.
            return -1;
        }
        // A dialog of another kind is cancelled rather than shown, so an unexpected one cannot
        // hang the run.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// A panel whose skin puts the button-group placeholder on it, with a mask of choice.
class PlaceholderPanel : public kwxModulePanel
{
public:
    // The position is taken by reference, so the caller needs a variable of its own for each panel
    // and cannot pass a temporary.
    PlaceholderPanel(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& at, int mask)
        : kwxModulePanel(gui, core, engine, at), m_mask(mask)
    {
    }
    int OnGetButtonsMask() override { return m_mask; }
    wxString OnGetBackgroundBitmap() override { return "chorus_background.jpg"; }
    bool OnCreatePanelAndControls() override
    {
        // The window is made in code instead of from the skin's resource, so only the mask and the
        // placeholder decide which small buttons appear and where. The placeholder's corner at
        // 600,10 is the origin of the button grid; its parent owns it.
        createPlainWindow(wxSize(750, 128));
        new wxWindow(this, XRCID("IDS_BUTTON_GROUP_PLACEHOLDER"), wxPoint(600, 10), wxSize(4, 4));
        return true;
    }

private:
    int m_mask;
};

// Takes the core's whole state as one byte vector, so that two states can be compared with a
// single equality. The block from getPreset belongs to the caller and is freed as an array; its
// length comes only from getPresetSize, so both calls must use the same argument.
std::vector<std::uint8_t> presetBytes(II_miscCoreAccess* core)
{
    const int size = core->getPresetSize(10);
    std::unique_ptr<char[]> block(core->getPreset(10));
    return std::vector<std::uint8_t>(block.get(), block.get() + size);
}

// Hands out an empty folder below the shared directory. Whatever an earlier run left there is
// removed, and a second call with the same name also removes what the first caller wrote.
fs::path scratch(const char* name)
{
    fs::path p = fs::path(g_sharedDirectory.utf8_string()) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The point may lie outside the panel, since the conversion only adds the panel's origin. The
// delete tests use this to aim beyond the right edge.
wxPoint screenOf(kwxModulePanel* panel, int x, int y)
{
    return panel->ClientToScreen(wxPoint(x, y));
}

// Presses at a point of one panel, moves to a point of another (panel
// coordinates of the target), releases.
void dragWithPointer(kwxModulePanel* from, const wxPoint& grab, const wxPoint& screenTarget)
{
    // The grab point is in the source panel's coordinates and must lie in a strip that arms a
    // drag, such as x 8; the target is already in screen coordinates. An ASSERT in here leaves
    // only this helper, so callers check the engine's moves themselves.
    wxUIActionSimulator sim;
    const wxPoint start = screenOf(from, grab.x, grab.y);
    ASSERT_TRUE(kwxMovePointer(sim, start, pump));
    ASSERT_TRUE(kwxRealDown(sim, wxMOUSE_BTN_LEFT, pump));
    ASSERT_TRUE(from->isDragArmed());
    // Four even steps give the panel motions to follow instead of one jump. Multiplying before
    // dividing makes the last step exact: at step 4 the whole distance times 4 / 4 is added, so
    // the pointer ends on the target without a rounding error.
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(kwxMovePointer(sim, start + (screenTarget - start) * step / 4, pump));
    // The release's own place decides where the module lands.
    ASSERT_TRUE(kwxRealUp(sim, wxMOUSE_BTN_LEFT, pump));
}

} // namespace

// ---- small buttons ------------------------------------------------------------------

TEST(KvnRackEdit, ThePlaceholderPlacesTheGridAndTheMaskChoosesTheButtons)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    II_miscCoreAccess* core = nullptr;
    {
        // The core is created straight from the stock list and not put in the chain, so the rack
        // builds no panel for it and the test can hang its own panels on it. For the same reason
        // the test finishes construction with postCtor and deletes the core itself.
        const int stock = rack.engine->stockIndex("chorus");
        core = (*rack.engine->getAvailableCores())[stock].pfnCreateFloat(rack.engine.get());
        ASSERT_NE(core, nullptr);
        static_cast<kwxcModuleCore<float, 0>*>(core)->postCtor();
    }
    struct Case
    {
        int mask;
        // Whether the engine offers tweaking; without it the tweak button is missing even when its
        // mask bit is set.
        bool tweak;
        std::map<std::string, wxPoint> buttons;
    };
    // The cells are 18 pixels apart from the placeholder at 600,10, so 618,28 is second column,
    // second row. A button keeps its cell when others are missing: Load sits at 618,28 for mask
    // 0x2B and for 63. Bit 0x20 gives enable, 0x10 tweak, 0x04 mono/stereo, 0x40 normalize, and
    // the two lowest together load and save; 0x08 adds no button, as 0x28 shows only enable.
    const Case cases[] = {
        {0x2B, true,
         {{"IDS_ENABLE_MODULE", {600, 10}}, {"IDS_LOAD_PRESET", {618, 28}}, {"IDS_SAVE_PRESET", {618, 46}}}},
        {0x28, true, {{"IDS_ENABLE_MODULE", {600, 10}}}},
        {0, true, {}},
        {63, false,
         {{"IDS_ENABLE_MODULE", {600, 10}}, {"IDS_BUTTON_MONO_STEREO", {600, 46}}, {"IDS_LOAD_PRESET", {618, 28}},
          {"IDS_SAVE_PRESET", {618, 46}}}},
        {63, true,
         {{"IDS_ENABLE_MODULE", {600, 10}}, {"IDS_TWEAK", {600, 28}}, {"IDS_BUTTON_MONO_STEREO", {600, 46}},
          {"IDS_LOAD_PRESET", {618, 28}}, {"IDS_SAVE_PRESET", {618, 46}}}},
        {0x40, true, {{"IDS_NORMALIZE_INPUT", {618, 10}}}},
    };
    // Every known button is looked up for each mask, so one that appears without being asked for
    // fails as well as one that is missing.
    const char* every[] = {"IDS_ENABLE_MODULE", "IDS_TWEAK", "IDS_BUTTON_MONO_STEREO", "IDS_NORMALIZE_INPUT",
                           "IDS_LOAD_PRESET", "IDS_SAVE_PRESET"};
    for (const Case& c : cases) {
        // Must be set before the panel is set up, because the buttons are created there.
        rack.engine->tweakAbility = c.tweak;
        // Made anew for each case, as the panel's constructor takes it by reference and could
        // change it.
        wxPoint at(0, 300);
        auto* panel = new PlaceholderPanel(rack.gui, core, rack.engine.get(), at, c.mask);
        EXPECT_EQ(panel->setUpPanel(), 1);
        EXPECT_EQ(panel->FindWindow(XRCID("IDS_BUTTON_GROUP_PLACEHOLDER")), nullptr) << c.mask;
        // The placeholder only marks the place; set-up has to remove it, or a stray 4 by 4 window
        // would stay under the first button.
        for (const char* name : every) {
            wxWindow* button = panel->FindWindow(XRCID(name));
            auto expected = c.buttons.find(name);
            if (expected == c.buttons.end()) {
                EXPECT_EQ(button, nullptr) << std::hex << c.mask << " " << name;
                continue;
            }
            ASSERT_NE(button, nullptr) << std::hex << c.mask << " " << name;
            EXPECT_EQ(button->GetPosition(), expected->second) << std::hex << c.mask << " " << name;
            // The skin has the perspective strip: the rack asks for perspective buttons.
            EXPECT_NE(dynamic_cast<kwxPerspectiveButton*>(button), nullptr) << name;
        }
        EXPECT_EQ(panel->getEnableButton() != nullptr, (c.mask & 0x20) != 0);
        EXPECT_EQ(panel->getTweakButton() != nullptr, c.tweak && (c.mask & 0x10) != 0);
        // A second set-up builds nothing more.
        const std::size_t children = panel->GetChildren().size();
        // Set-up can be called twice. The second call still reports 1 but must add no child, or
        // there would be two buttons with the same id.
        EXPECT_EQ(panel->setUpPanel(), 1);
        EXPECT_EQ(panel->GetChildren().size(), children);
        panel->Destroy();
        pump();
    }
    // Comes after the loop because each panel was given this core; all of them are destroyed by
    // now.
    delete static_cast<kwxcModuleCore<float, 0>*>(core);
}

// Commands are sent to the panel's event handler without a pointer, so the test covers the
// handlers and the two-way link between button look and core state.
TEST(KvnRackEdit, EnableAndMonoStereoFollowTheModule)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    ASSERT_NE(panel, nullptr);
    II_miscCoreAccess* core = rack.engine->core(0);
    ASSERT_NE(panel->getEnableButton(), nullptr);
    ASSERT_NE(panel->getSmallButton(2), nullptr);
    EXPECT_TRUE(kwxModulePanel::isSmallButtonPressed(panel->getEnableButton()));
    // The enable button bypasses the module.
    kwxModulePanel::pressSmallButton(panel->getEnableButton(), false);
    // An event made by hand does not toggle the button as a real click would, which is why the
    // button is released first and the command sent afterwards.
    wxCommandEvent enable(wxEVT_BUTTON, XRCID("IDS_ENABLE_MODULE"));
    panel->GetEventHandler()->ProcessEvent(enable);
    EXPECT_FALSE(core->isEnabled());
    // 114 is the enable parameter's id, the same one the MIDI learn test expects for this button.
    EXPECT_EQ(panel->getLastParamId(), 114);
    // Toggling a stereo module makes it mono and leaves the button released.
    core->setCurrentProcessingChannels(2);
    // The channel count was changed directly in the core, which the button does not see by itself.
    // The panel has to be refreshed before its look can be compared; pressed means stereo.
    panel->reflectPresetOnGUI(true);
    EXPECT_TRUE(kwxModulePanel::isSmallButtonPressed(panel->getSmallButton(2)));
    wxCommandEvent toggle(wxEVT_BUTTON, XRCID("IDS_BUTTON_MONO_STEREO"));
    // The same event object is sent twice: the first takes the core from 2 channels to 1, the
    // second back to 2, with the button following each time.
    panel->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(core->getCurrentProcessingChannels(), 1);
    EXPECT_FALSE(kwxModulePanel::isSmallButtonPressed(panel->getSmallButton(2)));
    panel->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(core->getCurrentProcessingChannels(), 2);
    EXPECT_TRUE(kwxModulePanel::isSmallButtonPressed(panel->getSmallButton(2)));
}

// ---- module presets -----------------------------------------------------------------

TEST(KvnRackEdit, AChorusPresetIsSavedUnderTheModuleSuffixAndComesBack)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    II_miscCoreAccess* core = rack.engine->core(0);
    const fs::path folder = scratch("presets");
    const int size = core->getPresetSize(10);
    ASSERT_GT(size, 8);
    // Taken before any change, so it is the reference for both the written file and the state
    // after loading.
    const std::vector<std::uint8_t> saved = presetBytes(core);

    ModalAnswers answers;
    // Both names must end in the same file: "crunch" gets the module's suffix appended, and
    // "crunch.txt" has its own ending replaced by it.
    for (const char* name : {"crunch", "crunch.txt"}) {
        // Without this the second name would pass on the file the first one left behind.
        fs::remove(folder / "crunch.chorus");
        answers.selectorPath = wxString::FromUTF8((folder / name).string());
        wxCommandEvent save(wxEVT_MENU, XRCID("IDS_SAVE_PRESET"));
        panel->GetEventHandler()->ProcessEvent(save);
        ASSERT_TRUE(fs::exists(folder / "crunch.chorus")) << name;
        // The file is as long as the preset block, with nothing added around it; the loader's size
        // check below rests on this.
        EXPECT_EQ(fs::file_size(folder / "crunch.chorus"), static_cast<std::uintmax_t>(size)) << name;
        EXPECT_FALSE(fs::exists(folder / "crunch.txt"));
    }
    ASSERT_FALSE(answers.selectorTitles.empty());
    EXPECT_EQ(answers.selectorTitles.back(), "Save module parameters");

    // Change the module, then load the file back.
    core->enable(false);
    // Picks whichever of 1 and 2 is not current, so the change is real whatever count the module
    // started with.
    core->setCurrentProcessingChannels(core->getCurrentProcessingChannels() == 1 ? 2 : 1);
    // If the state had not changed, finding the saved bytes after the load would prove nothing.
    ASSERT_NE(presetBytes(core), saved);
    answers.selectorPath = wxString::FromUTF8((folder / "crunch.chorus").string());
    wxCommandEvent load(wxEVT_BUTTON, XRCID("IDS_LOAD_PRESET"));
    panel->GetEventHandler()->ProcessEvent(load);
    EXPECT_EQ(presetBytes(core), saved);
    EXPECT_TRUE(answers.messages.empty());

    // One byte short: the message, and the module stays as it was.
    {
        std::ifstream in(folder / "crunch.chorus", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // One byte less is the smallest size error that the loader must notice.
        bytes.pop_back();
        std::ofstream(folder / "short.chorus", std::ios::binary).write(bytes.data(), bytes.size());
    }
    // The saved file holds an enabled module. Disabling it first means that even a partly applied
    // short file could show up as a difference.
    core->enable(false);
    const std::vector<std::uint8_t> before = presetBytes(core);
    answers.selectorPath = wxString::FromUTF8((folder / "short.chorus").string());
    panel->GetEventHandler()->ProcessEvent(load);
    EXPECT_EQ(presetBytes(core), before);
    // No message had been recorded up to here, so exactly one belongs to the short file.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_NE(answers.messages[0].find("Parameter file format may have changed."), std::string::npos);

    // Cancelled: nothing changes, the panel is shown from the core again.
    answers.selectorPath = wxString();
    panel->GetEventHandler()->ProcessEvent(load);
    EXPECT_EQ(presetBytes(core), before);
    // The core was disabled before the short file was tried and neither load took effect, so the
    // refreshed button must be released.
    EXPECT_EQ(kwxModulePanel::isSmallButtonPressed(panel->getEnableButton()), false);
}

// Calls the save directly with a path whose folder does not exist. Failure is reported in two
// ways, an empty returned path and one message, and the missing folder must not be created on the
// way.
TEST(KvnRackEdit, AFailedSaveIsToldAndLeavesNoFile)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    // Records the error message and also answers it; shown for real, it would wait for a click.
    ModalAnswers answers;
    const fs::path missing = fs::path(g_sharedDirectory.utf8_string()) / "no-such-folder" / "crunch";
    EXPECT_TRUE(panel->saveModulePreset(wxString::FromUTF8(missing.string())).empty());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_NE(answers.messages[0].find("Could not save file"), std::string::npos);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

// A name of dots only (or none) is no name: nothing like "..chorus" is written.
TEST(KvnRackEdit, ANameOfDotsOnlySavesNoHiddenFile)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    const fs::path folder = fs::path(g_sharedDirectory.utf8_string()) / "dots";
    fs::create_directories(folder);
    // The dots are tried as file names inside the folder; the empty entry makes a path that ends
    // in a slash and so has no name at all.
    for (const char* name : {".", "..", "...", ""}) {
        // A new recorder for each name, so that one message is expected every time and not a
        // growing count.
        ModalAnswers answers;
        const std::string path = (folder / name).string() + (*name == '\0' ? "/" : "");
        EXPECT_TRUE(panel->saveModulePreset(wxString::FromUTF8(path)).empty()) << name;
        ASSERT_EQ(answers.messages.size(), 1u) << name;
        EXPECT_NE(answers.messages[0].find("Could not save file"), std::string::npos) << name;
    }
    // Collects anything that was written. The folder was made for this test, so every entry in it
    // counts.
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.push_back(entry.path().filename().string());
    // A path ending in ".." leads to the parent folder, so that is searched too. Other tests keep
    // their folders there, hence only the module suffix counts.
    for (const auto& entry : fs::directory_iterator(folder.parent_path()))
        if (entry.path().filename().string().ends_with(".chorus"))
            written.push_back(entry.path().filename().string());
    // The text after the check is evaluated only when the check fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(written.empty()) << written.front();
}

// A new installation has no preset folder: the save dialog opens on one that
// exists, and the preset goes into it.
TEST(KvnRackEdit, TheFirstModulePresetOfANewInstallationHasItsFolder)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    const fs::path folder = fs::path(g_resourceDirectory.utf8_string()) / "moduleparams";
    fs::remove_all(folder);
    ModalAnswers answers;
    bool existedWhenShown = false;
    // Looks at the disk at the moment the selector would open. A check after the command could not
    // tell a folder made in time from one made later by the save.
    answers.onSelector = [&](kwxFileSelector*) { existedWhenShown = fs::is_directory(folder); };
    answers.selectorPath = wxString::FromUTF8((folder / "first").string());
    // Save comes last on purpose: each pass begins by removing the folder, so a file saved in an
    // earlier pass would be gone before the final check.
    for (const char* command : {"IDS_LOAD_PRESET", "IDS_SAVE_PRESET"}) {
        fs::remove_all(folder);
        existedWhenShown = false;
        wxCommandEvent event(wxEVT_MENU, XRCID(command));
        panel->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(existedWhenShown) << command;
    }
    EXPECT_TRUE(fs::exists(folder / "first.chorus"));
    EXPECT_TRUE(answers.messages.empty());
}

// ---- MIDI learn and clear -----------------------------------------------------------

TEST(KvnRackEdit, MidiLearnAndClearWithoutAParameterStopAfterTheirMessage)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    ModalAnswers answers;
    // Reading the noted control also clears it, so a control left by another test cannot supply a
    // parameter here.
    whichControlInvokedMidiLearnMenu(); // forget any earlier control
    for (const char* name : {"IDS_KWX_CONTROL_MIDI_LEARN", "IDS_KWX_CONTROL_MIDI_CLEAR"}) {
        wxCommandEvent menu(wxEVT_MENU, XRCID(name));
        panel->GetEventHandler()->ProcessEvent(menu);
    }
    EXPECT_EQ(answers.messages.size(), 2u);
    for (const std::string& m : answers.messages)
        EXPECT_EQ(m, "This control cannot be mapped to a midi event.");
    // The message must end the command: neither a dialog nor a clear request may reach the engine
    // after it.
    EXPECT_TRUE(rack.engine->midiDialogs.empty());
    EXPECT_TRUE(rack.engine->midiClears.empty());

    // The enable button maps the enable parameter, and leaves the module as it is.
    ASSERT_NE(panel->getEnableButton(), nullptr);
    // Finding out which parameter a button stands for must not switch the module, so its state is
    // kept for comparison.
    const bool enabled = rack.engine->core(0)->isEnabled();
    weInvokedMidiLearnMenu(panel->getEnableButton());
    wxCommandEvent learn(wxEVT_MENU, XRCID("IDS_KWX_CONTROL_MIDI_LEARN"));
    panel->GetEventHandler()->ProcessEvent(learn);
    ASSERT_EQ(rack.engine->midiDialogs.size(), 1u);
    // The pair is the module's index in the chain and the parameter id, here the first module and
    // the enable parameter.
    EXPECT_EQ(rack.engine->midiDialogs[0], std::make_pair(0, 114));
    EXPECT_EQ(rack.engine->core(0)->isEnabled(), enabled);
    // Still the two messages from the first part, so a mappable control brings up none.
    EXPECT_EQ(answers.messages.size(), 2u);
}

TEST(KvnRackEdit, MidiLearnOfAControlThatSendsOpensTheDialogForItsParameter)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus", "wah"});
    pump();
    kwxModulePanel* panel = rack.panel(1);
    // A control whose handler sends parameter 12 through the panel.
    auto* knob = new kwxPushButton(panel, wxID_ANY, wxPoint(300, 20), wxSize(16, 16));
    // Nothing but this handler ties the knob to parameter 12, so the id that reaches the engine
    // can only come from the handler being run. The panel is second in the chain, which gives the
    // pair 1 and 12.
    panel->Bind(wxEVT_BUTTON, [panel](wxCommandEvent&) { panel->paramToCore(12, 1.0f, false); }, knob->GetId());
    ModalAnswers answers;
    weInvokedMidiLearnMenu(knob);
    wxCommandEvent learn(wxEVT_MENU, XRCID("IDS_KWX_CONTROL_MIDI_LEARN"));
    panel->GetEventHandler()->ProcessEvent(learn);
    ASSERT_EQ(rack.engine->midiDialogs.size(), 1u);
    EXPECT_EQ(rack.engine->midiDialogs[0], std::make_pair(1, 12));
    // The learn command has used up the noted control, so it must be noted again before the clear.
    weInvokedMidiLearnMenu(knob);
    wxCommandEvent clear(wxEVT_MENU, XRCID("IDS_KWX_CONTROL_MIDI_CLEAR"));
    panel->GetEventHandler()->ProcessEvent(clear);
    ASSERT_EQ(rack.engine->midiClears.size(), 1u);
    EXPECT_EQ(rack.engine->midiClears[0], std::make_pair(1, 12));
    EXPECT_TRUE(answers.messages.empty());
}

// ---- the face menu and the pointer ----------------------------------------------------

TEST(KvnRackEdit, TheStripsArmADragAndTheFaceOpensTheMenu)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah", "chorus"});
    settle();
    kwxModulePanel* panel = rack.panel(1);
    // The x values below hold only for this width. A drag is armed up to x 31 on the left and from
    // 719, which is 750 - 31, on the right; 32 and 718 are the first points of the face on either
    // side.
    ASSERT_EQ(panel->GetSize().x, 750);
    int menus = 0;
    // Stands in for the popup menu: it counts the request and picks nothing, so no menu window
    // opens. It refers to the local counter and must be replaced before the test ends.
    kwxPopupMenuChooser previous = kwxSetPopupMenuChooser([&menus](wxWindow*, wxMenu&) {
        ++menus;
        return wxID_NONE;
    });
    wxUIActionSimulator sim;
    struct Case
    {
        int x;
        bool drag;
    };
    for (const Case c : {Case{31, true}, Case{32, false}, Case{718, false}, Case{719, true}}) {
        menus = 0;
        ASSERT_TRUE(kwxMovePointer(sim, screenOf(panel, c.x, 100), pump));
        ASSERT_TRUE(kwxRealDown(sim, wxMOUSE_BTN_LEFT, pump));
        EXPECT_EQ(panel->isDragArmed(), c.drag) << c.x;
        ASSERT_TRUE(kwxRealUp(sim, wxMOUSE_BTN_LEFT, pump));
        EXPECT_FALSE(panel->isDragArmed()) << c.x;
        // One click gives either an armed drag or one menu, never both. The count is read after
        // the release, so it covers the whole click.
        EXPECT_EQ(menus, c.drag ? 0 : 1) << c.x;
    }
    EXPECT_TRUE(rack.engine->moves.empty()); // released on itself
    // The chooser is shared by the whole process, and the next menu test needs the real popup
    // window.
    kwxSetPopupMenuChooser(previous);
}

// Tests the placement as pure arithmetic with made-up screens, so it needs no window and no
// particular display size.
TEST(KvnRackEdit, APopupLevelStaysOnTheScreen)
{
    const wxRect screen(0, 0, 1280, 1024);
    struct Case
    {
        wxPoint pointer;
        wxSize size;
        wxPoint at;
    };
    // The wanted corner is the pointer less 2 and 6, so 400,300 gives 398,294. At y 960 a height
    // of 330 would pass 1024, so the top becomes 1024 - 330 = 694; likewise x becomes 1280 - 180 =
    // 1100. The top and left limits win over these: a height of 1400 would give -376, which is
    // raised to 0.
    const Case cases[] = {
        {{400, 300}, {180, 330}, {398, 294}},   // room enough: at the pointer
        {{400, 960}, {180, 330}, {398, 694}},   // low: moved up to end at the bottom
        {{1250, 300}, {180, 330}, {1100, 294}}, // at the right edge: moved left
        {{1, 2}, {180, 330}, {0, 0}},           // in the corner: not above or left of it
        {{400, 500}, {180, 1400}, {398, 0}},    // taller than the screen: from its top
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxPlacePopupLevel(c.pointer, c.size, screen), c.at) << c.pointer.x << "," << c.pointer.y;
    // A second screen right of the first keeps its own edges.
    EXPECT_EQ(kwxPlacePopupLevel({1300, 1000}, {180, 330}, wxRect(1280, 0, 1024, 768)), wxPoint(1298, 438));
}

// The face menu of a panel low on the screen, opened by a real click: all of
// it lies on the screen, so that its last entry can be reached.
TEST(KvnRackEdit, TheFaceMenuOpenedLowOnTheScreenStaysOnIt)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah", "fx_03", "delay2", "utl_levels", "reverb_2", "compressor_simple"});
    // The click below is at a fixed point of the screen, so the frame has to start at the screen's
    // corner for a panel to lie there.
    rack.frame->Move(0, 0);
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    settle();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // Low enough that the menu has to move up to fit. The long chain above exists so that some
    // panel reaches this height.
    const wxPoint click(400, 960);
    kwxModulePanel* low = nullptr;
    // The panel is searched by position because the modules differ in height, so the index of the
    // one under the pointer is not known beforehand.
    for (int i = 0; i < rack.engine->getCurrentModuleNumber(); ++i)
        if (kwxModulePanel* p = rack.panel(i); p != nullptr && p->GetScreenRect().Contains(click))
            low = p;
    ASSERT_NE(low, nullptr) << "no panel under the pointer at y 960";
    wxUIActionSimulator sim;
    ASSERT_TRUE(kwxMovePointer(sim, click, pump));
    ASSERT_TRUE(kwxRealClick(sim, wxMOUSE_BTN_LEFT, pump));
    // The popup is a real window that appears some time after the click, so it is waited for and
    // then left to settle before it is measured.
    ASSERT_TRUE(kwxWaitFor("the face menu", [] { return kwxPopupMenu::current() != nullptr; }, pump));
    kwxPopupMenu* menu = kwxPopupMenu::current();
    ASSERT_TRUE(kwxSettleWindow(menu));
    const wxRect shown = menu->GetScreenRect();
    EXPECT_TRUE(screen.Contains(shown)) << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
    // The position alone is not enough: a menu that was cut to fit would lie on the screen too.
    // Its size must still be the full layout size.
    EXPECT_EQ(shown.GetSize(), wxSize(menu->layout().width, menu->layout().height));
    EXPECT_GT(menu->menu()->GetMenuItemCount(), 10u);
    const kwxWindowGrab shot = kwxGrabWindow(menu);
    ASSERT_TRUE(shot.ok()) << shot.error;
    EXPECT_EQ(wxSize(shot.width, shot.height), shown.GetSize());
    EXPECT_FALSE(shot.isOneColour());
    // The last entry shows: its row holds text, not one colour.
    const wxRect last = menu->itemRects().back();
    // The inset of 4 and 2 pixels keeps the row's edges out of the count. An empty row could show
    // its background alone, while drawn text adds further shades.
    EXPECT_GT(shot.distinctColours(last.x + 4, last.y + 2, last.width - 8, last.height - 4), 2);
    // A grab of the screen around it, as the player sees the rack and the menu.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const kwxWindowGrab whole = kwxGrabX11Window(display, DefaultRootWindow(display));
    // The screen picture is only for a person to look at, so a failed grab of the whole screen
    // does not fail the test. The crop begins at 560 and is 464 high, which ends at 1024.
    XCloseDisplay(display);
    if (whole.ok())
        whole.crop(0, 560, 820, 464).writePng(kwxScreenshotPath("face-menu-low-on-the-screen"));
    // Closed and waited for, so that the popup does not stay up over later tests.
    menu->closeParentMenu();
    EXPECT_TRUE(kwxWaitFor("the face menu to close", [] { return kwxPopupMenu::current() == nullptr; }, pump));
}

TEST(KvnRackEdit, TheFaceMenuShowsTheModuleState)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "utl_splitter_merge"});
    pump();
    struct State
    {
        bool mono, stereo, monoEnabled, stereoEnabled, tweakEnabled, loadEnabled;
        int items;
    };
    // Reads the entries that depend on the module into one record, so each state of the module can
    // be checked with the same code.
    auto stateOf = [](wxMenu* menu) {
        State s{};
        auto item = [menu](const char* n) { return menu->FindItem(XRCID(n)); };
        s.mono = item("IDS_FORCE_MONO")->IsChecked();
        s.stereo = item("IDS_FORCE_STEREO")->IsChecked();
        s.monoEnabled = item("IDS_FORCE_MONO")->IsEnabled();
        s.stereoEnabled = item("IDS_FORCE_STEREO")->IsEnabled();
        s.tweakEnabled = item("IDS_TWEAK")->IsEnabled();
        s.loadEnabled = item("IDS_LOAD_PRESET")->IsEnabled();
        // Separators are left out, so the count is that of the entries a user can choose.
        int n = 0;
        for (wxMenuItem* i : menu->GetMenuItems())
            n += i->IsSeparator() ? 0 : 1;
        s.items = n;
        return s;
    };
    kwxModulePanel* chorus = rack.panel(0);
    rack.engine->core(0)->setCurrentProcessingChannels(2);
    // The caller owns the built menu. It shows the state at the time of building, so after each
    // change to the module or engine a new one is built instead of reading the old one again.
    std::unique_ptr<wxMenu> menu(chorus->buildFaceMenu());
    ASSERT_NE(menu, nullptr);
    State s = stateOf(menu.get());
    EXPECT_EQ(s.items, 12);
    EXPECT_TRUE(s.stereo);
    EXPECT_FALSE(s.mono);
    EXPECT_TRUE(s.monoEnabled && s.stereoEnabled && s.tweakEnabled && s.loadEnabled);
    rack.engine->core(0)->setCurrentProcessingChannels(1);
    rack.engine->tweakAbility = false;
    menu.reset(chorus->buildFaceMenu());
    s = stateOf(menu.get());
    EXPECT_TRUE(s.mono);
    EXPECT_FALSE(s.stereo);
    EXPECT_FALSE(s.tweakEnabled);
    // A splitter: both channel entries off, and every x opens the menu.
    kwxModulePanel* splitter = rack.panel(1);
    // The splitter entry puts a pair into the chain; 1 marks its first half and 2 its second, as
    // the drop tests also rely on.
    ASSERT_EQ(rack.engine->core(1)->isSplitterModule(), 1);
    menu.reset(splitter->buildFaceMenu());
    s = stateOf(menu.get());
    EXPECT_FALSE(s.monoEnabled);
    EXPECT_FALSE(s.stereoEnabled);
    // On an ordinary panel these x values lie in the drag strips. A splitter has no strips, so all
    // of them belong to the face.
    for (int x : {0, 31, 719, 749})
        EXPECT_EQ(splitter->zoneAt(x), kwxModulePanel::Zone::face) << x;

    // A chosen entry arrives as a command: Mono makes the module mono.
    rack.engine->core(0)->setCurrentProcessingChannels(2);
    // Answers as if the user had picked Mono, which tests the way from a chosen entry to the core
    // without a menu window.
    kwxPopupMenuChooser previous = kwxSetPopupMenuChooser([](wxWindow*, wxMenu&) { return XRCID("IDS_FORCE_MONO"); });
    PopupMenuWrapper(chorus, chorus->buildFaceMenu());
    settle();
    EXPECT_EQ(rack.engine->core(0)->getCurrentProcessingChannels(), 1);
    kwxSetPopupMenuChooser(previous);
}

TEST(KvnRackEdit, DropsMoveTheModuleToWhereItLands)
{
    KWX_NEED_GUI();
    struct Case
    {
        const char* what;
        std::vector<const char*> chain;
        int from;
        int target; // chain index; -1 header, -2 the first filler
        // The source and destination index that the engine receives.
        std::pair<int, int> move;
    };
    // A drop on the header means index 0. A drop on the filler means the last place, which is 4 in
    // a chain of five. A drop on a module gives that module's own index.
    const Case cases[] = {
        {"header", {"chorus", "wah", "fx_03", "delay2", "utl_levels"}, 2, -1, {2, 0}},
        {"filler", {"chorus", "wah", "fx_03", "delay2", "utl_levels"}, 2, -2, {2, 4}},
        {"module", {"chorus", "wah", "fx_03", "delay2"}, 3, 1, {3, 1}},
    };
    for (const Case& c : cases) {
        // A new rack for each case starts with an empty move record and the original order.
        EditRack rack(16);
        // Each call adds to the end of the chain, so calling it once per name builds the chain in
        // the listed order.
        for (const char* name : c.chain)
            rack.chain({name});
        settle();
        kwxModulePanel* from = rack.panel(c.from);
        kwxModulePanel* target = c.target == -1   ? rack.gui->getHeaderPanel()
                                 : c.target == -2 ? rack.gui->getFillerPanel(0)
                                                  : rack.panel(c.target);
        ASSERT_NE(target, nullptr) << c.what;
        // The same point is used in source and target, so the drag is straight down or up and
        // never nears the sideways delete limit.
        dragWithPointer(from, wxPoint(8, 20), screenOf(target, 8, 20));
        ASSERT_EQ(rack.engine->moves.size(), 1u) << c.what;
        EXPECT_EQ(rack.engine->moves[0], c.move) << c.what;
    }
}

// A splitter as target is treated by the direction of the drag, so both directions are tried, each
// on a rack of its own.
TEST(KvnRackEdit, DropsOnASplitterLandAfterItFromBelow)
{
    KWX_NEED_GUI();
    {
        EditRack rack(16);
        // chorus, splitter A (1), splitter B (2), then wah put after B, merge.
        rack.chain({"chorus", "utl_splitter_merge"});
        rack.engine->insertModuleAfter(rack.engine->core(2), rack.engine->stockIndex("wah"));
        // The insert went straight to the engine, so the view has to be told to rebuild before it
        // has a panel for the wah.
        rack.gui->refreshModuleConfiguration(true);
        settle();
        ASSERT_EQ(rack.engine->core(1)->isSplitterModule(), 1);
        ASSERT_EQ(rack.engine->core(2)->isSplitterModule(), 2);
        ASSERT_STREQ(rack.engine->core(3)->getName(), "wah");
        dragWithPointer(rack.panel(3), wxPoint(8, 20), screenOf(rack.panel(1), 8, 20));
        ASSERT_EQ(rack.engine->moves.size(), 1u);
        // From index 3 up onto the splitter at 1 gives 2 and not 1: the module lands behind the
        // first half, inside the split, rather than in front of it.
        EXPECT_EQ(rack.engine->moves[0], std::make_pair(3, 2));
    }
    {
        EditRack rack(16);
        rack.chain({"chorus", "utl_splitter_merge"});
        settle();
        ASSERT_EQ(rack.engine->core(2)->isSplitterModule(), 2);
        dragWithPointer(rack.panel(0), wxPoint(8, 20), screenOf(rack.panel(2), 8, 20));
        ASSERT_EQ(rack.engine->moves.size(), 1u);
        // From above, the second half's own index 2 is used without an added step.
        EXPECT_EQ(rack.engine->moves[0], std::make_pair(0, 2));
    }
}

namespace {

// Of a chorus, wah, fx_03 rack the wah was deleted, and nothing was moved.
void expectOnlyTheWahDeleted(EditRack& rack)
{
    // Holds only if the move record was empty before the drag. A count of 2 shows that one module
    // went, and the failed search by name shows which. The search takes a non-const string, hence
    // the cast.
    EXPECT_TRUE(rack.engine->moves.empty());
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 2);
    EXPECT_EQ(rack.engine->findFirstModule(const_cast<char*>("wah")), nullptr);
}

} // namespace

TEST(KvnRackEdit, ElevenPixelsSidewaysDeletesAndTenDoesNot)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah", "fx_03"});
    settle();
    kwxModulePanel* panel = rack.panel(1);
    // The delete limit is measured from the panel's right edge: width + 10 still counts as over
    // the rack, width + 11 does not. For a width of 750 these are x 760 and 761.
    const int width = panel->GetSize().x;
    // Ten beyond the edge over another panel: a move, not a delete.
    dragWithPointer(panel, wxPoint(8, 20), screenOf(rack.panel(2), width + 10, 20));
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 3);
    ASSERT_EQ(rack.engine->moves.size(), 1u);
    EXPECT_EQ(rack.engine->moves[0], std::make_pair(1, 2));
    settle();
    // The first drag has left a move in the record, which would spoil the check that the second
    // drag only deletes.
    rack.engine->moves.clear();
    // The first drag asked for a new order, so the wah's index is looked up by name and its panel
    // fetched again instead of using the old pointer.
    const int wah = rack.engine->indexOfModuleCore(rack.engine->findFirstModule(const_cast<char*>("wah")));
    ASSERT_GE(wah, 0);
    panel = rack.panel(wah);
    // The target is on the panel's own row, so only the sideways distance can decide.
    dragWithPointer(panel, wxPoint(8, 20), screenOf(panel, width + 11, 20));
    settle();
    expectOnlyTheWahDeleted(rack);
}

// A quick throw off the rack whose last motions a busy GUI never saw: the
// release itself, beyond the edge, deletes.
TEST(KvnRackEdit, AReleaseBeyondTheEdgeDeletesWhateverMotionsCameBefore)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah", "fx_03"});
    settle();
    kwxModulePanel* panel = rack.panel(1);
    const int width = panel->GetSize().x;
    wxUIActionSimulator sim;
    const wxPoint start = screenOf(panel, 8, 20);
    ASSERT_TRUE(kwxMovePointer(sim, start, pump));
    ASSERT_TRUE(kwxRealDown(sim, wxMOUSE_BTN_LEFT, pump));
    // Seen: a motion over the next panel, inside the rack.
    ASSERT_TRUE(kwxMovePointer(sim, screenOf(rack.panel(2), 40, 20), pump));
    // Makes sure the panel's last known state is a plain move onto the next panel. Otherwise the
    // delete could come from an earlier motion and not from the release.
    ASSERT_TRUE(kwxWaitFor("the motion over the next panel",
                           [&] { return panel->getDropTarget() == rack.panel(2); }, pump));
    // Not seen: the rest of the throw; the release comes from beyond the edge.
    wxMouseEvent up(wxEVT_LEFT_UP);
    // The event is addressed to the dragged panel, so its position must be in that panel's
    // coordinates although the point was worked out from another one.
    up.SetEventObject(panel);
    up.SetPosition(panel->ScreenToClient(screenOf(rack.panel(2), width + 40, 20)));
    panel->GetEventHandler()->ProcessEvent(up);
    // The real button is still down after the hand-made release. Letting it go keeps it from
    // staying pressed for later tests, and it must not edit the chain a second time.
    ASSERT_TRUE(kwxRealUp(sim, wxMOUSE_BTN_LEFT, pump));
    expectOnlyTheWahDeleted(rack);
}

// Drives press, move and release by direct calls in the panel's coordinates, so each state in
// between can be read without waiting for pointer events.
TEST(KvnRackEdit, TheDragFeedbackShowsTheStateItWouldDrop)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah", "fx_03"});
    settle();
    kwxModulePanel* panel = rack.panel(0);
    const int height = panel->GetSize().y;
    // The grab point 5,10 is kept for the whole drag; the ghost's position is worked out from it.
    panel->dragPress(wxPoint(5, 10));
    ASSERT_TRUE(panel->isDragArmed());
    ASSERT_NE(panel->getDragCanvas(), nullptr);
    panel->dragMove(wxPoint(5, 10));
    // Over its own place the panel is its own drop target, which means that nothing would happen.
    EXPECT_EQ(panel->getDropTarget(), panel);
    EXPECT_EQ(panel->getDragFeedback().kind, kwxDragFeedback::Kind::none);
    panel->dragMove(wxPoint(5, height + 20));
    EXPECT_EQ(panel->getDropTarget(), rack.panel(1));
    EXPECT_EQ(panel->getDragFeedback().kind, kwxDragFeedback::Kind::move);
    // The ghost keeps the pointer at the height where it was grabbed: pointer height + 20 less
    // grab 10 gives the panel's top + height + 10.
    EXPECT_EQ(panel->getDragFeedback().ghostY, panel->GetPosition().y + height + 10);
    // 761 is 11 beyond the width of 750, the first x that deletes. Going back by one pixel to 760
    // must undo that.
    panel->dragMove(wxPoint(761, height + 20));
    EXPECT_TRUE(panel->isDeleteOnDrop());
    EXPECT_EQ(panel->getDragFeedback().kind, kwxDragFeedback::Kind::remove);
    // Dragging back clears the delete state.
    panel->dragMove(wxPoint(760, height + 20));
    EXPECT_FALSE(panel->isDeleteOnDrop());
    panel->dragMove(wxPoint(5, 10));
    panel->dragRelease();
    EXPECT_FALSE(panel->isDragArmed());
    // The canvas exists only during a drag, from press to release.
    EXPECT_EQ(panel->getDragCanvas(), nullptr);
    EXPECT_TRUE(rack.engine->moves.empty());
}

// A drag by the real pointer, read from the screen half-way: the rack as it
// was, the faint copy of the panel under the pointer and the move marker
// over the panel it would land on, on every row the drag has passed.
TEST(KvnRackEdit, ADragGrabbedMidWayShowsTheCopyAndTheMarker)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah", "fx_03", "delay2"});
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    settle();
    kwxModulePanel* panel = rack.panel(0);
    kwxModulePanel* target = rack.panel(2);
    wxUIActionSimulator sim;
    const wxPoint start = screenOf(panel, 8, 20);
    ASSERT_TRUE(kwxMovePointer(sim, start, pump));
    ASSERT_TRUE(kwxRealDown(sim, wxMOUSE_BTN_LEFT, pump));
    ASSERT_TRUE(panel->isDragArmed());
    // Down in small steps over every panel in between, then to the target.
    const wxPoint end = screenOf(target, 8, 20);
    // Small steps make the ghost pass over the rows in between, so a band that was not restored
    // behind it would be left in the picture and found below.
    for (int step = 1; step <= 12; ++step)
        ASSERT_TRUE(kwxMovePointer(sim, start + (end - start) * step / 12, pump));
    // The ghost's expected top is the end point in panel coordinates less the grab height of 20.
    // As start and end are at the same point of their panels, this is the top of the target's
    // place.
    const int ghostAtEnd = panel->GetPosition().y + panel->ScreenToClient(end).y - 20;
    // The drawing can lag behind the pointer, so the test waits for the ghost itself to arrive
    // before it takes the picture.
    ASSERT_TRUE(kwxWaitFor("the drag drawn at the target",
                           [&] { return panel->getDragFeedback().ghostY == ghostAtEnd; }, pump));
    settle();
    wxWindow* overlay = panel->getDragOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(kwxSettleWindow(overlay));
    // Reads back what the overlay window really shows. Comparing it with the canvas tells a drag
    // composed correctly from one that also reached the screen.
    const kwxWindowGrab shot = kwxGrabWindow(overlay);
    ASSERT_TRUE(shot.ok()) << shot.error;
    shot.writePng(kwxScreenshotPath("drag-in-progress"));
    EXPECT_EQ(panel->getDragFeedback().kind, kwxDragFeedback::Kind::move);
    EXPECT_EQ(panel->getDropTarget(), target);
    const kwxBitmap* canvas = panel->getDragCanvas();
    ASSERT_NE(canvas, nullptr);
    // What shows is the canvas as composed, on every row from the top of the
    // rack to below the ghost (the rows the drag has passed included).
    const int ghostY = panel->getDragFeedback().ghostY;
    const int height = panel->GetSize().y;
    // Ends at the ghost's lower edge, or earlier if the picture or the canvas is shorter, so that
    // no pixel outside either one is read.
    const int bottom = std::min({shot.height, canvas->GetHeight(), ghostY + height});
    const int width = std::min(shot.width, canvas->GetWidth());
    long differing = 0;
    // Every third row and column is compared, about one pixel in nine, which is enough to find a
    // leftover band and keeps the loop short.
    for (int y = 0; y < bottom; y += 3)
        for (int x = 0; x < width; x += 3) {
            unsigned char r, g, b, a;
            canvas->getPixel(x, y, r, g, b, a);
            const std::uint32_t p = shot.at(x, y);
            // The distance is the sum over red, green and blue, so a small rounding difference in
            // each channel stays below the limit of 24.
            const int d = std::abs(static_cast<int>((p >> 16) & 0xFF) - r) +
                          std::abs(static_cast<int>((p >> 8) & 0xFF) - g) + std::abs(static_cast<int>(p & 0xFF) - b);
            differing += d > 24 ? 1 : 0;
        }
    EXPECT_LT(differing, 20) << "pixels that differ from the composed drag";
    // The ghost band is the panel's picture, faint, not a flat band.
    EXPECT_GT(shot.distinctColours(0, ghostY, width, height), 200);
    // The marker sits at the ghost's centre: the canvas shows it there, so
    // the move marker's own picture is in the grab.
    kwxBitmap marker(g_resourceDirectory + "/skins/move_here.png", wxBITMAP_TYPE_ANY);
    ASSERT_TRUE(marker.Ok());
    // Centres the marker in the ghost, with 750 as the panel's width. The crop is of the marker's
    // own size, so the colours counted come from that place only.
    const int mx = 750 / 2 - marker.GetWidth() / 2, my = ghostY + height / 2 - marker.GetHeight() / 2;
    const kwxWindowGrab markerArea = shot.crop(mx, my, marker.GetWidth(), marker.GetHeight());
    ASSERT_TRUE(markerArea.ok());
    EXPECT_GT(markerArea.distinctColours(0, 0, markerArea.width, markerArea.height), 30);
    // The frame around the target's place is red: its top edge.
    auto reddish = [&](int x, int y) {
        // Red must exceed twice the green by more than 40. A grey pixel cannot pass, since its
        // value would have to be larger than twice itself plus 40; pure red at 255 against 0 does.
        const std::uint32_t p = shot.at(x, y);
        return static_cast<int>((p >> 16) & 0xFF) > 2 * static_cast<int>((p >> 8) & 0xFF) + 40;
    };
    int red = 0;
    // Looks at 500 columns away from the panel's ends and accepts red in either of two rows, so a
    // frame line one pixel lower still counts. More than 450 hits mean an almost unbroken line.
    for (int x = 100; x < 600; ++x)
        red += reddish(x, ghostY) || reddish(x, ghostY + 1) ? 1 : 0;
    EXPECT_GT(red, 450);
    // The picture and the canvas are checked while the button is held, as the release ends the
    // drag and frees the canvas.
    ASSERT_TRUE(kwxRealUp(sim, wxMOUSE_BTN_LEFT, pump));
    EXPECT_FALSE(panel->isDragArmed());
    ASSERT_EQ(rack.engine->moves.size(), 1u);
    EXPECT_EQ(rack.engine->moves[0], std::make_pair(0, 2));
}

TEST(KvnRackEdit, DragFeedbackRestoresTheOldBandAndDrawsTheNew)
{
    // Pure composition: a grey snapshot, a white 100 x 20 background.
    kwxBitmap snapshot(200, 100);
    // One flat grey of 50 under a background of 250 makes each blend a single number that can be
    // worked out by hand.
    snapshot.set(wxColour(50, 50, 50), 0, 0, 200, 100, 1.0f);
    kwxBitmap canvas(200, 100);
    canvas.fastBlit(&snapshot, 0, 0, 200, 100, 0, 0);
    kwxBitmap background(100, 20);
    background.set(wxColour(250, 250, 250), 0, 0, 100, 20, 1.0f);
    kwxDragFeedback ghost;
    ghost.ghostY = 10;
    int top = 0, bottom = 0;
    // The old band is given as 0 to 100 and the new ghost covers 10 to 30, so the range to redraw
    // is the union, 0 to 100.
    kwxComposeDragFeedback(&canvas, &snapshot, &background, nullptr, nullptr, 0, 100, ghost, 20, &top, &bottom);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 100);
    unsigned char r, g, b, a;
    canvas.getPixel(5, 15, r, g, b, a);
    // 50 + 0.25 * 200 = 100, with 2 allowed for rounding.
    EXPECT_NEAR(r, 50 + 0.25 * 200, 2); // a quarter of the ghost
    ghost.ghostY = 60;
    ghost.kind = kwxDragFeedback::Kind::move;
    // The old band 10 to 30 and the new ghost at 60 to 80 give the range 10 to 80; the rows
    // between the two are included.
    kwxComposeDragFeedback(&canvas, &snapshot, &background, nullptr, nullptr, 10, 30, ghost, 20, &top, &bottom);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, 80);
    canvas.getPixel(5, 15, r, g, b, a);
    EXPECT_EQ(r, 50); // the old band is the snapshot again
    canvas.getPixel(5, 65, r, g, b, a);
    // A ghost that would move the module is drawn stronger: 50 + 0.66 * 200 = 182.
    EXPECT_NEAR(r, 50 + 0.66 * 200, 2);
}

// ---- the module chooser --------------------------------------------------------------

TEST(KvnRackEdit, TheChooserNumbersItsButtonsAndFollowsTheScreenWidth)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    int width = 810;
    // The dialog asks this function for the screen width instead of the display, so the column
    // limit can be tested on any screen. It refers to the local variable, so the old source must
    // be put back before the test ends.
    auto previousWidth = chooseModuleDialog::setScreenWidthSource([&width] { return width; });
    const kwxModuleCoreInfoList& cores = *rack.engine->getAvailableCores();
    chooseModuleDialog dialog(rack.gui, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512),
                              wxDEFAULT_DIALOG_STYLE);
    dialog.loadCategoriesAndModules(*rack.engine->getAvailableCategories(), cores, 5);
    // A category's button has the id 21000 plus the category number, and a module's Select button
    // has 20000 plus the module's index in the list passed in.
    for (const MODULE_CORE_CATEGORIES& category : *rack.engine->getAvailableCategories())
        EXPECT_NE(dynamic_cast<kwxPushButton*>(dialog.FindWindow(21000 + category.iNumber)), nullptr);
    int rows = 0;
    for (std::size_t i = 0; i < cores.size(); ++i) {
        wxWindow* select = dialog.FindWindow(20000 + static_cast<int>(i));
        // A row exists only for an available module of the shown category; for all others no
        // window may be found under their id.
        const bool shown = cores[i].iCategory == 5 && cores[i].bAvailable;
        EXPECT_EQ(select != nullptr, shown) << cores[i].strName;
        rows += shown ? 1 : 0;
    }
    EXPECT_EQ(rows, 6); // the stomp boxes
    EXPECT_EQ(dialog.getColumns(), 2);
    width = 809;
    // Changing the width alone does nothing to a dialog already built. Pressing the category again
    // rebuilds the rows, and now 809 falls on the one-column side of the limit while 810 gave two.
    dialog.pressButtonInGroup(5);
    EXPECT_EQ(dialog.getColumns(), 1);
    // "Select" on a row hands back the module's index in the caller's list.
    const int wah = rack.engine->stockIndex("wah");
    wxCommandEvent select(wxEVT_BUTTON, 20000 + wah);
    dialog.GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(dialog.getChosenModule(), wah);
    chooseModuleDialog::setScreenWidthSource(previousWidth);

    // "Cancel" leaves the shown chooser without a module.
    chooseModuleDialog modal(rack.gui, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512), wxDEFAULT_DIALOG_STYLE);
    modal.loadCategoriesAndModules(*rack.engine->getAvailableCategories(), cores, 5);
    auto* cancel = dynamic_cast<wxButton*>(modal.FindWindow(wxID_CANCEL));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    // Queued before the dialog is shown and run by its modal loop. Without it ShowModal would wait
    // for a click that nobody makes; no ModalAnswers is active here, as it would keep the dialog
    // from running at all.
    modal.CallAfter([cancel] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(cancel);
        cancel->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(modal.ShowModal(), wxID_CANCEL);
    // -1 means that no module was chosen.
    EXPECT_EQ(modal.getChosenModule(), -1);
}

TEST(KvnRackEdit, TheChooserKeepsTheLastCategoryAndHidesTheMergeBesideASplitter)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    // This flag and the last category live as long as the process, so earlier tests would
    // otherwise decide which category the first chooser opens on.
    g_moduleChooserShown = false; // as in a new process
    ModalAnswers answers;
    bool mergeOffered = false;
    int shownCategory = -1;
    answers.onChooser = [&](chooseModuleDialog* dialog) {
        // Must be read first, because the events sent below change the category.
        shownCategory = g_selectedModuleCategory;
        wxCommandEvent tools(wxEVT_BUTTON, 21000 + 6);
        dialog->GetEventHandler()->ProcessEvent(tools);
        // The row exists only if the module is offered, so the search for its Select button
        // answers the question. Its category has to be shown first.
        mergeOffered = dialog->FindWindow(20000 + rack.mergeIndex) != nullptr;
        // The user picks the Effects category.
        wxCommandEvent pick(wxEVT_BUTTON, 21000 + 1);
        // Leaves category 1 as the last one chosen, which the later choosers are expected to
        // remember.
        dialog->GetEventHandler()->ProcessEvent(pick);
    };
    kwxModulePanel* panel = rack.panel(0);
    EXPECT_EQ(panel->askUserChooseModule(false), -1);
    EXPECT_EQ(shownCategory, 4); // Amps first
    EXPECT_TRUE(mergeOffered);
    EXPECT_EQ(g_selectedModuleCategory, 1);
    // Replacing opens on the module's own category.
    panel->askUserChooseModule(true);
    EXPECT_EQ(shownCategory, 5);
    // Inserting again opens on the category shown last, not on Amps.
    g_selectedModuleCategory = 1;
    panel->askUserChooseModule(false);
    EXPECT_EQ(shownCategory, 1);
    // A new chooser asked for no category shows the last one.
    chooseModuleDialog again(rack.gui, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512), wxDEFAULT_DIALOG_STYLE);
    // Passing -1 asks for no particular category. This dialog is only built and not shown modally,
    // so the hook does not count it.
    again.loadCategoriesAndModules(*rack.engine->getAvailableCategories(), *rack.engine->getAvailableCores(), -1);
    EXPECT_EQ(g_selectedModuleCategory, 1);
    auto* effects = dynamic_cast<kwxPushButton*>(again.FindWindow(21001));
    ASSERT_NE(effects, nullptr);
    EXPECT_TRUE(effects->isButtonPressed());

    rack.chain({"utl_splitter_merge"});
    pump();
    answers.onChooser = [&](chooseModuleDialog* dialog) {
        wxCommandEvent tools(wxEVT_BUTTON, 21000 + 6);
        dialog->GetEventHandler()->ProcessEvent(tools);
        mergeOffered = dialog->FindWindow(20000 + rack.mergeIndex) != nullptr;
    };
    // The chain has been rebuilt since, so the panel is fetched again.
    panel = rack.panel(0);
    panel->askUserChooseModule(false);
    EXPECT_FALSE(mergeOffered);
    // Three choosers before the splitter was added and one after it.
    EXPECT_EQ(answers.choosers, 4);
}

// Sends the filler's button command and lets the hook make the choice, covering the path from the
// command through the chooser to the end of the chain.
TEST(KvnRackEdit, InsertingLastAsksTheChooserAndAppendsTheChoice)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    ModalAnswers answers;
    const int wah = rack.engine->stockIndex("wah");
    answers.onChooser = [wah](chooseModuleDialog* dialog) {
        // The module's category is opened first, so that its row exists when Select is pressed.
        wxCommandEvent stomp(wxEVT_BUTTON, 21000 + 5);
        dialog->GetEventHandler()->ProcessEvent(stomp);
        // A failed ASSERT here leaves only this callback. The dialog then ends without a choice
        // and the module count in the test fails too.
        ASSERT_NE(dialog->FindWindow(20000 + wah), nullptr);
        wxCommandEvent select(wxEVT_BUTTON, 20000 + wah);
        dialog->GetEventHandler()->ProcessEvent(select);
    };
    wxCommandEvent insert(wxEVT_BUTTON, XRCID("IDS_INSERT_MODULE_LAST"));
    rack.gui->getFillerPanel(0)->GetEventHandler()->ProcessEvent(insert);
    pump();
    ASSERT_EQ(rack.engine->getCurrentModuleNumber(), 2);
    EXPECT_STREQ(rack.engine->core(1)->getName(), "wah");
    // Cancelled: nothing is added.
    answers.onChooser = nullptr;
    rack.gui->getFillerPanel(0)->GetEventHandler()->ProcessEvent(insert);
    pump();
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 2);
}

// Works on text and files only, so it needs neither a rack nor a display.
TEST(KvnRackEdit, DescriptionFilesAreReadByTheirRules)
{
    struct Case
    {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    };
    // Shows the rules one by one: the key stands left of the equals sign and is matched with its
    // case; an entry with an empty value is passed over for a later one, so "Second" is found;
    // otherwise the first entry wins, so "A" comes before "B". Section lines and carriage returns
    // do not disturb the search.
    const Case cases[] = {
        {"Module name = Crunch(TM)\n", "Module name", true, "Crunch(TM)"},
        {"Description =\nDescription = Second\n", "Description", true, "Second"},
        {"= Module name\n", "Module name", false, ""},
        {"module name = lower\n", "Module name", false, ""},
        {"[section]\r\nModule name = A\r\nModule name = B\r\n", "Module name", true, "A"},
    };
    for (const Case& c : cases) {
        wxString value;
        EXPECT_EQ(kwxModuleDescriptionValue(wxString::FromUTF8(c.text), c.key, value), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(value.utf8_string(), c.value) << c.text;
        }
    }
    wxString signs = "A(R) B(C) C(TM)";
    kwxPseudoAndWin2NativeRCTM(signs);
    // The signs are compared as UTF-8 bytes, so the result does not depend on the encoding of this
    // source file.
    EXPECT_EQ(signs.utf8_string(), "A\xC2\xAE B\xC2\xA9 C\xE2\x84\xA2");
    // An older file in the Windows code page still reads.
    const fs::path folder = fs::temp_directory_path() / ("kvn-ini-" + std::to_string(::getpid()));
    // The process id in the name keeps two runs at the same time from using each other's file.
    fs::create_directories(folder);
    // The bytes 99 and AE are the trade mark and registered signs in the Windows code page 1252.
    // Standing alone they are not valid UTF-8, so the text can only be read through the code page.
    std::ofstream(folder / "old.ini", std::ios::binary) << "Module name = Tone\x99 \xAE\n";
    wxString text;
    ASSERT_TRUE(kwxReadModuleDescriptionText(wxString::FromUTF8((folder / "old.ini").string()), text));
    wxString value;
    ASSERT_TRUE(kwxModuleDescriptionValue(text, "Module name", value));
    EXPECT_EQ(value.utf8_string(), "Tone\xE2\x84\xA2 \xC2\xAE");
    fs::remove_all(folder);
}

TEST(KvnRackEdit, AMissingDescriptionFileOpensTheSupportPageOnlyWithAnAddress)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    kwxModuleCoreInfoList cores(1);
    // A made-up name with no description file behind it, which is what makes the dialog look for
    // help.
    cores[0].strName = "nothing_here";
    cores[0].iCategory = 0;
    cores[0].bAvailable = true;
    std::vector<wxString> opened;
    // Records the address instead of starting a browser.
    auto previous = chooseModuleDialog::setBrowserOpener([&opened](const wxString& url) { opened.push_back(url); });
    ModalAnswers answers;
    // The plain message box of the chooser is shown by the skinned dialog too.
    for (const char* address : {"", "https://support.example/"}) {
        chooseModuleDialog::setSupportAddress(address);
        chooseModuleDialog dialog(rack.gui, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512),
                                  wxDEFAULT_DIALOG_STYLE);
        // The categories are left empty because only the row of the one module matters here.
        dialog.loadCategoriesAndModules({}, cores, 0);
        // The row must be there in both passes, so a missing description does not take the module
        // out of the list.
        EXPECT_NE(dialog.FindWindow(20000), nullptr);
    }
    // Two dialogs were built but only one page opened: the pass with the empty address must stay
    // silent. The page gets the module's name with "_dot_ini" added as its query.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://support.example/kb_help.php?nothing_here_dot_ini");
    // Both settings are static in the dialog class, and the opener refers to a local list, so they
    // are put back for the tests that follow.
    chooseModuleDialog::setSupportAddress("");
    chooseModuleDialog::setBrowserOpener(previous);
}

// ---- the snapshot tool ----------------------------------------------------------------

TEST(KvnRackEdit, TheSnapshotWritesOnlyWhereTheDocsFolderExists)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"chorus"});
    pump();
    wxString base = g_sharedDirectory;
    kwxShaveOffToSlash(base);
    const fs::path docs = fs::path(base.utf8_string()) / "docs";
    fs::remove_all(docs);
    kwxModulePanel* panel = rack.panel(0);
    // With no docs folder the tool must write nothing and not create the folder either.
    kwxSaveModuleSnapshot(*panel, 5);
    EXPECT_FALSE(fs::exists(docs));
    // Both target folders are made by the test, since the tool is expected to write into existing
    // ones.
    fs::create_directories(docs / "skins");
    fs::create_directories(docs / "registerfiles");
    kwxSaveModuleSnapshot(*panel, 5);
    EXPECT_TRUE(fs::exists(docs / "skins" / "full_chorus_background.jpg"));
    EXPECT_TRUE(fs::exists(docs / "skins" / "logo_chorus_background.jpg"));
    std::ifstream stub(docs / "skins" / "module_5_chorus.php");
    const std::string page((std::istreambuf_iterator<char>(stub)), std::istreambuf_iterator<char>());
    // A search from position 0 backwards can only match at the very start, so this checks how the
    // page begins.
    EXPECT_EQ(page.rfind("<?PHP\n$module_title = \"Chorus\";\n", 0), 0u) << page;
    EXPECT_NE(page.find("$module_category = 5;\n$module_internal_name = \"chorus\"\n?>"), std::string::npos);
    std::ifstream source(docs / "registerfiles" / "chorus_register.cpp");
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("REGISTER_CORE(\"chorus\", chorus, "), std::string::npos) << text;
    // The register file is made from a template; no placeholder may be left in it.
    EXPECT_EQ(text.find("<MODULENAME>"), std::string::npos);
    EXPECT_TRUE(fs::exists(docs / "registerfiles" / "chorus_register.h"));
    EXPECT_EQ(kwxEscapeForQuotedLiteral("say \"hi\" \\o/").utf8_string(), "say \\\"hi\\\" \\\\o/");

    // Quotes and backslashes of the description file keep the stub valid;
    // without the file the defaults stand in.
    const fs::path ini = fs::path(g_resourceDirectory.utf8_string()) / "skins" / "chorus.ini";
    // The description file is overwritten and later removed. Through a link, the write would
    // change the original file elsewhere.
    ASSERT_FALSE(fs::is_symlink(ini));
    std::ofstream(ini) << "Module name = The \"Big\" One\nDescription = C:\\sounds \"x\"\n";
    kwxSaveModuleSnapshot(*panel, 5);
    {
        std::ifstream again(docs / "skins" / "module_5_chorus.php");
        const std::string quoted((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        EXPECT_NE(quoted.find("$module_title = \"The \\\"Big\\\" One\";"), std::string::npos) << quoted;
        EXPECT_NE(quoted.find("$module_desc = \"C:\\\\sounds \\\"x\\\"\";"), std::string::npos) << quoted;
    }
    // With the file gone, the page must show the default title and text and not the values written
    // before.
    fs::remove(ini);
    kwxSaveModuleSnapshot(*panel, 5);
    {
        std::ifstream again(docs / "skins" / "module_5_chorus.php");
        const std::string plain((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        EXPECT_NE(plain.find("$module_title = \"Cool!\";\n$module_desc = \"No description available\";"),
                  std::string::npos)
            << plain;
    }

    // The engine's run documents every type of the stock.
    fs::remove_all(docs / "skins");
    fs::create_directories(docs / "skins");
    const fs::path perf = fs::path(g_resourceDirectory.utf8_string()) / "performance.ini";
    // An entry that the benchmark run does not write itself; if it is still there afterwards, the
    // file was added to and not replaced.
    std::ofstream(perf) << "[Old]\nstale = 1\n";
    // Connects the snapshot writer to the engine, so that the engine's run over the stock also
    // writes one page for each type.
    kwxInstallSnapshotHook();
    rack.engine->saveSnapshotOfModules();
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(docs / "skins"))
        pages += entry.path().extension() == ".php" ? 1 : 0;
    int available = 0;
    // A type without a create function cannot be built, so it gets no page. The same test skips
    // such types in the checks of the figures.
    for (const MODULE_CORE_INFO& info : *rack.engine->getAvailableCores())
        available += info.pfnCreateFloat != nullptr ? 1 : 0;
    EXPECT_EQ(pages, available);
    fs::remove_all(docs);

    // ... measures every type into a new benchmark file and leaves the chain empty.
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 0);
    kwxTextFile file;
    ASSERT_TRUE(file.Open(wxString::FromUTF8(perf.string())));
    wxString value;
    EXPECT_FALSE(file.readIniEntry("Old", "stale", value, false));
    const std::pair<const char*, const char*> processor[] = {{"ProcessorNameString", "Unknown"}, {"Extra2", "Win32"}};
    for (const auto& [key, expected] : processor) {
        EXPECT_TRUE(file.readIniEntry("Processor", key, value, false)) << key;
        EXPECT_EQ(value, expected) << key;
    }
    {
        // The identifier is written empty.
        std::ifstream raw(perf);
        const std::string text((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
        // The processor section has to be the first thing in the file, so the raw text is looked
        // at as well as the parsed entries.
        EXPECT_EQ(text.rfind("[Processor]\n", 0), 0u) << text.substr(0, 200);
        EXPECT_NE(text.find("\nIdentifier ="), std::string::npos) << text.substr(0, 200);
    }
    ASSERT_TRUE(file.readIniEntry("Processor", "Mean CPU load", value, false));
    double mean = -1.0;
    // Reads the leading number only; the percent sign after it is checked on its own below.
    EXPECT_EQ(std::sscanf(value.utf8_str(), "%lf", &mean), 1) << value;
    EXPECT_GE(mean, 0.0);
    EXPECT_TRUE(value.EndsWith(" %")) << value;
    const std::vector<MODULE_CORE_INFO>& stock = *rack.engine->getAvailableCores();
    for (const MODULE_CORE_INFO& info : stock) {
        if (info.pfnCreateFloat == nullptr)
            continue;
        for (const char* kind : {" mono", " stereo"})
            EXPECT_TRUE(file.readIniEntry("Processor", info.strName + kind, value, false)) << info.strName << kind;
    }
    // Read back as at start-up: every type has its figures.
    const std::size_t before = rack.engine->getBenchmarkTable().entries.size();
    // Loading adds its entries behind those already in the table, one for each stock type in stock
    // order. That is why the figures of type i are found at before + i.
    rack.engine->LoadBenchmarkFile();
    const auto& entries = rack.engine->getBenchmarkTable().entries;
    ASSERT_EQ(entries.size(), before + stock.size());
    for (std::size_t i = 0; i < stock.size(); ++i) {
        if (stock[i].pfnCreateFloat == nullptr)
            continue;
        EXPECT_GE(entries[before + i].mono, 0.0) << stock[i].strName;
        EXPECT_GE(entries[before + i].stereo, 0.0) << stock[i].strName;
    }
    // Removed so that a later start of the engine does not take these measurements as its own.
    fs::remove(perf);
}

// ---- the face menu's commands ------------------------------------------------------------

TEST(KvnRackEdit, TheFaceMenuCommandsEditTheChain)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.chain({"chorus", "wah"});
    pump();
    ModalAnswers answers;
    const int delay = rack.engine->stockIndex("delay2");
    answers.onChooser = [delay](chooseModuleDialog* dialog) {
        wxCommandEvent select(wxEVT_BUTTON, 20000 + delay);
        dialog->GetEventHandler()->ProcessEvent(select);
    };
    // Fetches the panel by index for each command, because an edit can rebuild the rack, and runs
    // the event loop so that posted work is done before the names are read.
    auto command = [&rack](int index, const char* name) {
        wxCommandEvent menu(wxEVT_MENU, XRCID(name));
        rack.panel(index)->GetEventHandler()->ProcessEvent(menu);
        pump();
    };
    // Joins the module names with spaces, so that one string comparison checks both the count and
    // the order.
    auto names = [&rack] {
        std::string all;
        for (int i = 0; i < rack.engine->getCurrentModuleNumber(); ++i)
            all += std::string(i > 0 ? " " : "") + rack.engine->core(i)->getName();
        return all;
    };
    command(0, "IDS_INSERT_MODULE_AFTER");
    EXPECT_EQ(names(), "chorus delay2 wah");
    command(0, "IDS_INSERT_MODULE_BEFORE");
    EXPECT_EQ(names(), "delay2 chorus delay2 wah");
    // Replaces the last module: index 3 is the wah, pushed there by the two inserts before.
    command(3, "IDS_REPLACE_MODULE");
    EXPECT_EQ(names(), "delay2 chorus delay2 delay2");
    command(0, "IDS_DELETE_MODULE");
    EXPECT_EQ(names(), "chorus delay2 delay2");
    // Cancelled choosers send nothing.
    answers.onChooser = nullptr;
    command(0, "IDS_INSERT_MODULE_AFTER");
    command(0, "IDS_REPLACE_MODULE");
    EXPECT_EQ(names(), "chorus delay2 delay2");
    // Delete all reaches the chain header, which clears the chain.
    wxCommandEvent all(wxEVT_MENU, XRCID("IDS_DELETE_ALL_MODULES"));
    // Sent without the helper above, because the helper would run the event loop and hide the
    // moment when the request is posted but not yet carried out.
    rack.panel(1)->GetEventHandler()->ProcessEvent(all);
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 3); // only posted so far
    pump();
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 0);
}

TEST(KvnRackEdit, TweakResetAndNoDeveloperButtons)
{
    KWX_NEED_GUI();
    EditRack rack(16);
    rack.engine->setPrefBool("debugbuttons", true);
    rack.chain({"chorus"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    // Its controls before the tweak overview opens over it.
    auto controls = [](wxWindow* w) {
        // Counts direct children only, which is where the panel's own controls are.
        return std::count_if(w->GetChildren().begin(), w->GetChildren().end(),
                             [](wxWindow* c) { return dynamic_cast<kwxControl*>(c) != nullptr; });
    };
    const auto withOption = controls(panel);
    auto* core = static_cast<kwxcModuleCore<float, 0>*>(rack.engine->core(0));
    // The tweak entry opens the overview once and leaves the button released.
    wxCommandEvent tweak(wxEVT_MENU, XRCID("IDS_TWEAK"));
    panel->GetEventHandler()->ProcessEvent(tweak);
    EXPECT_EQ(rack.engine->tweaksOpened, 1);
    EXPECT_FALSE(kwxModulePanel::isSmallButtonPressed(panel->getTweakButton()));
    rack.engine->tweakAbility = false;
    panel->GetEventHandler()->ProcessEvent(tweak);
    EXPECT_EQ(rack.engine->tweaksOpened, 1);
    // Reset brings the module back to its default preset.
    const std::vector<std::uint8_t> fresh = presetBytes(core);
    core->enable(false);
    // Without a real change the comparison after Reset would pass even if Reset did nothing.
    ASSERT_NE(presetBytes(core), fresh);
    wxCommandEvent reset(wxEVT_MENU, XRCID("IDS_RESET"));
    panel->GetEventHandler()->ProcessEvent(reset);
    EXPECT_EQ(presetBytes(core), fresh);
    EXPECT_TRUE(kwxModulePanel::isSmallButtonPressed(panel->getEnableButton()));
    // The options file's "debugbuttons" adds nothing to a panel: the same
    // controls as without it, and no developer toggle.
    EXPECT_EQ(panel->FindWindow(XRCID("IDS_DEBUG_TOGGLE")), nullptr);
    rack.engine->setPrefBool("debugbuttons", false);
    // Turned on again before the second panel is built; otherwise it would lack the tweak button
    // and the two counts would differ for that reason.
    rack.engine->tweakAbility = true;
    rack.chain({"chorus"});
    pump();
    // The second chorus is built with the option off, the first was built with it on. Equal counts
    // show that the option adds no control.
    EXPECT_EQ(controls(rack.panel(1)), withOption);
}

// ---- the rack view as the application's top window --------------------------------------

TEST(KvnRackEdit, TheRackViewIsTheTopWindowAndItsPanelsArePlacedByTheRack)
{
    KWX_NEED_GUI();
    wxWindow* was = nullptr;
    {
        EditRack rack(8);
        was = rack.gui;
        EXPECT_EQ(wxTheApp->GetTopWindow(), rack.gui);
        // The skin's panel node is created where the module panel was
        // constructed, whatever the node's own position.
        wxPoint at(0, 300);
        // No core and no engine are given, since only the placement is under test.
        auto* panel = new kwxModulePanel(rack.gui, nullptr, nullptr, at);
        auto* positioned = dynamic_cast<kwxPositionedPanel*>(panel);
        ASSERT_NE(positioned, nullptr);
        EXPECT_EQ(positioned->getConstructedPosition(), wxPoint(0, 300));
        // Loading from the resource would normally give the panel the node's position; the
        // constructed one has to win.
        ASSERT_TRUE(wxXmlResource::Get()->LoadPanel(panel, rack.gui, "IDS_EMPTYPANEL"));
        EXPECT_EQ(panel->GetPosition(), wxPoint(0, 300));
        panel->Destroy();
        pump();
        // The engine is told first that its view is going, then the rack gives up its pointer to
        // it. The old pointer is afterwards only compared and not used.
        rack.engine->OnDestroyGUI();
        rack.gui = nullptr;
        pump();
        EXPECT_NE(wxTheApp->GetTopWindow(), was);
    }
}

// ---- a module preset of the exact size with an absurd value --------------------------

namespace {

// RMS level in dBFS of the second half of 8192 frames of a -18 dBFS stereo
// tone through the core; NaN when a sample is not finite.
double toneLevelDb(II_miscCoreAccess* core)
{
    // 16 blocks of 512 are 8192 frames. The first 8 blocks only let the module settle and are not
    // measured.
    constexpr int kBlock = 512;
    constexpr int kBlocks = 16;
    // Falls back to 44100 when the core has no sample rate yet, so the time below is never divided
    // by zero.
    const double rate = core->getSampleRate() > 0.0f ? core->getSampleRate() : 44100.0;
    std::vector<float> l(kBlock), r(kBlock);
    double sum = 0.0;
    int counted = 0;
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            // The time runs on over the block borders, so the tone has no jumps. The amplitude
            // 0.125 is about -18 dB of full scale.
            const double t = static_cast<double>(b * kBlock + i) / rate;
            l[static_cast<std::size_t>(i)] = static_cast<float>(0.125 * std::sin(2.0 * M_PI * 440.0 * t));
            r[static_cast<std::size_t>(i)] = static_cast<float>(0.125 * std::sin(2.0 * M_PI * 330.0 * t));
        }
        // The core writes its output over its input, so the buffers are filled anew for each block
        // and read after the call.
        float* ch[2] = {l.data(), r.data()};
        core->processSamples32bit(ch, kBlock, 2);
        for (int i = 0; i < kBlock; ++i) {
            // Checked in every block, the settling ones included, so a short burst of bad samples
            // at the start is found too.
            if (!std::isfinite(l[static_cast<std::size_t>(i)]) || !std::isfinite(r[static_cast<std::size_t>(i)]))
                return std::nan("");
            if (b >= kBlocks / 2) {
                sum += double(l[static_cast<std::size_t>(i)]) * l[static_cast<std::size_t>(i)] +
                       double(r[static_cast<std::size_t>(i)]) * r[static_cast<std::size_t>(i)];
                counted += 2;
            }
        }
    }
    // The floor turns complete silence into -300 dB instead of minus infinity. It is then a finite
    // level, and the comparison with the default level fails on it.
    return 10.0 * std::log10(std::max(sum / counted, 1e-30));
}

} // namespace

// The Zephron's gate load at 800 dB once made the module's output NaN, heard
// as silence without a word: the panel's Load now takes the template's value
// for it, and the amplifier sounds as its defaults do.
TEST(KvnRackEdit, AZephronPresetWithAnAbsurdGateLoadStillSounds)
{
    KWX_NEED_GUI();
    EditRack rack(8);
    rack.chain({"amp_tarvexZephron"});
    pump();
    kwxModulePanel* panel = rack.panel(0);
    ASSERT_NE(panel, nullptr);
    II_miscCoreAccess* core = rack.engine->core(0);
    // Measured on the same core before the load, so the comparison needs no fixed level for this
    // amplifier.
    const double defaultsDb = toneLevelDb(core);
    ASSERT_TRUE(std::isfinite(defaultsDb));

    std::vector<std::uint8_t> bytes = presetBytes(core);
    const float load = 800.0f;
    // The record starts after 8 bytes at the head of the preset block; the offsets of the group
    // and of the field inside it are added to that.
    const std::size_t at = 8 + offsetof(PRESET_AMP_TARVEXZEPHRON, diodeGate) + offsetof(DIODEGATE_SET, loadGainDb);
    ASSERT_LE(at + sizeof load, bytes.size());
    // Overwrites the field in place, so the length stays right and the file passes the loader's
    // size check. Copying bytes avoids any demand on alignment.
    std::memcpy(bytes.data() + at, &load, sizeof load);
    const fs::path folder = scratch("hostile");
    const fs::path file = folder / "gate.amp_tarvexZephron";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    ModalAnswers answers;
    answers.selectorPath = wxString::FromUTF8(file.string());
    wxCommandEvent loadEvent(wxEVT_BUTTON, XRCID("IDS_LOAD_PRESET"));
    panel->GetEventHandler()->ProcessEvent(loadEvent);
    // The bad value is replaced quietly; a message would mean that the whole file was refused.
    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();
    const double loadedDb = toneLevelDb(core);
    ASSERT_TRUE(std::isfinite(loadedDb)) << "the loaded module's output is not finite";
    // The limit of 12 dB allows for the replaced value and the module's changed inner state, but
    // not for silence.
    EXPECT_NEAR(loadedDb, defaultsDb, 12.0);
}

namespace {

// Module preset files with one field no circuit can work with: each once
// silenced its amplifier without a word.
struct SilencingField
{
    // Serves both as the name of the module to chain and as the ending of its preset file.
    const char* type;
    const char* field;
    // Counted from the start of the record, without the 8 bytes in front of it.
    std::size_t recordOffset;
    float value;
};

// The two kinds of bad value differ: every comparison with NaN is false, so a check that only asks
// for too small or too large lets it through, while -1e38 is an ordinary finite float far outside
// any range.
const SilencingField kSilencingFields[] = {
    {"amp_tarvexGlowcrest", "transformer.secondaryLowPass",
     offsetof(PRESET_TARVEXGLOWCREST, transformer) + offsetof(TRANSFORMER_SET, secondaryLowPass), std::nanf("")},
    {"amp_tarvexZephron", "outputAdjust", offsetof(PRESET_AMP_TARVEXZEPHRON, outputAdjust), -1e38f},
};

} // namespace

// The panel's Load takes the template's or the default value for the field,
// and the amplifier sounds as its defaults do.
TEST(KvnRackEdit, AnAmplifierPresetWithAFieldOutOfItsRangeStillSounds)
{
    KWX_NEED_GUI();
    // Each field gets a rack of its own, so the default level is measured on a module that no
    // earlier file has touched.
    for (const SilencingField& c : kSilencingFields) {
        SCOPED_TRACE(std::string(c.type) + " " + c.field);
        EditRack rack(8);
        rack.chain({c.type});
        pump();
        kwxModulePanel* panel = rack.panel(0);
        ASSERT_NE(panel, nullptr);
        II_miscCoreAccess* core = rack.engine->core(0);
        const double defaultsDb = toneLevelDb(core);
        ASSERT_TRUE(std::isfinite(defaultsDb));

        std::vector<std::uint8_t> bytes = presetBytes(core);
        const std::size_t at = 8 + c.recordOffset;
        ASSERT_LE(at + sizeof c.value, bytes.size());
        std::memcpy(bytes.data() + at, &c.value, sizeof c.value);
        // The folder is emptied in each pass, so only the current file is in it. A field name may
        // hold a dot itself; the module type still comes last.
        const fs::path file = scratch("fields") / (std::string(c.field) + "." + c.type);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

        ModalAnswers answers;
        answers.selectorPath = wxString::FromUTF8(file.string());
        wxCommandEvent loadEvent(wxEVT_BUTTON, XRCID("IDS_LOAD_PRESET"));
        panel->GetEventHandler()->ProcessEvent(loadEvent);
        EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();
        const double loadedDb = toneLevelDb(core);
        ASSERT_TRUE(std::isfinite(loadedDb)) << "the loaded module's output is not finite";
        // A finite level alone would also be true of silence, which measures -300 dB, so the level
        // must come back near that of the defaults.
        EXPECT_NEAR(loadedDb, defaultsDb, 12.0);
    }
}
