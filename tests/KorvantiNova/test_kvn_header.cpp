// The chain header, the options dialog and the MIDI map dialog on the real
// engine under a virtual display: normalising and its release, the program and
// bank buttons, help by language, the options file round trip and its write
// failures, learning MIDI in both modes and from another thread.
#include "../primitives/kwxAudioPlugin/gui/kwxGuiTestApp.h"
#include "KvgGUI.h"
#include "KvnNative_lxpr.h"
#include "autoParamMidiMap.h"
#include "chainHeaderPanel.h"
#include "kvnoptions.h"
#include "kwxBuildPath.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxGuiWait.h"
#include "kwxMessageDialog.h"
#include "kwxOptionsFile.h"
#include "kwxBankFile.h"
#include "kwxPresetManager.h"
#include "kwxPushButton.h"
#include "kwxSlider.h"
#include "kwxTestControlEngine.h"
#include "kwxTextFile.h"
#include "kwxWindowGrab.h"

#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

namespace {

// Runs once around the whole test program. When the display cannot be brought up, SetUp returns
// early, so neither the data folder nor the resource roots nor the product GUI are set. A test
// that needs them has to ask for the GUI first, which the tests here that build an engine do on
// their first line.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        kwxguitest::startApp("test_kvn_header");
        if (!kwxguitest::guiUp())
            return;
        // The last argument makes setenv replace a value that is already there, so a setting in
        // the developer's own shell cannot lead the tests to other data.
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
        kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
        kwxSetupResourceRootShared("");
        kvnInstallProductGui();
    }
    void TearDown() override { kwxguitest::stopApp(); }
};
// The framework takes ownership of the environment, so it must not be deleted here. The variable
// exists to run the registration during static initialisation, ahead of the test run.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

using kwxguitest::pump;

// The product engine with its normalising switches in view.
class HeaderEngine : public KvnNative_lxpr<float, 0>
{
public:
    using KvnNative_lxpr<float, 0>::KvnNative_lxpr;
    // Reads the engine's own flag rather than the button's look, so a test can tell a button that
    // merely appears pressed from one that switched the engine.
    bool normalizingInput() const { return normalizeInput.load(); }
    bool normalizingOutput() const { return normalizeOutput.load(); }
};

// A program id, not a position in the list. Tests compare it with GetSelectionByExtra, which gives
// the id stored with the selected entry.
constexpr int kLeadProgram = 2;

// The rack with the factory bank and a program loaded; its header.
class Rack
{
public:
    // Builds engine, frame and GUI in the order they depend on each other. The limiter and the
    // program are set before createGUI, because the header is built from the engine's state: the
    // tests expect a lamp exactly when the limiter is enabled, and the loaded program already
    // selected.
    explicit Rack(int program = kLeadProgram, bool limiter = false)
    {
        engine = std::make_unique<HeaderEngine>(&wrapper);
        engine->postCtor(-1, -1);
        engine->enableLimiter(limiter);
        // A negative program skips the load and leaves the engine as postCtor made it.
        if (program >= 0)
            engine->loadProgram(program);
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxDefaultPosition, wxSize(800, 700));
        frame->Show();
        gui = static_cast<KvgGUI*>(engine->createGUI(frame));
        // The dynamic cast gives null for another kind of panel, which is why the next line tests
        // the header before touching its timer. The remaining helpers use the header without a
        // check.
        header = dynamic_cast<chainHeaderPanel*>(gui->getHeaderPanel());
        // With the timer running, ticks of its own would mix with the calls to tickLevels, and the
        // exact countdown values the tests expect would depend on how fast the machine is.
        if (header != nullptr && header->levelsTimer() != nullptr)
            header->levelsTimer()->Stop(); // the tests tick it themselves
        // Under a window manager the frame is mapped a little later: a press
        // before that could not take the pointer.
        EXPECT_TRUE(kwxSettleWindow(frame)) << "the rack's frame never showed";
    }
    // The engine lets go of its GUI first. Destroy on a frame only schedules the deletion, so the
    // pump lets the windows go while the engine they refer to still exists. The engine is freed
    // last; resetting it earlier would leave windows pointing at it.
    ~Rack()
    {
        engine->OnDestroyGUI();
        frame->Destroy();
        pump();
        engine.reset();
    }
    Rack(const Rack&) = delete;
    Rack& operator=(const Rack&) = delete;

    // Sends the button's command event straight to the header, so no pointer, focus or visible
    // button is involved, and the button's enabled state is not consulted. The pump afterwards
    // lets queued work finish before the test looks at the result.
    void click(const char* id)
    {
        wxCommandEvent e(wxEVT_BUTTON, XRCID(id));
        header->GetEventHandler()->ProcessEvent(e);
        pump();
    }
    // Counts banks in the preset manager's cache, while programCount below counts the entries the
    // selector shows. After a change made directly on the engine, a test therefore refreshes the
    // header before it relies on programCount.
    int bankCount() { return static_cast<int>(engine->getPresetManager()->getCachedBankNames().size()); }
    int programCount() { return static_cast<int>(header->programSelector()->items().size()); }

    // Declared ahead of the engine, which is given its address: members are destroyed in reverse
    // order, so the wrapper outlives the engine.
    kwxtest::RecordingWrapper wrapper;
    std::unique_ptr<HeaderEngine> engine;
    wxFrame* frame = nullptr;
    KvgGUI* gui = nullptr;
    chainHeaderPanel* header = nullptr;
};

// Answers modal dialogs without showing them and keeps the skinned texts.
class Answer : public wxModalDialogHook
{
public:
    // Registering makes the hook active at once, and the base class takes it off again on
    // destruction. The scope of an Answer is thus the stretch in which dialogs are answered. With
    // two alive, wxWidgets asks the one registered last first.
    explicit Answer(int answer) : m_answer(answer) { Register(); }
    std::vector<std::string> texts;

protected:
    // Returning something other than wxID_NONE makes ShowModal return that value at once without
    // opening the dialog. Each dialog is counted in shown, but a text is kept just for
    // kwxMessageDialog, so the options dialog raises shown and leaves texts empty.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<kwxMessageDialog*>(dialog))
            texts.push_back(box->getText().utf8_string());
        ++shown;
        return m_answer;
    }
    void Exit(wxDialog*) override {}

public:
    int shown = 0;

private:
    int m_answer;
};

// Records the name edits the header starts instead of opening the editor.
struct EditRecorder
{
    // The starter is shared by the whole header class and captures this object, so one recorder at
    // a time can be in use. The selection is read at the moment the edit starts, which proves that
    // the new entry was selected before its name was opened for editing.
    EditRecorder()
    {
        chainHeaderPanel::setNameEditStarter([this](kwxDropDown* selector) {
            edited.push_back(selector);
            selectedExtra = selector->GetSelectionByExtra();
        });
    }
    // Takes the callback out again; otherwise the header class would keep a pointer to a destroyed
    // recorder.
    ~EditRecorder() { chainHeaderPanel::setNameEditStarter({}); }
    std::vector<kwxDropDown*> edited;
    // Starts at a value that is neither a program id nor the -1 for no selection, so a test can
    // tell that no edit was recorded.
    int selectedExtra = -99;
};

} // namespace

// ---- the header ----------------------------------------------------------------------------------------

TEST(KvnHeader, TheSkinGivesEveryControlAndTheHeaderNoSmallButtons)
{
    KWX_NEED_GUI();
    Rack rack;
    ASSERT_NE(rack.header, nullptr);
    EXPECT_EQ(rack.header->OnGetButtonsMask(), 0);
    EXPECT_EQ(rack.engine->getChainHeaderGUI(), rack.header);
    EXPECT_NE(rack.header->inputKnob(), nullptr);
    EXPECT_NE(rack.header->outputKnob(), nullptr);
    EXPECT_NE(rack.header->normalizeInputButton(), nullptr);
    EXPECT_NE(rack.header->normalizeOutputButton(), nullptr);
    ASSERT_NE(rack.header->programSelector(), nullptr);
    ASSERT_NE(rack.header->bankSelector(), nullptr);
    EXPECT_TRUE(rack.header->programSelector()->isEditable());
    // The name is turned into the numeric id the resource system uses, and the search goes through
    // nested windows too. The id is added to the message because all the names share one check and
    // a failure would not otherwise say which control is absent.
    for (const char* id : {"IDS_SAVE_PROGRAM", "IDS_NEW_PROGRAM", "IDS_DELETE_PROGRAM", "IDS_IMPORT_PROGRAM",
                           "IDS_EXPORT_PROGRAM", "IDS_CLEAR_PRESET", "IDS_SAVE_BANK", "IDS_NEW_BANK", "IDS_DELETE_BANK",
                           "IDS_IMPORT_BANK", "IDS_EXPORT_BANK", "IDS_OPTIONS", "IDS_HELP_FILE", "IDS_ABOUT",
                           "IDS_PROGRESS_INPUT", "IDS_PROGRESS_OUTPUT", "IDS_PROGRESS_DAC"})
        EXPECT_NE(rack.header->FindWindow(XRCID(id)), nullptr) << id;
    // The limiter is off in this engine: the lamp is gone.
    EXPECT_EQ(rack.header->limitLamp() != nullptr, rack.engine->isLimiterEnabled());
    // The selectors show the factory bank's programs with the loaded one selected.
    EXPECT_GT(rack.programCount(), 5);
    // The factory bank has more than one program, so comparing the id shows that the right one is
    // selected and not just some entry.
    EXPECT_EQ(rack.header->programSelector()->GetSelectionByExtra(), kLeadProgram);
    EXPECT_EQ(rack.header->bankSelector()->GetSelectionByExtra(), rack.engine->getCurrentlySelectedBank());
    // The real-time engine's options key.
    auto* options = dynamic_cast<kwxControl*>(rack.header->FindWindow(XRCID("IDS_OPTIONS")));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getType(), chainHeaderPanel::kOptionsImageRealtime);
}

TEST(KvnHeader, WithTheLimiterOnTheLampStaysAndTheTickLightsIt)
{
    KWX_NEED_GUI();
    Rack rack(kLeadProgram, true);
    ASSERT_TRUE(rack.engine->isLimiterEnabled());
    kwxControl* lamp = rack.header->limitLamp();
    ASSERT_NE(lamp, nullptr);
    // The lamp is lit by hand first. Without this it could be dark from the start, and the test
    // would pass even if the tick never wrote to it.
    lamp->setValue(1.0f);
    rack.header->tickLevels();
    // Nothing is being limited while no audio runs.
    EXPECT_EQ(lamp->getValue(), rack.engine->getCurrentLimiting());
    EXPECT_EQ(lamp->getValue(), 0.0f);
}

// The countdown starts at 16 when the button is pressed and reaches 0 after sixteen ticks with
// normalising still on. The seventeenth tick finds 0, releases the button, switches the engine off
// and leaves -1, the idle value. So 0 still means active, and a change that releases on reaching 0
// would be one tick early.
TEST(KvnHeader, NormalisingIsReleasedOnTheSeventeenthTick)
{
    KWX_NEED_GUI();
    Rack rack;
    kwxPushButton* in = rack.header->normalizeInputButton();
    in->press(true, true);
    pump();
    EXPECT_TRUE(in->isButtonPressed());
    EXPECT_EQ(rack.header->inputCountdown(), 16);
    EXPECT_TRUE(rack.engine->normalizingInput());
    EXPECT_FALSE(rack.engine->normalizingOutput());
    // Both the button and the engine are checked on each tick, so a release that comes early is
    // reported with its tick number, and so is a button and engine that fall out of step.
    for (int tick = 1; tick <= 16; ++tick) {
        rack.header->tickLevels();
        pump();
        ASSERT_TRUE(in->isButtonPressed()) << "tick " << tick;
        ASSERT_TRUE(rack.engine->normalizingInput()) << "tick " << tick;
    }
    EXPECT_EQ(rack.header->inputCountdown(), 0);
    rack.header->tickLevels();
    pump();
    EXPECT_FALSE(in->isButtonPressed());
    EXPECT_FALSE(rack.engine->normalizingInput());
    EXPECT_EQ(rack.header->inputCountdown(), -1);
    // Idle ticks stay idle.
    rack.header->tickLevels();
    EXPECT_EQ(rack.header->inputCountdown(), -1);
}

// Both sides are switched on so that the test can see a mix-up: if turning the input knob ended
// both, or the wrong one, the output checks would fail.
TEST(KvnHeader, TurningTheInputKnobEndsInputNormalisingOnly)
{
    KWX_NEED_GUI();
    Rack rack;
    rack.header->normalizeInputButton()->press(true, true);
    rack.header->normalizeOutputButton()->press(true, true);
    pump();
    ASSERT_TRUE(rack.engine->normalizingInput());
    ASSERT_TRUE(rack.engine->normalizingOutput());
    // The knob gets its value first and the scroll event follows, since the header's handler
    // carries the knob's value to the engine. The event bears the knob's resource id, by which the
    // header tells the input from the output.
    rack.header->inputKnob()->setValue(-4.0f);
    wxScrollEvent turn(wxEVT_SCROLL_THUMBTRACK, XRCID("IDS_INPUT_LEVEL"));
    rack.header->GetEventHandler()->ProcessEvent(turn);
    pump();
    EXPECT_FALSE(rack.header->normalizeInputButton()->isButtonPressed());
    EXPECT_FALSE(rack.engine->normalizingInput());
    EXPECT_EQ(rack.header->inputCountdown(), -1);
    EXPECT_TRUE(rack.header->normalizeOutputButton()->isButtonPressed());
    EXPECT_TRUE(rack.engine->normalizingOutput());
    // Still the full 16, because the level timer is stopped and no tick was made in this test.
    EXPECT_EQ(rack.header->outputCountdown(), 16);
    float level = 0;
    // Reads the value back from the engine, not from the knob that was just set. The exact
    // comparison holds because -4 has an exact float representation.
    ASSERT_TRUE(rack.engine->paramFromCoreDefault(chainHeaderPanel::kInputLevelParam, level));
    EXPECT_EQ(level, -4.0f);
    EXPECT_EQ(rack.header->getLastParamId(), chainHeaderPanel::kInputLevelParam);
}

// The opposite way to the knob test: the engine is changed and the header has to follow. The two
// levels differ, so knobs that were swapped would be noticed, and both values are exact in float,
// so they can be compared for equality.
TEST(KvnHeader, TheEngineLevelsReachTheKnobsThroughTheReflection)
{
    KWX_NEED_GUI();
    Rack rack;
    rack.engine->paramToCoreDefault(chainHeaderPanel::kOutputLevelParam, -7.5f);
    rack.engine->paramToCoreDefault(chainHeaderPanel::kInputLevelParam, 3.0f);
    rack.header->reflectPresetOnGUI(false);
    pump();
    EXPECT_EQ(rack.header->outputKnob()->getValue(), -7.5f);
    EXPECT_EQ(rack.header->inputKnob()->getValue(), 3.0f);
}

TEST(KvnHeader, EngineProgramAndBankLoadsRefreshTheSelectors)
{
    KWX_NEED_GUI();
    Rack rack;
    // No pump follows this load: on the GUI thread the selector must be up to date as soon as
    // loadProgram returns.
    rack.engine->loadProgram(3);
    EXPECT_EQ(rack.header->programSelector()->GetSelectionByExtra(), 3);
    // A load on another thread refreshes once the GUI thread runs.
    const int bank = rack.engine->newBank();
    ASSERT_GE(bank, 0);
    rack.header->refreshDropDownGUI();
    // The thread is joined before the pump, so the bank change is complete when the GUI thread
    // gets its turn. The pump then runs the refresh that the other thread could not do itself, and
    // the selector goes from the new bank to bank 0.
    std::thread other([&] { rack.engine->selectBank(0); });
    other.join();
    pump();
    EXPECT_EQ(rack.header->bankSelector()->GetSelectionByExtra(), 0);
    EXPECT_GT(rack.programCount(), 5);
}

TEST(KvnHeader, NewProgramSelectsAndEditsTheNewProgramButNotInAFullBank)
{
    KWX_NEED_GUI();
    Rack rack;
    EditRecorder edits;
    const int bank = rack.engine->newBank();
    ASSERT_GE(bank, 0);
    rack.header->refreshDropDownGUI();
    EXPECT_EQ(rack.programCount(), 0);
    // In an empty bank the first program takes id 0. The edit has to start on the program selector
    // with that id already selected, or the user would be renaming another entry.
    rack.click("IDS_NEW_PROGRAM");
    ASSERT_EQ(edits.edited.size(), 1u);
    EXPECT_EQ(edits.edited[0], rack.header->programSelector());
    EXPECT_EQ(edits.selectedExtra, 0);
    EXPECT_EQ(rack.programCount(), 1);
    EXPECT_EQ(rack.header->programSelector()->GetSelectionByString(), "New program");

    // Fill the bank to its last id, then ask once more.
    const wxString bankName = rack.header->bankSelector()->GetSelectionByString();
    // Id 0 is already taken by the program made above, so i runs from 1 to 127 and the bank ends
    // with 128 programs. The last argument of -1 asks for the next free id, and a negative result
    // would mean that the program was not stored.
    for (int i = 1; i < 128; ++i)
        ASSERT_GE(rack.engine->savePresetToBank(bankName, bank, wxString::Format("p%d", i), -1), 0) << i;
    rack.header->refreshDropDownGUI();
    ASSERT_EQ(rack.programCount(), 128);
    // The earlier edit is forgotten, so an entry found after the next click can come only from the
    // refused request.
    edits.edited.clear();
    rack.click("IDS_NEW_PROGRAM");
    EXPECT_TRUE(edits.edited.empty());
    EXPECT_EQ(rack.programCount(), 128);
}

TEST(KvnHeader, SaveBankWithoutAProgramStoresANewOneAndOverwritesNothing)
{
    KWX_NEED_GUI();
    Rack rack;
    EditRecorder edits;
    const int bank = rack.engine->newBank();
    rack.header->refreshDropDownGUI();
    const wxString bankName = rack.header->bankSelector()->GetSelectionByString();
    // The results pin down the ids the rest of the test relies on: the first program gets 0 and
    // the second 1.
    ASSERT_EQ(rack.engine->savePresetToBank(bankName, bank, "keep", -1), 0);
    ASSERT_EQ(rack.engine->savePresetToBank(bankName, bank, "gone", -1), 1);
    rack.header->refreshDropDownGUI();
    // Program 1 is made current so that the delete has a target. Afterwards id 1 is free, no
    // program is current, and "keep" with id 0 is the one program left in the list.
    rack.engine->loadProgram(1);
    rack.click("IDS_DELETE_PROGRAM");
    EXPECT_EQ(rack.engine->getCurrentlySelectedPreset(), -1);
    ASSERT_EQ(rack.programCount(), 1);
    EXPECT_EQ(rack.header->programSelector()->getSelected(), -1);

    // With no current program, saving the bank must not choose an existing one to write over. It
    // stores the chain as a new program in the free id 1, so the list goes from one to two entries
    // and id 0 is still "keep".
    rack.click("IDS_SAVE_BANK");
    ASSERT_EQ(rack.programCount(), 2);
    const auto names = rack.engine->getPresetManager()->getCachedPresetNames(bank);
    EXPECT_EQ(names.front().name, "keep");
    EXPECT_EQ(names.front().id, 0);
    EXPECT_EQ(names.back().id, 1);
    EXPECT_EQ(names.back().name, "New program");
    EXPECT_TRUE(edits.edited.empty());
}

// A full disk while Save writes the bank: one message, the old bank file
// as it was. (A file size limit fails the write as a full disk does.)
TEST(KvnHeader, ASaveThatCannotBeWrittenIsToldOnceAndKeepsTheOldBank)
{
    KWX_NEED_GUI();
    Rack rack;
    const int bank = rack.engine->newBank();
    rack.header->refreshDropDownGUI();
    const wxString bankName = rack.header->bankSelector()->GetSelectionByString();
    ASSERT_EQ(rack.engine->savePresetToBank(bankName, bank, "keep", -1), 0);
    rack.engine->loadProgram(0);
    rack.header->refreshDropDownGUI();
    ASSERT_EQ(rack.header->programSelector()->GetSelectionByExtra(), 0);
    const std::string path = BANK_FILE_NAME(bank).utf8_string();
    auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The bytes before the save are the yardstick for the check at the end. They must not be
    // empty, because a file that cannot be read also gives an empty string and two empty strings
    // would compare as equal.
    const std::string before = read();
    ASSERT_FALSE(before.empty());
    const int modules = rack.engine->getCurrentModuleNumber();
    rack.engine->insertModuleLast(0); // a change to save
    ASSERT_EQ(rack.engine->getCurrentModuleNumber(), modules + 1);
    Answer ok(wxID_OK);
    {
        // By default this signal ends the process when a write passes the size limit. Ignored, it
        // lets the write fail with EFBIG, which the program can handle and report. The signal
        // stays ignored after the block.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit full = old;
        // Just the soft limit is lowered. The hard limit keeps its value, so the process can raise
        // the soft one again without special rights.
        full.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &full);
        rack.click("IDS_SAVE_PROGRAM");
        // The limit holds for the whole process, including a result file the test framework may
        // write, so it is lifted before the first check.
        setrlimit(RLIMIT_FSIZE, &old);
    }
    EXPECT_EQ(ok.shown, 1);
    ASSERT_EQ(ok.texts.size(), 1u);
    EXPECT_NE(ok.texts[0].find("Could not save file"), std::string::npos) << ok.texts[0];
    EXPECT_NE(ok.texts[0].find(path), std::string::npos) << ok.texts[0];
    EXPECT_EQ(read(), before);

    // The factory bank's refusal is its own one message, not two.
    ASSERT_TRUE(rack.engine->selectBank(0));
    rack.engine->loadProgram(kLeadProgram);
    rack.header->refreshDropDownGUI();
    // The earlier hook is still registered, but this later one is asked first and its answer
    // settles the dialog, so the refusal is counted here alone and starts from zero.
    Answer refused(wxID_OK);
    rack.click("IDS_SAVE_PROGRAM");
    EXPECT_EQ(refused.shown, 1);
    for (const std::string& text : refused.texts)
        EXPECT_EQ(text.find("Could not save file"), std::string::npos) << text;
}

namespace {

// Writes fail while it lives, as on a full disk: a file may not grow past a
// few bytes.
struct FullDisk
{
    // Keeps the old limit and lowers the soft one to 16 bytes, enough for the start of a file but
    // not for a bank or the options. Since it affects the whole process, an object of this type
    // should live no longer than the action under test.
    FullDisk()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit full = old;
        full.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    // Restores the limit on an early return as well. The signal stays ignored.
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    rlimit old{};
};

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, so a caller that needs the file to exist has to check that separately.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Directory iteration has no fixed order, so the names are sorted to make two listings comparable
// with ==. Subfolders are named but not entered, and a folder that does not exist throws.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Save bank (a program selected or not), a bank renamed in place and New bank
// on a full disk: each tells once which file could not be written, the bank
// files stay as they were and no new bank or name edit appears.
TEST(KvnHeader, BankSavesOnAFullDiskAreToldOnceAndChangeNoBankFile)
{
    KWX_NEED_GUI();
    enum class Act { SaveBank, SaveBankWithoutProgram, RenameBank, NewBank };
    const struct
    {
        const char* what;
        Act act;
    } cases[] = {{"Save bank", Act::SaveBank},
                 {"Save bank, no program selected", Act::SaveBankWithoutProgram},
                 {"bank renamed", Act::RenameBank},
                 {"New bank", Act::NewBank}};
    // Each case gets its own rack and its own new bank, so what one action leaves in the engine
    // cannot influence the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rack rack;
        EditRecorder edits;
        const int bank = rack.engine->newBank();
        ASSERT_GE(bank, 0);
        rack.header->refreshDropDownGUI();
        const wxString bankName = rack.header->bankSelector()->GetSelectionByString();
        ASSERT_EQ(rack.engine->savePresetToBank(bankName, bank, "keep", -1), 0);
        // Going to bank 0 and back leaves the bank chosen with no program selected. The other two
        // cases load program 0 instead, so both starting points are covered.
        if (c.act == Act::SaveBankWithoutProgram || c.act == Act::RenameBank) {
            ASSERT_TRUE(rack.engine->selectBank(0));
            ASSERT_TRUE(rack.engine->selectBank(bank));
        } else {
            rack.engine->loadProgram(0);
        }
        rack.header->refreshDropDownGUI();
        // Confirms the starting point before the action: a program is selected for Save bank and
        // New bank and for neither of the others. Without it two cases could silently test the
        // same thing.
        ASSERT_EQ(rack.header->programSelector()->getSelected() >= 0,
                  c.act == Act::SaveBank || c.act == Act::NewBank);
        // Puts the selector into the state an edited name leaves behind: the new name under the
        // same bank id. Nothing is saved yet; the save is set off further down by calling the
        // handler for the changed name.
        if (c.act == Act::RenameBank) {
            kwxDropDown* banks = rack.header->bankSelector();
            banks->Clear();
            banks->AppendRegular("Renamed", bank, true);
        }
        rack.engine->insertModuleLast(0); // a change to save
        const std::string folder = std::filesystem::path(BANK_FILE_NAME(bank).utf8_string()).parent_path().string();
        const std::vector<std::string> filesBefore = filesIn(folder);
        const std::string bankBefore = fileBytes(BANK_FILE_NAME(bank).utf8_string());
        const int banksBefore = rack.bankCount();
        int wanted = -1; // the id a new bank takes: the first free one
        // The condition on wanted ends the search at the first id without a file. If the first two
        // writable ids have files, the third is taken. This has to be worked out before the click,
        // because a bank that was created after all would occupy the id.
        for (int id = rack.engine->getPresetManager()->getWritableFromBankId(); id <= kwxMaxBankId && wanted < 0; ++id)
            if (!std::filesystem::exists(BANK_FILE_NAME(id).utf8_string()))
                wanted = id;
        ASSERT_GE(wanted, 0);
        edits.edited.clear();
        // Registered outside the block below, so the hook is in place before writes start to fail,
        // and the message box cannot hold up the test.
        Answer ok(wxID_OK);
        {
            // The limit lives just for the one action. The checks that follow read files and may
            // report failures, and should not run under it.
            FullDisk full;
            if (c.act == Act::NewBank) {
                rack.click("IDS_NEW_BANK");
            } else if (c.act == Act::RenameBank) {
                wxCommandEvent renamed(wxEVT_TEXT, XRCID("IDS_DROPDOWN_BANKS"));
                rack.header->OnBankNameUpdated(renamed);
                pump();
            } else {
                rack.click("IDS_SAVE_BANK");
            }
        }
        EXPECT_EQ(ok.shown, 1);
        // New bank fails on the file it was about to create, while the other three fail on the
        // current bank's own file.
        const std::string path = BANK_FILE_NAME(c.act == Act::NewBank ? wanted : bank).utf8_string();
        // Comparing the whole list checks the number of messages and their exact wording in one
        // step.
        EXPECT_EQ(ok.texts, std::vector<std::string>{"Could not save file:\n" + path});
        EXPECT_EQ(fileBytes(BANK_FILE_NAME(bank).utf8_string()), bankBefore);
        // An equal listing rules out both a half-made new bank and a temporary file left behind by
        // the failed write.
        EXPECT_EQ(filesIn(folder), filesBefore);
        EXPECT_EQ(rack.bankCount(), banksBefore);
        EXPECT_EQ(rack.engine->getCurrentlySelectedBank(), bank);
        EXPECT_TRUE(edits.edited.empty());
    }
}

// Without a selected program a full bank takes no new program: nothing was
// written, so no write failure is told.
TEST(KvnHeader, SavingIntoAFullBankWithoutAProgramTellsNoWriteFailure)
{
    KWX_NEED_GUI();
    Rack rack;
    const int bank = rack.engine->newBank();
    ASSERT_GE(bank, 0);
    rack.header->refreshDropDownGUI();
    const wxString bankName = rack.header->bankSelector()->GetSelectionByString();
    // Ids run from 0 to kwxMaxProgramId inclusive, so the bank holds one more program than the
    // highest id. Each save asks for the next free id, and getting i back shows that the ids are
    // filled without gaps.
    for (int i = 0; i <= kwxMaxProgramId; ++i)
        ASSERT_EQ(rack.engine->savePresetToBank(bankName, bank, wxString::Format("p%d", i), -1), i);
    ASSERT_TRUE(rack.engine->selectBank(0));
    ASSERT_TRUE(rack.engine->selectBank(bank)); // no program of the bank selected
    rack.header->refreshDropDownGUI();
    ASSERT_EQ(rack.header->programSelector()->getSelected(), -1);
    for (const char* button : {"IDS_SAVE_BANK", "IDS_SAVE_PROGRAM"}) {
        // A new hook for each button, so the count starts at zero and a message from the first
        // button is not charged to the second.
        Answer ok(wxID_OK);
        rack.click(button);
        EXPECT_EQ(ok.shown, 0) << button;
        EXPECT_EQ(rack.programCount(), kwxMaxProgramId + 1) << button;
    }
}

TEST(KvnHeader, DeleteProgramWithoutACurrentProgramKeepsTheChain)
{
    KWX_NEED_GUI();
    Rack rack;
    rack.engine->newBank(); // no program is selected in a new bank
    rack.header->refreshDropDownGUI();
    ASSERT_EQ(rack.engine->getCurrentlySelectedPreset(), -1);
    const int modules = rack.engine->getCurrentModuleNumber();
    // Guards the test itself: with an empty chain the module count would stay the same whatever
    // the delete did.
    ASSERT_GT(modules, 0);
    rack.click("IDS_DELETE_PROGRAM");
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), modules);
    // Clearing the chain does empty it.
    rack.click("IDS_CLEAR_PRESET");
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 0);
}

TEST(KvnHeader, DeleteBankOnlyOnYes)
{
    KWX_NEED_GUI();
    Rack rack;
    EditRecorder edits;
    const int before = rack.bankCount();
    rack.click("IDS_NEW_BANK");
    ASSERT_EQ(rack.bankCount(), before + 1);
    ASSERT_EQ(edits.edited.size(), 1u);
    EXPECT_EQ(edits.edited[0], rack.header->bankSelector());
    const int bank = rack.engine->getCurrentlySelectedBank();
    // Only wxYES may delete. wxOK is among the refusals on purpose, so a check for "anything but
    // no or cancel" in the header would fail here.
    for (const int answer : {wxNO, wxCANCEL, wxOK}) {
        Answer no(answer);
        rack.click("IDS_DELETE_BANK");
        ASSERT_EQ(no.texts.size(), 1u);
        // The complete text is compared, so a change to the question in the dialog has to be made
        // here as well.
        EXPECT_EQ(no.texts[0], "Do you wish the delete the current bank from disk?\nThis cannot be undone!");
        EXPECT_EQ(rack.bankCount(), before + 1) << answer;
        EXPECT_EQ(rack.engine->getCurrentlySelectedBank(), bank);
    }
    Answer yes(wxYES);
    rack.click("IDS_DELETE_BANK");
    EXPECT_EQ(rack.bankCount(), before);
    // The selector has to move on to another bank and must not keep showing the id that was just
    // removed.
    EXPECT_NE(rack.header->bankSelector()->GetSelectionByExtra(), bank);
}

TEST(KvnHeader, ChoosingABankListsItsProgramsWithNoneSelected)
{
    KWX_NEED_GUI();
    Rack rack;
    const int bank = rack.engine->newBank();
    rack.engine->savePresetToBank("mine", bank, "only", -1);
    rack.engine->selectBank(0);
    // A program of another bank is loaded first, so the -1 at the end shows that choosing the bank
    // cleared the selection and that it was not empty to begin with.
    rack.engine->loadProgram(1);
    // This moves the selector only; the combo box event sent next is what makes the header act on
    // the choice, as it would after a user's click.
    ASSERT_TRUE(rack.header->bankSelector()->SelectByExtra(bank));
    wxCommandEvent chosen(wxEVT_COMBOBOX, XRCID("IDS_DROPDOWN_BANKS"));
    rack.header->GetEventHandler()->ProcessEvent(chosen);
    pump();
    EXPECT_EQ(rack.engine->getCurrentlySelectedBank(), bank);
    ASSERT_EQ(rack.programCount(), 1);
    EXPECT_EQ(rack.header->programSelector()->getSelected(), -1);
}

// Four clicks with the opener and the locale replaced. Spanish without its guide falls back to
// userguide.pdf; Spanish with it opens userguide_esp.pdf; fr_CA opens userguide_fr.pdf, so the
// region does not matter; German has no guide and falls back again.
TEST(KvnHeader, HelpOpensTheGuideOfTheUsersLanguageWhenItExists)
{
    KWX_NEED_GUI();
    Rack rack;
    std::vector<std::string> opened;
    bool answer = true;
    wxString language = "es_ES";
    // The opener and the locale function capture local variables by reference. That lets later
    // lines change the answer and the language without installing them again, and it is why both
    // are replaced with empty functions at the end of the test.
    kvnSetHelpOpener([&](const wxString& path) {
        opened.push_back(path.utf8_string());
        return answer;
    });
    kvnSetLocaleName([&] { return language; });
    const std::string dir = g_resourceDirectory.utf8_string();
    // Guides left in the resource folder would change the result of the first click, which must
    // find none for Spanish.
    std::filesystem::remove(dir + "/userguide_esp.pdf");
    std::filesystem::remove(dir + "/userguide_fr.pdf");
    rack.click("IDS_HELP_FILE");
    // The stream is a temporary and closes at the end of the statement, so the file is on disk
    // before the next click.
    std::ofstream(dir + "/userguide_esp.pdf") << "%PDF";
    std::ofstream(dir + "/userguide_fr.pdf") << "%PDF";
    rack.click("IDS_HELP_FILE");
    language = "fr_CA";
    rack.click("IDS_HELP_FILE");
    language = "de_DE";
    rack.click("IDS_HELP_FILE");
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], dir + "/userguide.pdf");
    EXPECT_EQ(opened[1], dir + "/userguide_esp.pdf");
    EXPECT_EQ(opened[2], dir + "/userguide_fr.pdf");
    EXPECT_EQ(opened[3], dir + "/userguide.pdf");
    // Nothing can open it: the user is told.
    answer = false;
    Answer ok(wxOK);
    rack.click("IDS_HELP_FILE");
    ASSERT_EQ(ok.texts.size(), 1u);
    EXPECT_EQ(ok.texts[0], "Could not open the help file: userguide.pdf\n\nPlease install an appropriate reader.");
    kvnSetHelpOpener({});
    kvnSetLocaleName({});
    std::filesystem::remove(dir + "/userguide_esp.pdf");
    std::filesystem::remove(dir + "/userguide_fr.pdf");
}

TEST(KvnHeader, TheOptionsButtonShowsTheDialogAndReappliesTheOptions)
{
    KWX_NEED_GUI();
    Rack rack;
    // The height is written after the engine was built, so the 5 expected at the end has to come
    // from the options being applied again after the dialog, even though the dialog is answered
    // with Cancel.
    kwxTextFile* file = rack.engine->openOptionsFile(true);
    rack.engine->setPref(file, "unit_height", 5u);
    rack.engine->closeOptionsFile(file);
    Answer closed(wxID_CANCEL);
    rack.click("IDS_OPTIONS");
    EXPECT_EQ(closed.shown, 1);
    EXPECT_EQ(rack.engine->getConfiguredUnitHeight(), 5);
}

// The rack held as the standalone holds it (a panel of the rack's size in
// its frame's client area): a new height from the options shows at once,
// the scroll bar, the stack and the frame with it.
TEST(KvnHeader, ANewRackHeightFromTheOptionsShowsAtOnce)
{
    KWX_NEED_GUI();
    // The parts are built by hand instead of with Rack, because here the GUI sits in a holder
    // panel that must be resized together with the frame.
    kwxtest::RecordingWrapper wrapper;
    auto engine = std::make_unique<HeaderEngine>(&wrapper);
    engine->postCtor(-1, -1);
    engine->loadProgram(kLeadProgram);
    // Changes just the options file. The engine takes up the new height when the options are
    // applied, which the first use does directly and the later ones through the options button.
    auto setHeight = [&](unsigned units) {
        kwxTextFile* file = engine->openOptionsFile(true);
        engine->setPref(file, "unit_height", units);
        engine->closeOptionsFile(file);
    };
    setHeight(8);
    engine->applyAllOptions();
    const wxSize before = engine->getGUISize();
    // One unit is 64 pixels, so eight units make 512. The later heights of 5 and 11 units make 320
    // and 704, one smaller and one larger than the start, so both shrinking and growing are
    // covered.
    ASSERT_EQ(before.y, 8 * 64);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "standalone");
    frame->SetClientSize(before);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(sizer);
    auto* holder = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), before);
    // Proportion 0 keeps the holder at its own height in the vertical sizer, so the frame has to
    // follow the holder and not stretch it.
    sizer->Add(holder, 0, wxEXPAND, 0);
    auto* gui = static_cast<KvgGUI*>(engine->createGUI(holder));
    ASSERT_NE(gui, nullptr);
    frame->Fit();
    frame->Show();
    ASSERT_TRUE(kwxSettleWindow(frame));
    ASSERT_EQ(frame->GetClientSize(), before);
    auto* header = dynamic_cast<chainHeaderPanel*>(gui->getHeaderPanel());
    ASSERT_NE(header, nullptr);

    for (const unsigned units : {5u, 11u}) {
        SCOPED_TRACE(units);
        setHeight(units);
        {
            Answer closed(wxID_CANCEL);
            wxCommandEvent e(wxEVT_BUTTON, XRCID("IDS_OPTIONS"));
            header->GetEventHandler()->ProcessEvent(e);
            pump();
            EXPECT_EQ(closed.shown, 1);
        }
        const wxSize now = engine->getGUISize();
        ASSERT_EQ(now.y, static_cast<int>(units) * 64);
        // The toolkit lays the native bar out with its next frame.
        EXPECT_TRUE(kwxWaitFor("the scroll bar at the new height",
                               [&] { return gui->getScrollBar()->GetSize().y == now.y; }));
        EXPECT_EQ(gui->GetSize(), now);
        EXPECT_EQ(gui->getScrollBar()->GetSize().y, now.y);
        EXPECT_EQ(holder->GetSize(), now);
        EXPECT_EQ(frame->GetClientSize(), now);
        // The stack reaches the view's bottom edge, and the bar's thumb is the view.
        int bottom = 0;
        for (kwxModulePanel* panel : gui->stackedPanels())
            bottom = std::max(bottom, panel->GetPosition().y + panel->GetSize().y);
        EXPECT_GE(bottom, now.y);
        // The thumb and range are compared only when the stack is taller than the view; otherwise
        // there is nothing to scroll.
        if (gui->getTotalHeight() > now.y) {
            EXPECT_EQ(gui->getScrollBar()->GetThumbSize(), now.y);
            EXPECT_EQ(gui->getScrollBar()->GetRange(), gui->getTotalHeight());
        }
        const kwxWindowGrab shot = kwxGrabWindow(gui);
        ASSERT_TRUE(shot.ok()) << shot.error;
        EXPECT_EQ(shot.height, now.y);
        EXPECT_FALSE(shot.isOneColour());
        shot.writePng(kwxScreenshotPath(units == 5u ? "rack-height-5" : "rack-height-11"));
    }
    // The same order as in Rack: the engine drops its GUI, the frame is destroyed and the pump
    // lets the deletion happen while the engine is still alive.
    engine->OnDestroyGUI();
    frame->Destroy();
    pump();
}

// ---- the options dialog --------------------------------------------------------------------------------

namespace {

// Holds the dialog as a plain member with the header as its parent, so an Options must be declared
// after its Rack and go before it. If the header went first, it would delete a child that was not
// allocated on its own.
struct Options
{
    explicit Options(Rack& rack)
        : dialog(rack.header, chainHeaderPanel::kOptionsDialogId, "Options...", wxDefaultPosition, wxSize(400, 300),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
    {
    }
    // SetValue in wxWidgets sends no event, so the handler is called directly after it. Leaving
    // out either half would give a box that looks changed while the dialog has not reacted, or the
    // reverse.
    void check(wxCheckBox* box, bool on, void (Kvnoptions::*handler)(wxCommandEvent&))
    {
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        (dialog.*handler)(e);
    }
    void pick(wxRadioButton* button, void (Kvnoptions::*handler)(wxCommandEvent&))
    {
        button->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, button->GetId());
        (dialog.*handler)(e);
    }
    Kvnoptions dialog;
};

std::string optionsText()
{
    std::ifstream in(getOptionsFilePath().utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens the file anew on each call, so it shows what was really stored. A key that is absent comes
// back as "missing", which cannot be confused with one of the values the tests expect.
wxString option(const char* key)
{
    kwxTextFile* file = openOptionsFile(false);
    const wxString value = getPref(file, key, "missing");
    closeOptionsFile(file);
    return value;
}

} // namespace

TEST(KvnOptions, AMissingFileShowsTheDefaults)
{
    KWX_NEED_GUI();
    Rack rack;
    // A file left by an earlier test would supply its own values, and the test would no longer see
    // the defaults.
    std::filesystem::remove(getOptionsFilePath().utf8_string());
    Options o(rack);
    o.dialog.setPlugin(rack.engine.get());
    Kvnoptions& d = o.dialog;
    EXPECT_TRUE(d.m_pAutoStretch->GetValue());
    EXPECT_FALSE(d.m_pModuleHeight->IsEnabled());
    EXPECT_TRUE(d.m_pEnableAutomation->GetValue());
    EXPECT_TRUE(d.m_pAutoSelectCab->GetValue());
    EXPECT_TRUE(d.m_pRealtime->GetValue());
    EXPECT_FALSE(d.m_pMixdown->GetValue());
    EXPECT_FALSE(d.m_pLogfile->GetValue());
    // Both style groups have to start alike. With the override off, the style, sync and
    // stay-on-top controls are disabled but still show their default values, which is why value
    // and enabled state are checked separately.
    for (auto [override, standard, legacy, sync, onTop] :
         {std::tuple{d.m_pAuOverride, d.m_pAuStandard, d.m_pAuLegacy, d.m_pAuEmMove, d.m_pAuStayOnTop},
          std::tuple{d.m_pVstOverride, d.m_pVstStandard, d.m_pVstLegacy, d.m_pVstEmMove, d.m_pVstStayOnTop}}) {
        EXPECT_FALSE(override->GetValue());
        EXPECT_TRUE(standard->GetValue());
        EXPECT_FALSE(legacy->GetValue());
        EXPECT_FALSE(standard->IsEnabled());
        EXPECT_FALSE(legacy->IsEnabled());
        EXPECT_FALSE(sync->GetValue());
        EXPECT_FALSE(sync->IsEnabled());
        EXPECT_TRUE(onTop->GetValue());
        EXPECT_FALSE(onTop->IsEnabled());
    }
    EXPECT_FALSE(d.m_pOldVstHostMouse->GetValue());
    EXPECT_FALSE(d.m_pExpertPanel->IsShown());
    // Reading created nothing.
    EXPECT_FALSE(std::filesystem::exists(getOptionsFilePath().utf8_string()));
}

// The stored text has to be the number one. "true" and "yes" count as off, and so does "2", so
// this key differs from the options below that are stored as "true" and "false".
TEST(KvnOptions, AutomationIsOnOnlyForTheNumberOne)
{
    KWX_NEED_GUI();
    Rack rack;
    const struct
    {
        const char* stored;
        bool on;
    } cases[] = {{"true", false}, {"1", true}, {"0", false}, {"2", false}, {"yes", false}};
    for (const auto& c : cases) {
        kwxTextFile* file = rack.engine->openOptionsFile(true);
        rack.engine->setPref(file, "enable automation", wxString(c.stored));
        rack.engine->closeOptionsFile(file);
        // A new dialog for each case, so that setPlugin fills the box from the value just stored
        // and not from an earlier case.
        Options o(rack);
        o.dialog.setPlugin(rack.engine.get());
        EXPECT_EQ(o.dialog.m_pEnableAutomation->GetValue(), c.on) << c.stored;
    }
}

TEST(KvnOptions, DoneWritesEveryKeyAndTheHeightFollowsAutoStretch)
{
    KWX_NEED_GUI();
    Rack rack;
    std::filesystem::remove(getOptionsFilePath().utf8_string());
    Options o(rack);
    o.dialog.setPlugin(rack.engine.get());
    // The height is entered while auto stretch is still on. Turning auto stretch off makes this
    // value count, and 8 is written; turning it on again writes 0 even though the field was not
    // changed.
    o.dialog.m_pModuleHeight->setValue(8);
    o.check(o.dialog.m_pAutoStretch, false, &Kvnoptions::OnSAutoStretchClick);
    EXPECT_TRUE(o.dialog.m_pModuleHeight->IsEnabled());
    o.check(o.dialog.m_pEnableAutomation, false, &Kvnoptions::OnSEnableAutomationClick);
    o.pick(o.dialog.m_pMixdown, &Kvnoptions::OnRadiobuttonMixdown);
    Answer none(wxOK);
    EXPECT_TRUE(o.dialog.assimilateOptions());
    EXPECT_EQ(none.shown, 0);
    EXPECT_EQ(option("unit_height"), "8");
    EXPECT_EQ(option("enable automation"), "0");
    // Choosing mixdown instead of real time is stored as "true" under this key.
    EXPECT_EQ(option("qualitymode"), "true");
    EXPECT_EQ(option("auto select cabs"), "true");
    EXPECT_EQ(option("log once"), "false");
    EXPECT_EQ(option("vst_override_style_2"), "false");
    EXPECT_EQ(option("vst_standard_style"), "true");
    EXPECT_EQ(option("vst_stayontop_style"), "true");
    EXPECT_EQ(option("vst_em_move_style"), "false");
    EXPECT_EQ(option("au_override_style_2"), "false");
    EXPECT_EQ(option("au_standard_style"), "true");
    EXPECT_EQ(option("au_stayontop_style"), "true");
    EXPECT_EQ(option("au_em_move_style"), "false");
    EXPECT_EQ(option("vst_host_old_style"), "false");
    o.check(o.dialog.m_pAutoStretch, true, &Kvnoptions::OnSAutoStretchClick);
    EXPECT_TRUE(o.dialog.assimilateOptions());
    EXPECT_EQ(option("unit_height"), "0");
}

TEST(KvnOptions, WithoutAutomationTheBoxIsOffAndDoneWritesZero)
{
    KWX_NEED_GUI();
    Rack rack;
    std::filesystem::remove(getOptionsFilePath().utf8_string());
    // The switch belongs to the class, not to this engine, so it affects engines in later tests
    // too. It is set back after the block, once the dialog that was built under it is gone.
    kwxcGenericNative<float, 0>::setAutomationFeatureAvailable(false);
    {
        Options o(rack);
        o.dialog.setPlugin(rack.engine.get());
        EXPECT_FALSE(o.dialog.m_pEnableAutomation->IsEnabled());
        EXPECT_FALSE(o.dialog.m_pEnableAutomation->GetValue());
        EXPECT_EQ(o.dialog.m_pEnableAutomation->GetToolTipText(), "Automation is disabled.");
        // Done stores 0 although the user touched nothing: the box was forced off, and with no
        // options file it would otherwise have started on.
        EXPECT_TRUE(o.dialog.assimilateOptions());
    }
    kwxcGenericNative<float, 0>::setAutomationFeatureAvailable(true);
    EXPECT_EQ(option("enable automation"), "0");
}

// Two steps lead to the sync box: the override enables the style choices, and choosing legacy
// enables sync. With the override alone sync stays disabled, and going back to standard disables
// it again. The other style group must not move along.
TEST(KvnOptions, LegacyStyleEnablesSyncInItsOwnBoxOnly)
{
    KWX_NEED_GUI();
    Rack rack;
    std::filesystem::remove(getOptionsFilePath().utf8_string());
    Options o(rack);
    Kvnoptions& d = o.dialog;
    d.setPlugin(rack.engine.get());
    o.check(d.m_pVstOverride, true, &Kvnoptions::OnSMacVstOverrideClick);
    EXPECT_TRUE(d.m_pVstLegacy->IsEnabled());
    EXPECT_TRUE(d.m_pVstStayOnTop->IsEnabled());
    EXPECT_FALSE(d.m_pVstEmMove->IsEnabled());
    o.pick(d.m_pVstLegacy, &Kvnoptions::OnRadiobuttonVSTLegacy);
    EXPECT_TRUE(d.m_pVstEmMove->IsEnabled());
    EXPECT_FALSE(d.m_pAuEmMove->IsEnabled());
    EXPECT_FALSE(d.m_pAuLegacy->IsEnabled());
    o.pick(d.m_pVstStandard, &Kvnoptions::OnRadiobuttonVSTStandard);
    EXPECT_FALSE(d.m_pVstEmMove->IsEnabled());
    // The expert part shows only while asked for.
    o.check(d.m_pExpert, true, &Kvnoptions::OnCheckbox9Click);
    EXPECT_TRUE(d.m_pExpertPanel->IsShown());
    o.check(d.m_pExpert, false, &Kvnoptions::OnCheckbox9Click);
    EXPECT_FALSE(d.m_pExpertPanel->IsShown());
}

TEST(KvnOptions, AFolderThatCannotBeWrittenShowsTheSaveErrorBox)
{
    KWX_NEED_GUI();
    Rack rack;
    Options o(rack);
    o.dialog.setPlugin(rack.engine.get());
    // A folder below a regular file: not even root can create it.
    const wxString saved = g_resourceDirectory;
    const std::string blocker = saved.utf8_string() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    g_resourceDirectory = wxString::FromUTF8(blocker + "/resources");
    // Run with the log option off and on, since a successful save with logging shows a message of
    // its own. When the save fails, the error must be the one box in both cases.
    for (const bool logOnce : {false, true}) {
        o.check(o.dialog.m_pLogfile, logOnce, &Kvnoptions::OnCheckboxLogfile);
        Answer box(wxOK);
        EXPECT_FALSE(o.dialog.assimilateOptions());
        ASSERT_EQ(box.texts.size(), 1u) << logOnce;
        // The system's reason, not a guess at permissions.
        EXPECT_EQ(box.texts[0], "Could not properly save the options.ini file!\n" + blocker +
                                    "/resources/options.ini\n\n" + std::strerror(ENOTDIR));
    }
    // The folder is a global that other tests use, so it is put back before the blocking file is
    // removed and before the save that has to succeed.
    g_resourceDirectory = saved;
    std::filesystem::remove(blocker);
    // Where it can be written, a checked log file is announced.
    o.check(o.dialog.m_pLogfile, true, &Kvnoptions::OnCheckboxLogfile);
    Answer box(wxOK);
    EXPECT_TRUE(o.dialog.assimilateOptions());
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_NE(box.texts[0].find(saved.utf8_string() + "/Session.htm\n\nPlease email"), std::string::npos) << box.texts[0];
    EXPECT_EQ(option("log once"), "true");
}

namespace {

// A file system that is full, where this process may mount one; else none.
struct FullFileSystem
{
    // The folder is created in either case, so a caller can use it without the mount. Mounting
    // needs rights the process may not have; then mounted stays false and the caller decides what
    // to do. The parameter hides the system call of the same name, hence the leading colons.
    FullFileSystem(const std::string& at, bool mount) : folder(at)
    {
        std::filesystem::create_directories(folder);
        if (!mount || ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            return;
        mounted = true;
        std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
        const std::vector<char> block(4096, 'f');
        // Writes blocks of 4096 bytes until one comes back short. A file system of 64k takes about
        // sixteen of them, after which a new file has no room for its contents.
        while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        if (filler != nullptr)
            std::fclose(filler);
    }
    // The detaching unmount works even if something in the folder is still open. The filler goes
    // with the file system, while the empty folder stays behind.
    ~FullFileSystem()
    {
        if (mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;
    std::string folder;
    bool mounted = false;
};

} // namespace

// Options saved where no options.ini was and the disk is full (a full file
// system where one can be mounted, and a file size limit, which fails a write
// as a full disk does): one box with the system's reason, and no file left,
// neither an empty options.ini nor a temporary one.
TEST(KvnOptions, SavingOnAFullDiskSaysWhyAndLeavesNoFile)
{
    KWX_NEED_GUI();
    Rack rack;
    const wxString saved = g_resourceDirectory;
    const std::string base = saved.utf8_string();
    for (const bool sizeLimit : {false, true}) {
        SCOPED_TRACE(sizeLimit ? "file size limit" : "full file system");
        const std::string folder = base + (sizeLimit ? "/limited" : "/full");
        FullFileSystem full(folder, !sizeLimit);
        // Being unable to mount is a property of the machine and not an error of the program, so
        // this pass is skipped with a note and the size limit pass still runs.
        if (!sizeLimit && !full.mounted) {
            std::printf("no file system could be mounted here; the full one is not tried\n");
            continue;
        }
        // Taken after the file system was filled, so the filler file is part of the expected
        // listing.
        const std::vector<std::string> before = filesIn(folder);
        g_resourceDirectory = wxString::FromUTF8(folder);
        for (const bool logOnce : {false, true}) {
            Options o(rack);
            o.dialog.setPlugin(rack.engine.get());
            o.check(o.dialog.m_pLogfile, logOnce, &Kvnoptions::OnCheckboxLogfile);
            Answer box(wxOK);
            bool answered = true;
            {
                // Holds a limit in the second pass and nothing in the first, where the full file
                // system does the work. Either way it is gone before the checks below.
                std::unique_ptr<FullDisk> limit(sizeLimit ? new FullDisk : nullptr);
                answered = o.dialog.assimilateOptions();
            }
            EXPECT_FALSE(answered) << logOnce;
            ASSERT_EQ(box.texts.size(), 1u) << logOnce;
            // The two passes fail for different reasons: a file over the size limit gives EFBIG,
            // and a full file system gives ENOSPC. The box has to pass on the one that occurred.
            EXPECT_EQ(box.texts[0], "Could not properly save the options.ini file!\n" + folder +
                                        "/options.ini\n\n" + std::strerror(sizeLimit ? EFBIG : ENOSPC))
                << logOnce;
            EXPECT_EQ(filesIn(folder), before) << logOnce;
        }
        // Set back at the end of each pass, before the file system is unmounted, so the global
        // does not point into a folder that is going away.
        g_resourceDirectory = saved;
    }
}

// The file holds a height of 7 and auto stretch is then switched on, which Done would store as 0.
// Closing the dialog must leave the file identical byte for byte, so a rewrite with the same
// values would be noticed if it changed the layout.
TEST(KvnOptions, TheCloseBoxWritesNothing)
{
    KWX_NEED_GUI();
    Rack rack;
    kwxTextFile* file = rack.engine->openOptionsFile(true);
    rack.engine->setPref(file, "unit_height", 7u);
    rack.engine->closeOptionsFile(file);
    const std::string before = optionsText();
    {
        Options o(rack);
        o.dialog.setPlugin(rack.engine.get());
        o.check(o.dialog.m_pAutoStretch, true, &Kvnoptions::OnSAutoStretchClick);
        o.dialog.Show();
        o.dialog.Close();
        pump();
    }
    EXPECT_EQ(optionsText(), before);
}

// ---- the MIDI map dialog -------------------------------------------------------------------------------

TEST(KvnMidiMap, MappingTexts)
{
    // The names apply to the bare status values of the first channel: 144 is 0x90, Note On. 145 is
    // the same message on the next channel and gets the general form with both numbers. So does
    // 128, Note Off, which has no name of its own here. The pair -1, -1 means not mapped and gives
    // an empty text.
    const struct
    {
        int status, data;
        const char* text;
    } cases[] = {{144, 60, "Note On (60)"},     {145, 60, "Status=145 (ByteA=60)"}, {176, 7, "CC (7)"},
                 {192, 5, "Program Change (5)"}, {224, 0, "Pitch Bend (0)"},         {-1, -1, ""},
                 {128, 64, "Status=128 (ByteA=64)"}};
    for (const auto& c : cases)
        EXPECT_EQ(autoParamMidiMap::sayMidiMap(c.status, c.data), c.text) << c.status;
}

namespace {

// Returns a copy, so that a snapshot taken before learning stays as it was and can be compared
// with the engine's list afterwards.
std::vector<AUTO_PARAMETER_MAP> mapOf(II_miscNativeAccess* engine)
{
    const kwxAutoParamList* list = engine->getAutoParamList();
    return std::vector<AUTO_PARAMETER_MAP>(list->begin(), list->end());
}

} // namespace

TEST(KvnMidiMap, ListModeLearnsIntoTheChosenRowAndStaysOpen)
{
    KWX_NEED_GUI();
    Rack rack;
    const std::vector<AUTO_PARAMETER_MAP> before = mapOf(rack.engine.get());
    ASSERT_GE(before.size(), 3u);
    // Module and parameter of -1 ask for the mode that shows the whole map. The test owns the
    // dialog and declares it after the rack, so it is destroyed before the frame and the engine it
    // was given.
    std::unique_ptr<autoParamMidiMap> dialog(
        static_cast<autoParamMidiMap*>(kvnMakeMidiLearnDialog(rack.frame, rack.engine.get(), -1, -1)));
    wxListCtrl* list = dialog->list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnCount(), 4);
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(before.size()));
    EXPECT_EQ(list->GetItemBackgroundColour(0), wxColour(248, 248, 248));
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(255, 255, 255));
    EXPECT_EQ(list->GetItemText(0, 0), wxString::Format("%d", before[0].iModule));
    // Modules by the names the chooser shows, never by their identifiers;
    // the prompt is shown whole.
    for (int row = 0; row < list->GetItemCount(); ++row)
        EXPECT_EQ(list->GetItemText(row, 1).Find('_'), wxNOT_FOUND) << list->GetItemText(row, 1);
    EXPECT_GE(dialog->prompt()->GetSize().x, dialog->prompt()->GetTextExtent(dialog->prompt()->GetLabel()).x);
    EXPECT_FALSE(dialog->isArmed());
    EXPECT_FALSE(dialog->clearButton()->IsEnabled());
    // Not armed: the message is not taken.
    EXPECT_EQ(dialog->processMidiMessage(0x90, 60, 100), 0);

    // The second case shows the difference between display and storage: status 0x91 is listed as
    // 145, but the engine stores 0x91 & 0xF0, which is 0x90, so the channel is dropped from the
    // map. The rows are taken out of order to show that the chosen row decides, not the next free
    // one.
    const struct
    {
        int row;
        unsigned char status, data;
        const char* text;
    } cases[] = {{1, 0x90, 60, "Note On (60)"}, {2, 0x91, 60, "Status=145 (ByteA=60)"}, {0, 0xB0, 7, "CC (7)"}};
    for (const auto& c : cases) {
        dialog->chooseRow(c.row);
        EXPECT_TRUE(dialog->isArmed());
        EXPECT_EQ(dialog->prompt()->GetLabel(), "Waiting for MIDI event...");
        // A result of 1 means the dialog took the message and 0 that it did not. The second
        // message arrives before the pump, so the dialog must stop accepting at once and not only
        // when the GUI catches up.
        EXPECT_EQ(dialog->processMidiMessage(c.status, c.data, 99), 1);
        EXPECT_EQ(dialog->processMidiMessage(0xB0, 1, 1), 0); // only the first is learned
        // The row's text, the prompt and the cleared choice are checked after the GUI has had its
        // turn.
        pump();
        EXPECT_EQ(list->GetItemText(c.row, 3), c.text);
        EXPECT_FALSE(dialog->isArmed());
        EXPECT_EQ(dialog->chosenRow(), -1);
        EXPECT_EQ(dialog->prompt()->GetLabel(), "Please select parameter from list...");
        const std::vector<AUTO_PARAMETER_MAP> after = mapOf(rack.engine.get());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[c.row].iMidiStatus, c.status & 0xF0);
        EXPECT_EQ(after[c.row].iMidiByteA, c.data);
    }
    // Clear removes the row's mapping.
    dialog->chooseRow(0);
    wxCommandEvent clear(wxEVT_BUTTON, autoParamMidiMap::ID_CLEAR);
    dialog->OnButton1Click(clear);
    EXPECT_EQ(list->GetItemText(0, 3), "");
    // -1 in both fields is how the map marks a parameter without a MIDI mapping.
    EXPECT_EQ(mapOf(rack.engine.get())[0].iMidiStatus, -1);
    EXPECT_EQ(mapOf(rack.engine.get())[0].iMidiByteA, -1);
    // An apply without a chosen row changes nothing.
    const std::vector<AUTO_PARAMETER_MAP> kept = mapOf(rack.engine.get());
    // No row is chosen since the clear, so the apply has no target. Both MIDI fields of each entry
    // are compared with the copy taken just before.
    wxCommandEvent apply(wxEVT_BUTTON, XRCID("APPLY_MIDI_MAP"));
    dialog->GetEventHandler()->ProcessEvent(apply);
    const std::vector<AUTO_PARAMETER_MAP> now = mapOf(rack.engine.get());
    ASSERT_EQ(now.size(), kept.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].iMidiStatus, kept[i].iMidiStatus);
        EXPECT_EQ(now[i].iMidiByteA, kept[i].iMidiByteA);
    }
    // Cancel disarms.
    dialog->chooseRow(1);
    wxCommandEvent cancel(wxEVT_BUTTON, autoParamMidiMap::ID_CANCEL);
    dialog->OnButtonCancel(cancel);
    EXPECT_FALSE(dialog->isArmed());
    EXPECT_FALSE(dialog->cancelButton()->IsEnabled());
}

TEST(KvnMidiMap, SingleParameterModeLearnsFromAnotherThreadAndCloses)
{
    KWX_NEED_GUI();
    Rack rack;
    const std::vector<AUTO_PARAMETER_MAP> before = mapOf(rack.engine.get());
    ASSERT_FALSE(before.empty());
    // The first entry of the map is the one to learn, so the result is looked for at index 0
    // below.
    const int module = before[0].iModule, param = before[0].iParamId;
    std::atomic<bool> delivered{false};
    std::thread sender;
    // Once the dialog runs modally, a second thread plays a note; the timer
    // looks for it from inside the dialog's loop.
    wxTimer start;
    start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        bool modal = false;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<autoParamMidiMap*>(w); d != nullptr && d->IsModal())
                modal = true;
        // Waits until the dialog runs modally, because a note sent earlier would not reach it. The
        // joinable test keeps a second tick from assigning over a running thread, which would end
        // the program.
        if (!modal || sender.joinable())
            return;
        start.Stop();
        // The note goes through the engine, which has to hand it on to the open dialog, and comes
        // from a thread other than the GUI's, as it would from a host's audio thread.
        sender = std::thread([&] { delivered = rack.engine->processMidiMessage(0x90, 60, 100); });
    });
    start.Start(10); // how often to look
    // Should the dialog stay open, it is closed after the shared limit.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<autoParamMidiMap*>(w); d != nullptr && d->IsModal())
                d->EndModal(2);
    });
    guard.StartOnce(kwxWaitLimitMs());
    // Blocks in the dialog's own event loop until it closes. Both timers fire inside that loop, so
    // they must be started before this call.
    EXPECT_TRUE(rack.engine->dialogMidiMap(rack.frame, module, param));
    // The timers are stopped and the thread is joined while the variables they capture still
    // exist. The thread may not have started if the dialog never opened, hence the joinable test;
    // a thread still joinable at its destruction would end the program.
    guard.Stop();
    start.Stop();
    if (sender.joinable())
        sender.join();
    // Read after the join, so the sender has stored its result. True means the engine reported the
    // note as taken.
    EXPECT_TRUE(delivered.load());
    const std::vector<AUTO_PARAMETER_MAP> after = mapOf(rack.engine.get());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].iMidiStatus, 0x90);
    EXPECT_EQ(after[0].iMidiByteA, 60);
    // Closed: the engine hands MIDI to the modules again.
    EXPECT_EQ(rack.engine->getMidiMapDialog(), nullptr);
}

// The learn window shrinks to its prompt: it opens centred over the rack at
// that size, not at the top left of where the whole map would have stood.
TEST(KvnMidiMap, TheLearnWindowOpensCentredOverTheRack)
{
    KWX_NEED_GUI();
    Rack rack;
    // The rack is moved away from its first position, so a window placed at a fixed spot on the
    // screen would not happen to pass as centred. A window manager carries out the move later,
    // which is why the position is awaited.
    rack.frame->Move(200, 150);
    ASSERT_TRUE(
        kwxWaitFor("the rack at its place", [&] { return rack.frame->GetScreenPosition() == wxPoint(200, 150); }));
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    std::unique_ptr<autoParamMidiMap> dialog(
        static_cast<autoParamMidiMap*>(kvnMakeMidiLearnDialog(rack.frame, rack.engine.get(), 0, 12)));
    dialog->Show();
    ASSERT_TRUE(kwxSettleWindow(dialog.get()));
    const kwxWindowGrab shot = kwxGrabWindow(dialog.get());
    ASSERT_TRUE(shot.ok()) << shot.error;
    shot.writePng(kwxScreenshotPath("midi-learn-window"));
    EXPECT_FALSE(shot.isOneColour());
    const wxRect box = dialog->GetScreenRect();
    const wxRect parent = rack.frame->GetScreenRect();
    EXPECT_LT(box.width, 512) << "the learn window keeps the whole map's width";
    // Compares the middles of the two windows. For a rack 800 wide at x 200 the middle is 600, so
    // a learn window 300 wide has to start between 426 and 474. The vertical check works the same
    // way with a wider margin.
    EXPECT_NEAR(box.x + box.width / 2, parent.x + parent.width / 2, 24) << "at x " << box.x;
    EXPECT_NEAR(box.y + box.height / 2, parent.y + parent.height / 2, 48) << "at y " << box.y;
    dialog->Hide();
}

TEST(KvnMidiMap, SingleParameterModeShowsOnlyThePromptAndIsArmed)
{
    KWX_NEED_GUI();
    Rack rack;
    // A given module and parameter select the learning mode. There is no row to choose, so the
    // dialog is armed from the start, and the accessors for the list and its two buttons return
    // null, which callers have to expect.
    std::unique_ptr<autoParamMidiMap> dialog(
        static_cast<autoParamMidiMap*>(kvnMakeMidiLearnDialog(rack.frame, rack.engine.get(), 0, 12)));
    EXPECT_FALSE(dialog->isListMode());
    EXPECT_EQ(dialog->list(), nullptr);
    EXPECT_EQ(dialog->clearButton(), nullptr);
    EXPECT_EQ(dialog->cancelButton(), nullptr);
    EXPECT_TRUE(dialog->isArmed());
    EXPECT_EQ(dialog->prompt()->GetLabel(), "Waiting for MIDI event...");
}
