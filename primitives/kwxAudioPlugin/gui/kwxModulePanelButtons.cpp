// The module panel's small buttons (enable, tweak, mono/stereo, normalize,
// load and save), module preset files, MIDI learn and clear of a control, and
// the developer buttons.
#include "kwxModulePanel.h"

#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "kwxAtomicWrite.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxFileSelector.h"
#include "kwxRegularFile.h"
#include "kwxGenericGUI.h"
#include "kwxModulePanelBridge.h"
#include "kwxPerspectiveButton.h"
#include "kwxPushButton.h"
#include "ulxLog.h"

#include <cmath>
#include <memory>
#include <vector>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/intl.h>
#include <wx/thread.h>
#include <wx/xrc/xmlres.h>

namespace {

// Where each small button lives: its mask bit, id, grid cell, the field that
// keeps it (-1 enable, -2 tweak, else the small-button entry), image types.
struct SmallButtonSpec
{
    int bit;
    const char* xrcName;
    int column;
    int row;
    int slot;
    // Only one of the two types is used for a button: this one when the GUI asks for perspective
    // buttons, pushType otherwise.
    int perspectiveType;
    int pushType;
    const char* tip;
    // Replaces tip on perspective buttons; null keeps tip for both kinds.
    const char* perspectiveTip;
    // A momentary button is made non-sticky; the others keep their pressed state to show a
    // setting.
    bool momentary;
};

// A new row needs a mask bit of its own, and a slot from 0 to 3 must agree with the numbering of
// getSmallButton, since it indexes m_pSmallButtons directly.
const SmallButtonSpec kSmallButtons[] = {
    {0x20, "IDS_ENABLE_MODULE", 0, 0, -1, 1, 84, "Enable or bypass this module.", nullptr, false},
    {0x10, "IDS_TWEAK", 0, 1, -2, 6, 85, "Tweak this module.\nMore info and more parameters.", nullptr, true},
    {0x04, "IDS_BUTTON_MONO_STEREO", 0, 2, 2, 7, 80, "Toggle between Mono or Stereo processing.", nullptr, false},
    {0x40, "IDS_NORMALIZE_INPUT", 1, 0, 3, 95, 95, "Normalize input.\nPress this button while generating xyz",
     "Normalize input", true},
    {0x01, "IDS_LOAD_PRESET", 1, 1, 0, 8, 81, "Load module preset", nullptr, true},
    {0x02, "IDS_SAVE_PRESET", 1, 2, 1, 9, 82, "Save module preset", nullptr, true},
};

// OnEnable records this as the last parameter id, though it changes the core through enable() and
// not through paramToCore.
constexpr int kEnableParam = 114;
// Size query, load and save all pass this same type; the length check on loading relies on that.
constexpr int kPresetType = 10;

// A new installation has no preset folder yet: it is made before the
// dialogs open on it, so the first save has a folder to go to.
wxString moduleParamsFolder()
{
    const wxString folder = g_resourceDirectory + "/moduleparams";
    if (!wxFileName::DirExists(folder)) {
        wxLogNull quiet; // a folder that cannot be made shows as a failed save
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    return folder;
}

// The selector of module preset files, single-suffix on the module identifier.
wxString runPresetSelector(wxWindow* parent, const wxString& identifier, bool saving)
{
    kwxFileSelector selector(parent, 10000, wxGetTranslation("File Selector"), wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    wxArrayString suffixes;
    suffixes.Add(identifier);
    selector.m_hideSuffix = true;
    if (saving)
        selector.SetupSave(moduleParamsFolder(), wxString(), suffixes, "Save module parameters");
    else
        selector.SetupLoad(moduleParamsFolder(), wxString(), suffixes, "Load module parameters");
    // The dialog's return code is not used. The callers take an empty result as nothing chosen.
    selector.ShowModal();
    return selector.GetResult();
}

// Holds the engine's GUI critical section for a scope (none without one).
class GuiSectionHold
{
public:
    // Without an engine, or when the engine gives no section, the pointer is null and neither end
    // of the scope does anything.
    explicit GuiSectionHold(II_miscNativeAccess* engine)
        : m_section(engine != nullptr ? engine->getCriticalSectionGUI() : nullptr)
    {
        if (m_section != nullptr)
            m_section->Enter();
    }
    ~GuiSectionHold()
    {
        if (m_section != nullptr)
            m_section->Leave();
    }
    // A copy would leave the section a second time, so copying is ruled out.
    GuiSectionHold(const GuiSectionHold&) = delete;
    GuiSectionHold& operator=(const GuiSectionHold&) = delete;

private:
    wxCriticalSection* m_section;
};

} // namespace

bool kwxModulePanel::isSmallButtonPressed(const kwxControl* button)
{
    // A null button, or a control of another class, counts as not pressed, so callers need not
    // check for buttons the mask left out.
    auto* push = dynamic_cast<const kwxPushButton*>(button);
    return push != nullptr && push->isButtonPressed();
}

void kwxModulePanel::pressSmallButton(kwxControl* button, bool pressed)
{
    // Does nothing for null, for example when a panel has no mono/stereo button and OnForceMono
    // still updates it.
    if (auto* push = dynamic_cast<kwxPushButton*>(button))
        push->press(pressed, false);
}

int kwxModulePanel::getButtonsMask()
{
    int mask = OnGetButtonsMask();
    // Drops the tweak bit when the engine cannot open a tweak view: the default mask 63 (0x3F)
    // becomes 47 (0x2F).
    if (m_pEngine == nullptr || !m_pEngine->hasModuleTweakAbility())
        mask &= ~0x10;
    return mask;
}

void kwxModulePanel::addSmallButtons(wxPoint origin)
{
    if (m_pCore == nullptr)
        return;
    // A skin can place the button group itself: the placeholder's position overrides the caller's
    // origin and is read before the placeholder is destroyed.
    if (wxWindow* placeholder = FindWindow(XRCID("IDS_BUTTON_GROUP_PLACEHOLDER"))) {
        origin = placeholder->GetPosition();
        placeholder->Destroy();
        KWX_LOG(ULX_LOG_VERBOSE, "Overriding button group position: %dx%d", origin.x, origin.y);
    }
    // Cleared first, so that a button the mask leaves out reads as null and not as an earlier
    // pointer.
    for (kwxControl*& button : m_pSmallButtons)
        button = nullptr;
    m_pEnableButton = nullptr;
    m_pTweakButton = nullptr;
    const int mask = getButtonsMask();
    kwxGenericGUI* gui = getMainGUI();
    const bool perspective = gui != nullptr && gui->usesPerspectiveButtons();
    for (const SmallButtonSpec& spec : kSmallButtons) {
        if ((mask & spec.bit) == 0)
            continue;
        const int id = XRCID(spec.xrcName);
        kwxControl* button = nullptr;
        if (perspective) {
            auto* made = new kwxPerspectiveButton(this, id, wxPoint(800, 0), wxDefaultSize, 0, wxDefaultValidator,
                                                  "control");
            made->shapeId = 100;
            made->setBitmapPath("skins");
            made->setType(spec.perspectiveType);
            if (spec.momentary)
                made->setSticky(false);
            button = made;
        } else {
            auto* made = new kwxPushButton(this, id, wxPoint(800, 0), wxDefaultSize, 0, wxDefaultValidator,
                                           "control");
            made->setBitmapPath("skins");
            made->setType(spec.pushType);
            if (spec.momentary)
                made->setSticky(false);
            button = made;
        }
        // Replaces the provisional position (800, 0) once the type is set. Cells are 18 pixels
        // apart: from the default origin (674, 5), the save button in column 1, row 2 lands at 674
        // + 18 = 692 and 5 + 36 = 41.
        button->SetSize(origin.x + 18 * spec.column, origin.y + 18 * spec.row, -1, -1, wxSIZE_AUTO);
        button->setToolTip(perspective && spec.perspectiveTip != nullptr ? spec.perspectiveTip : spec.tip, false);
        // Only the enable button is made MIDI aware here; the negative slots have fields of their
        // own and must not reach the array index below.
        if (spec.slot == -1) {
            button->setMidiAware(true);
            m_pEnableButton = button;
        } else if (spec.slot == -2) {
            m_pTweakButton = button;
        } else {
            m_pSmallButtons[spec.slot] = button;
        }
    }
}

void kwxModulePanel::wireControls()
{
    const bool midi = m_pEngine != nullptr && m_pEngine->isMidiAwareGlobally();
    kwxControlCallback* callbacks = m_pEngine != nullptr ? m_pEngine->getControlCallbacks() : nullptr;
    // Only direct children are visited, and those that are not a kwxControl are passed over. A
    // control added after this call has to be wired separately.
    const wxWindowList children = GetChildren();
    for (wxWindow* child : children) {
        if (auto* control = dynamic_cast<kwxControl*>(child)) {
            control->setParentBitmap(&m_pBackground);
            control->setMidiAwareGlobally(midi);
            control->setCallback(callbacks);
        }
    }
}

void kwxModulePanel::OnEnable(wxCommandEvent&)
{
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    if (m_pEngine != nullptr) {
        m_pEngine->doSkipProcessing(true, false);
        m_pEngine->dontSkipProcessing();
    }
    m_iLastParamId = kEnableParam;
    // The button already shows the state the user wants when the event arrives, so its state is
    // copied to the core rather than inverted.
    m_pCore->enable(isSmallButtonPressed(m_pEnableButton));
    OnEnableDisableControls();
}

void kwxModulePanel::OnToggleMonoStereo(wxCommandEvent& event)
{
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    // Decides by the core's channel count, not by the button, so a button out of step with the
    // core cannot turn the toggle round. A count other than 1 goes to mono.
    if (m_pCore->getCurrentProcessingChannels() == 1)
        OnForceStereo(event);
    else
        OnForceMono(event);
}

void kwxModulePanel::OnForceMono(wxCommandEvent&)
{
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    if (m_pEngine != nullptr) {
        m_pEngine->doSkipProcessing(true, false);
        m_pEngine->dontSkipProcessing();
    }
    m_pCore->setCurrentProcessingChannels(1);
    // A raised button stands for mono and a pressed one for stereo. It is set without an event, so
    // this does not start another toggle.
    pressSmallButton(m_pSmallButtons[2], false);
}

void kwxModulePanel::OnForceStereo(wxCommandEvent&)
{
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    if (m_pEngine != nullptr) {
        m_pEngine->doSkipProcessing(true, false);
        m_pEngine->dontSkipProcessing();
    }
    m_pCore->setCurrentProcessingChannels(2);
    pressSmallButton(m_pSmallButtons[2], true);
}

void kwxModulePanel::OnTweak(wxCommandEvent&)
{
    // An event that finds the button up is ignored, so the view opens on the press only.
    if (m_pTweakButton == nullptr || !isSmallButtonPressed(m_pTweakButton))
        return;
    if (m_pEngine != nullptr && m_pEngine->hasModuleTweakAbility())
        m_pEngine->openModuleTweak(this);
}

void kwxModulePanel::OnTweakMenu(wxCommandEvent&)
{
    // Uses the panel's own mask, because the engine's ability is tested separately here. A panel
    // that hides the tweak button thus refuses the menu command as well.
    if (m_pEngine == nullptr || !m_pEngine->hasModuleTweakAbility() || (OnGetButtonsMask() & 0x10) == 0)
        return;
    // Shows the button pressed for the length of the call. No event is sent, so OnTweak does not
    // open the view a second time.
    pressSmallButton(m_pTweakButton, true);
    if (m_pEngine->hasModuleTweakAbility())
        m_pEngine->openModuleTweak(this);
    pressSmallButton(m_pTweakButton, false);
}

void kwxModulePanel::OnResetPreset(wxCommandEvent&)
{
    KWX_SCOPE("OnResetPreset");
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    {
        // The lock spans all three steps, so no other holder of it meets the module while
        // unprepared. The scope ends before the reflection, which runs without this hold.
        GuiSectionHold hold(m_pEngine);
        m_pCore->unprepare();
        m_pCore->resetPreset();
        m_pCore->prepare();
    }
    reflectPresetOnGUI(true);
}

namespace {

// A loaded preset whose values still make the module's circuit produce a
// non-finite sample would only be heard as silence: a short -18 dBFS tone
// through the prepared module finds that out before the player does.
bool presetKeepsModuleFinite(II_miscCoreAccess* core)
{
    // 16 blocks of 512 frames make 8192 frames, about 186 ms at 44100 Hz.
    constexpr int kFrames = 512;
    constexpr int kBlocks = 16;
    constexpr double kAmplitude = 0.125;
    // A core that reports no rate yet is probed at 44100, which also avoids dividing by zero
    // below.
    const double rate = core->getSampleRate() > 0.0f ? core->getSampleRate() : 44100.0;
    std::vector<float> left(kFrames), right(kFrames);
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kFrames; ++i) {
            // Time runs on across blocks: the first frame of block 1 is frame 512, so the tone has
            // no jump that could itself upset the module.
            const double t = static_cast<double>(b * kFrames + i) / rate;
            // The channels get different tones, so that a stereo module is not fed two equal
            // signals.
            left[static_cast<std::size_t>(i)] = static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * 440.0 * t));
            right[static_cast<std::size_t>(i)] = static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * 330.0 * t));
        }
        float* channels[2] = {left.data(), right.data()};
        // Processes in place: the output overwrites the tone, which is why both buffers are
        // refilled for each block.
        core->processSamples32bit(channels, kFrames, 2);
        for (int i = 0; i < kFrames; ++i)
            if (!std::isfinite(left[static_cast<std::size_t>(i)]) || !std::isfinite(right[static_cast<std::size_t>(i)]))
                return false;
    }
    return true;
}

} // namespace

bool kwxModulePanel::loadModulePreset(const wxString& path)
{
    if (m_pCore == nullptr || m_bDetached.load())
        return false;
    wxFile file;
    {
        wxLogNull quiet; // a file that will not open is passed over
        const int fd = kwxOpenRegularFile(path);
        if (fd < 0)
            return false;
        // The file object takes over the descriptor and closes it on each of the returns below.
        file.Attach(fd);
    }
    const int size = m_pCore->getPresetSize(kPresetType);
    const wxFileOffset length = file.Length();
    // The length must match exactly. If the core expects 200 bytes, a file of 196 or 204 is
    // refused here with the module's settings unchanged.
    if (size <= 0 || length != size) {
        KWX_LOG(ULX_LOG_WARNING, "File length is %d, should be %d", static_cast<int>(length), size);
        if (m_pMainGUI != nullptr)
            m_pMainGUI->kwxMessage(wxOK, "Could not open file:\n%s\n\nParameter file format may have changed.",
                                   static_cast<const char*>(path.utf8_str()));
        return false;
    }
    // The whole block is read before the module is touched.
    std::vector<char> block(static_cast<std::size_t>(size));
    const ssize_t got = file.Read(block.data(), block.size());
    if (got != size) {
        KWX_LOG(ULX_LOG_WARNING, "Read %d bytes of %d", static_cast<int>(got), size);
        if (m_pMainGUI != nullptr)
            m_pMainGUI->kwxMessage(wxOK, "Could not open file:\n%s\n\nParameter file format may have changed.",
                                   static_cast<const char*>(path.utf8_str()));
        return false;
    }
    bool usable = false;
    {
        // The engine lock keeps the audio thread out while the probe runs the
        // module; the raised skip makes it give its blocks up at once.
        m_pCore->doSkipProcessing();
        GuiSectionHold hold(m_pEngine);
        // The preset goes in while the module is unprepared; preparing it afterwards lets the
        // probe run it with the new values.
        m_pCore->unprepare();
        const bool applied = m_pCore->setPreset(block.data(), size, kPresetType);
        m_pCore->prepare();
        // A refused preset is not probed. It counts as unusable just like one that gives a
        // non-finite sample.
        usable = applied && presetKeepsModuleFinite(m_pCore);
        m_pCore->unprepare();
        // Both kinds of failure end in the defaults, not in the settings from before the load,
        // which are not kept.
        if (!usable)
            m_pCore->resetPreset();
        m_pCore->prepare(); // the probe leaves nothing in the module's memories
        // No return leaves this block early, so the skip raised above is lowered on success and on
        // failure alike.
        m_pCore->dontSkipProcessing();
    }
    if (!usable) {
        KWX_LOG(ULX_LOG_WARNING, "Module preset %s could not be used; defaults applied",
                static_cast<const char*>(path.utf8_str()));
        if (m_pMainGUI != nullptr)
            m_pMainGUI->kwxMessage(wxOK | wxICON_HAND,
                                   "Could not use file:\n%s\n\nPreset information may be corrupt.\nThe settings "
                                   "have been reset to default values.",
                                   static_cast<const char*>(path.utf8_str()));
    }
    return usable;
}

void kwxModulePanel::OnLoadPreset(wxCommandEvent&)
{
    KWX_SCOPE("OnLoadPreset");
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    const wxString path = runPresetSelector(this, wxString::FromUTF8(m_pCore->getName()), false);
    if (!path.empty())
        loadModulePreset(path);
    // Done even when the load failed, because an unusable preset has reset the module and the
    // controls must show the defaults.
    reflectPresetOnGUI(true);
}

wxString kwxModulePanel::saveModulePreset(const wxString& path)
{
    if (m_pCore == nullptr || m_bDetached.load() || path.empty())
        return wxString();
    const int size = m_pCore->getPresetSize(kPresetType);
    // Takes ownership of the block, so the core must hand out a fresh new[] array on each call; it
    // is freed on every return.
    std::unique_ptr<char[]> block(m_pCore->getPreset(kPresetType));
    wxFileName name(path);
    // A name of dots only (or none, the folder itself) would become a hidden
    // file such as "..chorus": not a name of its own.
    const bool named = name.GetName().find_first_not_of('.') != wxString::npos;
    // Replaces an existing extension rather than adding one: for the module "chorus", "warm.txt"
    // is saved as "warm.chorus" and "lead.v2" as "lead.chorus".
    name.SetExt(wxString::FromUTF8(m_pCore->getName()));
    const wxString target = name.GetFullPath();
    // The write comes last in the chain, so a bad name or a missing block never touches the disk.
    // The caller gets an empty path for each of these failures.
    if (!named || block == nullptr || size <= 0 || !kwxAtomicWrite(target, block.get(), static_cast<std::size_t>(size))) {
        KWX_LOG(ULX_LOG_ERROR, "Could not save module preset %s", static_cast<const char*>(target.utf8_str()));
        if (m_pMainGUI != nullptr)
            m_pMainGUI->kwxMessage(wxOK | wxICON_HAND, "Could not save file:\n%s",
                                   static_cast<const char*>(target.utf8_str()));
        return wxString();
    }
    return target;
}

void kwxModulePanel::OnSavePreset(wxCommandEvent&)
{
    KWX_SCOPE("OnSavePreset");
    if (m_pCore == nullptr || m_bDetached.load())
        return;
    const wxString path = runPresetSelector(this, wxString::FromUTF8(m_pCore->getName()), true);
    if (!path.empty())
        saveModulePreset(path);
}

int kwxModulePanel::deduceParamFromKwxControlID(wxCommandEvent&)
{
    kwxControl* control = whichControlInvokedMidiLearnMenu();
    int id = -1;
    if (control != nullptr) {
        // There is no table from controls to parameters. The last id is reset to -1, the control
        // fires its default event, and the handler that runs leaves its parameter id behind. A
        // control that sets no parameter leaves -1, which brings up the message.
        m_iLastParamId = -1;
        control->OnFireDefaultEvent();
        id = m_iLastParamId;
    }
    if (id == -1 && m_pMainGUI != nullptr)
        m_pMainGUI->kwxMessage(wxOK, "This control cannot be mapped to a midi event.");
    return id;
}

void kwxModulePanel::OnMidiLearnControl(wxCommandEvent& event)
{
    const int id = deduceParamFromKwxControlID(event);
    if (id == -1 || m_pEngine == nullptr)
        return; // nothing to map: the message said so
    // The map is addressed by the module's index in the engine and the parameter id, so the index
    // is looked up at the moment of the command.
    m_pEngine->dialogMidiMap(this, m_pEngine->indexOfModuleCore(m_pCore), id);
}

void kwxModulePanel::OnMidiClearControl(wxCommandEvent& event)
{
    const int id = deduceParamFromKwxControlID(event);
    if (id == -1 || m_pEngine == nullptr)
        return;
    // Clearing opens no dialog: it hands the engine -1 for both remaining arguments, for the same
    // module and parameter that learning would address.
    m_pEngine->createNewMidiMap(m_pEngine->indexOfModuleCore(m_pCore), id, -1, -1);
}
