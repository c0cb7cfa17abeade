// The product GUI on the real engine under a virtual display: the rack's size,
// stacking, fillers, scrolling and the wheel; the modal stack and the skinned
// message; the module panel base; reflections and panel destruction from other
// threads; posted chain edits; the about window.
#include "kvnGuiTestEnvironment.h"
#include "kvnGuiRack.h"
#include "../primitives/kwxAudioPlugin/gui/kwxGuiTestApp.h"

#include "kwxFileDropTarget.h"
#include "kwxFileSelector.h"
#include "kwxMemoryDC.h"
#include "kwxWindowGrab.h"
#include "kwxGuiWait.h"
#include "kwxMessage.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanelBridge.h"
#include "kwxSkinButtons.h"
#include "kwxStaticText.h"
#include "kwxSplash.h"
#include "kwxcModuleCore.h"
#include "ulxLogCapture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/version.h>
#include <wx/xrc/xmlres.h>

namespace {

// A left press on a label button, as the control's mouse handling delivers it
// (the dialog is not mapped here, so the pointer cannot be captured).
void pressLabel(wxWindow* label)
{
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    static_cast<kwxStaticText*>(label)->OnLDownControl(down);
}

const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_gui"));

using kvngui::Rack;
using kwxguitest::pump;

constexpr int kEmptyProgram = 5;
constexpr int kEveryModuleProgram = 4;

int fillerCount(kwxGenericGUI* gui)
{
    int n = 0;
    for (int s = 0; s < kwxGenericGUI::kFillerSlots; ++s)
        n += gui->getFillerPanel(s) != nullptr ? 1 : 0;
    return n;
}

int insertButtons(kwxModulePanel* filler)
{
    int n = 0;
    for (wxWindow* child : filler->GetChildren())
        n += child->GetId() == XRCID("IDS_INSERT_MODULE_LAST") ? 1 : 0;
    return n;
}

// Sum of the stacked panels' heights, counted here.
int stackHeight(kwxGenericGUI* gui)
{
    int total = 0;
    for (kwxModulePanel* p : gui->stackedPanels())
        total += p->GetSize().y;
    return total;
}

// Answers skinned boxes without showing them and notes what they said.
class SkinnedAnswer : public wxModalDialogHook
{
public:
    explicit SkinnedAnswer(int answer) : m_answer(answer) { Register(); }
    std::vector<std::string> texts;
    std::vector<int> modalDepth;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<kwxMessageDialog*>(dialog)) {
            texts.push_back(box->getText().utf8_string());
            if (auto* gui = dynamic_cast<kwxGenericGUI*>(box->GetParent()))
                modalDepth.push_back(gui->modalWindowCount());
        }
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

} // namespace

TEST(KvnGui, TheRackIsUnitsTimes64HighAnd750PlusTheScrollBarWide)
{
    KWX_NEED_GUI();
    const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) > 0 ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X)
                                                                      : 15;
    struct Case
    {
        int units;
        int height;
    };
    for (const Case c : {Case{2, 128}, Case{16, 1024}}) {
        Rack rack(c.units, kEmptyProgram);
        EXPECT_EQ(rack.engine->getGUISize(), wxSize(750 + bar, c.height)) << c.units;
        ASSERT_NE(rack.gui, nullptr);
        EXPECT_EQ(rack.gui->GetSize(), wxSize(750 + bar, c.height));
        EXPECT_EQ(rack.gui->getScrollBar()->GetPosition(), wxPoint(750, 0));
        EXPECT_EQ(rack.gui->getScrollBar()->GetSize().y, c.height);
        // Asked again, the engine answers the same GUI and builds nothing new.
        const int children = static_cast<int>(rack.frame->GetChildren().size());
        EXPECT_EQ(rack.engine->createGUI(rack.frame), rack.gui);
        EXPECT_EQ(static_cast<int>(rack.frame->GetChildren().size()), children);
    }
}

TEST(KvnGui, AShortChainIsFilledOneUnitAtATimeWithTheScrollBarOff)
{
    KWX_NEED_GUI();
    struct Case
    {
        int units;
        int fillers;
        bool overflow;
    };
    // The header takes two units; slot 0 is always there.
    for (const Case c : {Case{2, 1, true}, Case{3, 1, false}, Case{8, 6, false}, Case{16, 14, false}}) {
        Rack rack(c.units, kEmptyProgram);
        kwxGenericGUI* gui = rack.gui;
        EXPECT_EQ(fillerCount(gui), c.fillers) << c.units;
        EXPECT_LE(fillerCount(gui), c.units - 1);
        for (int s = 0; s < c.fillers; ++s) {
            ASSERT_NE(gui->getFillerPanel(s), nullptr);
            EXPECT_EQ(gui->getFillerPanel(s)->GetSize(), wxSize(750, 64));
            EXPECT_EQ(gui->getFillerPanel(s)->m_pFillerBackground != nullptr, true);
        }
        EXPECT_EQ(gui->getTotalHeight(), stackHeight(gui));
        wxScrollBar* bar = gui->getScrollBar();
        if (!c.overflow) {
            EXPECT_EQ(gui->getTotalHeight(), c.units * 64);
            EXPECT_FALSE(bar->IsEnabled());
            EXPECT_EQ(bar->GetRange(), 100);
            EXPECT_EQ(bar->GetThumbSize(), 0);
        }
        EXPECT_EQ(insertButtons(gui->getFillerPanel(0)), 1);
    }
}

TEST(KvnGui, ProgramFourOverflowsWithOneFillerAndTheThumbIsTheView)
{
    KWX_NEED_GUI();
    Rack rack(16, kEveryModuleProgram);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_GT(rack.engine->getCurrentModuleNumber(), 10);
    for (int i = 0; i < 3; ++i) {
        gui->refreshModuleConfiguration(i % 2 == 0);
        pump();
    }
    EXPECT_EQ(fillerCount(gui), 1);
    EXPECT_EQ(insertButtons(gui->getFillerPanel(0)), 1);
    int expected = 128 + 64; // header and filler
    for (int i = 0; i < rack.engine->getCurrentModuleNumber(); ++i) {
        kwxModulePanel* panel = rack.engine->getModuleGUI(i, gui);
        ASSERT_NE(panel, nullptr);
        const kwxBitmap* back = panel->getBackground();
        ASSERT_NE(back, nullptr) << rack.engine->getModuleChain()[i]->getName();
        EXPECT_EQ(panel->GetSize(), back->GetSize());
        expected += back->GetHeight();
    }
    EXPECT_EQ(gui->getTotalHeight(), expected);
    wxScrollBar* bar = gui->getScrollBar();
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_EQ(bar->GetThumbSize(), 1024);
    EXPECT_EQ(bar->GetRange(), expected);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
}

TEST(KvnGui, TheWheelScrollsOneUnitWithinItsLimits)
{
    KWX_NEED_GUI();
    Rack rack(4, kEveryModuleProgram);
    kwxGenericGUI* gui = rack.gui;
    const int lowest = 4 * 64 - gui->getTotalHeight();
    ASSERT_LT(lowest, -128);
    gui->wheelStep(120);
    EXPECT_EQ(gui->getScrollOffset(), 0);
    gui->wheelStep(-120);
    EXPECT_EQ(gui->getScrollOffset(), -64);
    EXPECT_EQ(gui->getHeaderPanel()->GetPosition().y, -64);
    gui->wheelStep(-1); // any delta: one unit
    EXPECT_EQ(gui->getScrollOffset(), -128);
    EXPECT_EQ(gui->getScrollBar()->GetThumbPosition(), 128);
    for (int i = 0; i < 200; ++i)
        gui->wheelStep(-120);
    EXPECT_EQ(gui->getScrollOffset(), lowest);
    // The last filler ends at the view's bottom edge.
    kwxModulePanel* last = gui->getFillerPanel(0);
    EXPECT_EQ(last->GetPosition().y + last->GetSize().y, 4 * 64);
    gui->wheelStep(120);
    EXPECT_EQ(gui->getScrollOffset(), lowest + 64);

    // A short stack never scrolls.
    Rack shortRack(16, kEmptyProgram);
    shortRack.gui->wheelStep(-120);
    EXPECT_EQ(shortRack.gui->getScrollOffset(), 0);
}

TEST(KvnGui, TheThumbPutsTheStackAtMinusItsPosition)
{
    KWX_NEED_GUI();
    Rack rack(4, kEveryModuleProgram);
    kwxGenericGUI* gui = rack.gui;
    for (int p : {0, 100, 333, 64}) {
        gui->getScrollBar()->SetThumbPosition(p);
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, gui->getScrollBar()->GetId(), p, wxVERTICAL);
        event.SetEventObject(gui->getScrollBar());
        gui->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(gui->getScrollOffset(), -p);
        EXPECT_EQ(gui->getHeaderPanel()->GetPosition().y, -p);
        // Every panel sits right below the one above it.
        int y = -p;
        for (kwxModulePanel* panel : gui->stackedPanels()) {
            EXPECT_EQ(panel->GetPosition(), wxPoint(0, y));
            y += panel->GetSize().y;
        }
    }
}

TEST(KvnGui, ShrinkingWhileScrolledReturnsToTheTop)
{
    KWX_NEED_GUI();
    Rack rack(4, kEveryModuleProgram);
    kwxGenericGUI* gui = rack.gui;
    for (int i = 0; i < 100; ++i)
        gui->wheelStep(-120);
    ASSERT_LT(gui->getScrollOffset(), -64);
    rack.engine->loadProgram(kEmptyProgram);
    pump();
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 0);
    EXPECT_EQ(gui->getScrollOffset(), 0);
    EXPECT_EQ(gui->getHeaderPanel()->GetPosition().y, 0);
    EXPECT_FALSE(gui->isFrozen());
}

// Removing a module while scrolled to the bottom keeps the view at the
// bottom of the shorter stack instead of jumping to the top.
TEST(KvnGui, RemovingAModuleWhileScrolledKeepsThePlace)
{
    KWX_NEED_GUI();
    Rack rack(4, kEveryModuleProgram);
    kwxGenericGUI* gui = rack.gui;
    for (int i = 0; i < 200; ++i)
        gui->wheelStep(-120);
    const int visible = 4 * 64;
    ASSERT_EQ(gui->getScrollOffset(), visible - gui->getTotalHeight());
    const int modules = rack.engine->getCurrentModuleNumber();
    rack.engine->deleteModule(rack.engine->getModuleChain()[modules - 1]);
    pump();
    ASSERT_EQ(rack.engine->getCurrentModuleNumber(), modules - 1);
    ASSERT_GT(gui->getTotalHeight(), visible);
    EXPECT_EQ(gui->getScrollOffset(), visible - gui->getTotalHeight());
    EXPECT_EQ(gui->getScrollBar()->GetThumbPosition(), gui->getTotalHeight() - visible);
    kwxModulePanel* last = gui->getFillerPanel(0);
    EXPECT_EQ(last->GetPosition().y + last->GetSize().y, visible);
}

TEST(KvnGui, TheModalStackNestsAndCountsRepeats)
{
    KWX_NEED_GUI();
    Rack rack(4, 0);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_GT(rack.engine->getCurrentModuleNumber(), 0);
    auto panelsEnabled = [&] {
        int enabled = 0;
        for (int i = 0; i < rack.engine->getCurrentModuleNumber(); ++i)
            enabled += rack.engine->getModuleGUI(i, gui)->IsThisEnabled() ? 1 : 0;
        return enabled == rack.engine->getCurrentModuleNumber() ? 1 : enabled == 0 ? 0 : -1;
    };
    wxWindow a, b;
    EXPECT_EQ(panelsEnabled(), 1);
    gui->storeModalWindowOnStack(&a);
    EXPECT_EQ(panelsEnabled(), 0);
    gui->storeModalWindowOnStack(&b);
    gui->removeModalWindowOnStack(&b);
    EXPECT_EQ(panelsEnabled(), 0);
    gui->removeModalWindowOnStack(&b); // not there any more: nothing changes
    EXPECT_EQ(panelsEnabled(), 0);
    gui->removeModalWindowOnStack(&a);
    EXPECT_EQ(panelsEnabled(), 1);

    gui->storeModalWindowOnStack(&a);
    gui->storeModalWindowOnStack(&a);
    gui->removeModalWindowOnStack(&a);
    EXPECT_EQ(panelsEnabled(), 0);
    gui->removeModalWindowOnStack(&a);
    EXPECT_EQ(panelsEnabled(), 1);
    {
        autoModalWindow scope;
        // Never set: leaves the stack alone.
    }
    {
        autoModalWindow scope;
        scope.set(&a, gui);
        EXPECT_EQ(gui->modalWindowCount(), 1);
    }
    EXPECT_EQ(gui->modalWindowCount(), 0);
}

// A small button springs back on a timer while the dialog it opened still
// holds the panels disabled; its face is composed dimmed then, and must be
// lit again once the dialog closes, not only after its next press.
TEST(KvnGui, AFaceComposedUnderADialogIsLitAgainWhenItCloses)
{
    KWX_NEED_GUI();
    Rack rack(4, 0);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_GT(rack.engine->getCurrentModuleNumber(), 0);
    kwxControl* tweak = rack.engine->getModuleGUI(0, gui)->getTweakButton();
    ASSERT_NE(tweak, nullptr);
    auto face = [tweak] {
        std::vector<unsigned char> pixels;
        const kwxBitmap* canvas = tweak->getCanvas();
        if (canvas == nullptr || canvas->rawPixels() == nullptr)
            return pixels;
        for (int y = 0; y < canvas->GetHeight(); ++y)
            pixels.insert(pixels.end(), canvas->at(0, y), canvas->at(0, y) + 4 * canvas->GetWidth());
        return pixels;
    };
    tweak->refreshControl(false);
    ASSERT_TRUE(tweak->composeNow());
    const std::vector<unsigned char> lit = face();
    ASSERT_FALSE(lit.empty());

    wxWindow dialog;
    gui->storeModalWindowOnStack(&dialog);
    tweak->refreshControl(false); // the spring-back under the dialog
    ASSERT_TRUE(tweak->composeNow());
    EXPECT_TRUE(face() != lit) << "a face composed under a dialog looks disabled";

    gui->removeModalWindowOnStack(&dialog);
    ASSERT_TRUE(tweak->composeNow()); // what the next paint composes
    EXPECT_TRUE(face() == lit) << "the face stays dimmed after the dialog closed";
    pump();
}

TEST(KvnGui, MessageStylesPlaceTheirLabelsAndAnswer)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    kwxGenericGUI* gui = rack.gui;
    struct Case
    {
        int style;
        const char* icon;
        const char* left;  // "" none
        const char* right; // "" none
        int leftResult;
        int rightResult;
    };
    const Case cases[] = {
        {0x204, "mb_error", "Ok", "", 4, 0},
        {0xA | 0x800, "mb_exclamation", "Yes", "No", 2, 8},
        {0x14 | 0x800, "mb_exclamation", "Ok", "Cancel", 4, 16},
        {0x6 | 0x800, "mb_exclamation", "Yes", "", 2, 0},
        {0x10 | 0x800, "mb_exclamation", "", "Cancel", 0, 16},
        {0x604, "mb_error", "Ok", "", 4, 0},
        {0x404, "mb_question", "Ok", "", 4, 0},
    };
    const wxString text = "Bank 3 does not exist\n\nPlease choose another.";
    // The text's extent in the 28-pixel GUI font, measured here.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPixelSize(wxSize(0, 28));
    wxCoord tw = 0, th = 0;
    {
        kwxBitmap probe(1, 1);
        kwxMemoryDC dc(&probe);
        dc.SetFont(font);
        dc.GetMultiLineTextExtent(text, &tw, &th);
    }
    for (const Case& c : cases) {
        kwxMessageDialog dialog(gui, c.style, text);
        EXPECT_EQ(gui->modalWindowCount(), 1);
        EXPECT_EQ(dialog.getIconName(), c.icon) << std::hex << c.style;
        const int W = 48 + tw / 2 + 80;
        const int H = th / 2 + 70;
        EXPECT_EQ(dialog.GetClientSize(), wxSize(W, H));
        ASSERT_NE(dialog.getFace(), nullptr);
        EXPECT_EQ(dialog.getFace()->GetSize(), wxSize(W, H));
        const bool two = c.left[0] != '\0' && c.right[0] != '\0';
        struct Side
        {
            wxWindow* label;
            const char* text;
            int x;
            int result;
        };
        const Side sides[] = {{dialog.getLeftLabel(), c.left, two ? W / 2 - 90 : W / 2 - 40, c.leftResult},
                              {dialog.getRightLabel(), c.right, two ? W / 2 + 10 : W / 2 - 40, c.rightResult}};
        for (const Side& s : sides) {
            if (s.text[0] == '\0') {
                EXPECT_EQ(s.label, nullptr);
                continue;
            }
            ASSERT_NE(s.label, nullptr) << s.text;
            EXPECT_EQ(static_cast<kwxStaticText*>(s.label)->getLabel(), s.text);
            EXPECT_EQ(s.label->GetPosition(), wxPoint(s.x, H - 32)) << s.text;
            EXPECT_EQ(s.label->GetSize(), wxSize(80, 22));
            dialog.SetReturnCode(0);
            pressLabel(s.label);
            wxTheApp->ProcessPendingEvents();
            EXPECT_EQ(dialog.GetReturnCode(), s.result) << s.text;
        }
    }
    EXPECT_EQ(gui->modalWindowCount(), 0);
}

TEST(KvnGui, TheSkinnedMessageRunsModallyOnTheStack)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    kwxGenericGUI* gui = rack.gui;
    struct Case
    {
        int style;
        const char* button; // the label clicked
        int answer;
        const char* logged;
    };
    for (const Case c : {Case{0x204, "Ok", 4, "(User clicks OK)"}, Case{0xA, "No", 8, "(User clicks NO)"},
                         Case{0xA, "Yes", 2, "(User clicks YES)"}, Case{0x200, "Ok", 4, "(User clicks OK)"}}) {
        int depth = -1;
        wxTheApp->CallAfter([&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* box = dynamic_cast<kwxMessageDialog*>(top)) {
                    depth = gui->modalWindowCount();
                    for (wxWindow* child : box->GetChildren())
                        if (auto* label = dynamic_cast<kwxStaticText*>(child))
                            if (label->getLabel() == c.button)
                                pressLabel(label);
                }
        });
        ulxLogCapture log;
        EXPECT_EQ(gui->kwxMessage(c.style, "Bank %d does not exist", 3), c.answer);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(gui->modalWindowCount(), 0);
        EXPECT_TRUE(log.contains("\"Bank 3 does not exist\"", ULX_LOG_STATUS));
        EXPECT_TRUE(log.contains(c.logged, ULX_LOG_STATUS));
    }
}

// Each turn of a wait also runs the work posted to the GUI thread.
static void guiStep() { pump(); }

// A skinned box as a player meets it: shown modally by the rack view under the
// window manager, read back from the X server, clicked with the real pointer.
TEST(KvnGui, SkinnedMessagesShowAtTheirSizeAndOnlyTheirLabelsAnswerRealClicks)
{
    KWX_NEED_GUI();
    Rack rack(8, kEmptyProgram);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    struct Case
    {
        int style;
        const char* text;
        const char* clicked; // the label the player clicks
        int answer;
        const char* shot;
    };
    const Case cases[] = {
        {0x204, "Please reinstall program.\nCould not load resource file.", "Ok", 4, "message-box-ok"},
        {0x10 | 0x800, "Bank 3 does not exist", "Cancel", 16, "message-box-cancel"},
        {0x40A, "Delete the bank \"My sounds\"?\n\nIts programs cannot be recovered.", "No", 8, "message-box-yes-no"},
        {0x814, "The export function saves the preset currently selected\nin the drop down list.", "Ok", 4,
         "message-box-ok-cancel"},
        {0x804, "Bank 3 does not exist", "Ok", 4, "message-box-ok-second"},
    };
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPixelSize(wxSize(0, 28));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        wxCoord tw = 0, th = 0;
        {
            kwxBitmap probe(1, 1);
            kwxMemoryDC dc(&probe);
            dc.SetFont(font);
            dc.GetMultiLineTextExtent(wxString::FromUTF8(c.text), &tw, &th);
        }
        const int W = 48 + tw / 2 + 80;
        const int H = th / 2 + 70;
        bool checked = false;
        bool stillOpenAfterFaceClick = false;
        // Ends a box that never took the clicks, so that a fault fails the
        // test instead of hanging it.
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* box = dynamic_cast<kwxMessageDialog*>(top); box != nullptr && box->IsModal())
                    box->EndModal(0);
        });
        watchdog.StartOnce(kwxWaitLimitMs());
        wxTheApp->CallAfter([&] {
            kwxMessageDialog* box = nullptr;
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* b = dynamic_cast<kwxMessageDialog*>(top))
                    box = b;
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(kwxSettleWindow(box));
            checked = true;
            const kwxWindowGrab shot = kwxGrabWindow(box);
            ASSERT_TRUE(shot.ok()) << shot.error;
            shot.writePng(kwxScreenshotPath(c.shot));
            EXPECT_EQ(wxSize(shot.width, shot.height), wxSize(W, H));
            EXPECT_FALSE(shot.isOneColour());
            // The window manager is told the box's own size, not the 1 x 1
            // its empty content asked for.
            Display* display = XOpenDisplay(nullptr);
            ASSERT_NE(display, nullptr);
            XSizeHints hints{};
            long supplied = 0;
            if (XGetWMNormalHints(display, kwxXWindowOf(box), &hints, &supplied) != 0 && (hints.flags & PMinSize)) {
                EXPECT_GE(hints.min_width, W);
                EXPECT_GE(hints.min_height, H);
            }
            XCloseDisplay(display);
            // The text reads: its strokes stand out from the face around them.
            const int textX = 48 + 40, textY = 20;
            int darkest = 255, lightest = 0;
            for (int y = textY; y < textY + th / 2; ++y)
                for (int x = textX; x < textX + tw / 2; ++x) {
                    const std::uint32_t p = shot.at(x, y);
                    const int level = static_cast<int>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
                    darkest = std::min(darkest, level);
                    lightest = std::max(lightest, level);
                }
            EXPECT_GT(lightest - darkest, 150) << "text " << darkest << ".." << lightest;
            // Each label sits where it belongs, at its own size.
            kwxStaticText* target = nullptr;
            int labels = 0;
            for (wxWindow* child : box->GetChildren())
                if (auto* label = dynamic_cast<kwxStaticText*>(child)) {
                    ++labels;
                    EXPECT_EQ(label->GetSize(), wxSize(80, 22)) << label->getLabel();
                    EXPECT_EQ(label->GetPosition().y, H - 32) << label->getLabel();
                    if (label->getLabel() == c.clicked)
                        target = label;
                }
            ASSERT_NE(target, nullptr);
            if (labels == 1) {
                EXPECT_EQ(target->GetPosition(), wxPoint(W / 2 - 40, H - 32));
            }
            // A click on the text does nothing; one on the label answers.
            wxUIActionSimulator sim;
            ASSERT_TRUE(kwxMovePointer(sim, box->ClientToScreen(wxPoint(textX + 4, textY + 6)), guiStep));
            // The click has reached the box and what it started has run.
            ASSERT_TRUE(kwxRealClick(sim, wxMOUSE_BTN_LEFT, guiStep));
            stillOpenAfterFaceClick = box->IsModal() && box->GetReturnCode() == 0;
            const wxRect r = target->GetScreenRect();
            ASSERT_TRUE(kwxMovePointer(sim, r.GetPosition() + wxPoint(r.width / 2, r.height / 2), guiStep));
            sim.MouseClick();
        });
        const int answer = gui->kwxMessage(c.style, "%s", c.text);
        watchdog.Stop();
        EXPECT_TRUE(checked);
        EXPECT_TRUE(stillOpenAfterFaceClick);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(gui->modalWindowCount(), 0);
        kwxSettle(guiStep);
    }
}

namespace {

int luminance(std::uint32_t p)
{
    return static_cast<int>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
}

// The open skinned box, null when none.
kwxMessageDialog* openSkinnedBox()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* box = dynamic_cast<kwxMessageDialog*>(top); box != nullptr && box->IsModal())
            return box;
    return nullptr;
}

// Ends a box that never took the input, so that a fault fails the test
// instead of hanging it.
struct BoxWatchdog
{
    wxTimer timer;
    BoxWatchdog()
    {
        timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            if (kwxMessageDialog* box = openSkinnedBox())
                box->EndModal(0);
        });
        timer.StartOnce(kwxWaitLimitMs());
    }
    ~BoxWatchdog() { timer.Stop(); }
};

} // namespace

// Whatever its size, a box reads end to end: every light text pixel stands on
// dark ground, also where the text runs wider or taller than the background
// picture (the long log-file message is over 1000 pixels wide).
TEST(KvnGui, EveryMessageBoxKeepsItsTextOnDarkGround)
{
    KWX_NEED_GUI();
    Rack rack(8, kEmptyProgram);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    wxString tall;
    for (int i = 1; i <= 22; ++i)
        tall += wxString::Format("Line %d of a long report%s", i, i < 22 ? "\n" : "");
    struct Case
    {
        int style;
        wxString text;
        const char* shot;
    };
    const Case cases[] = {
        {0x804, "Bank 3 does not exist", "message-box-short"},
        {0x804,
         "The next time you start Korvanti, either by restarting your host, inserting Korvanti in a track, or "
         "starting the standalone version, the following log file will be created:\n\n"
         "/usr/share/korvanti/KorvantiNova/Session.htm\n\nPlease email this log file to Tarvex Support if you "
         "have been asked to create it.",
         "message-box-log-file"},
        {0x40A, "Delete the bank \"My sounds\"?\n\nIts programs cannot be recovered.", "message-box-question"},
        {0x804, tall, "message-box-tall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        bool checked = false;
        BoxWatchdog watchdog;
        wxTheApp->CallAfter([&] {
            kwxMessageDialog* box = openSkinnedBox();
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(kwxSettleWindow(box));
            const kwxWindowGrab shot = kwxGrabWindow(box);
            ASSERT_TRUE(shot.ok()) << shot.error;
            shot.writePng(kwxScreenshotPath(c.shot));
            EXPECT_EQ(wxSize(shot.width, shot.height), box->GetClientSize());
            checked = true;
            // Text pixels: the light ones right of the icon and above the labels.
            const int left = 48 + 30, top = 6, right = shot.width - 4, bottom = shot.height - 36;
            int textPixels = 0, onLightGround = 0, firstX = -1, firstY = -1;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    if (luminance(shot.at(x, y)) < 170)
                        continue;
                    ++textPixels;
                    int ground = 255;
                    for (int dy = -4; dy <= 4; ++dy)
                        for (int dx = -4; dx <= 4; ++dx)
                            ground = std::min(ground, luminance(shot.at(std::clamp(x + dx, 0, shot.width - 1),
                                                                         std::clamp(y + dy, 0, shot.height - 1))));
                    if (ground > 100) {
                        if (onLightGround++ == 0) {
                            firstX = x;
                            firstY = y;
                        }
                    }
                }
            EXPECT_GT(textPixels, 50) << "no text seen";
            EXPECT_EQ(onLightGround, 0) << "text on light ground, first at (" << firstX << ", " << firstY << ") of "
                                        << shot.width << " x " << shot.height;
            // The face is dark out to the frames, at every corner.
            for (const wxPoint p : {wxPoint(4, 4), wxPoint(shot.width - 5, 4), wxPoint(4, shot.height - 5),
                                    wxPoint(shot.width - 5, shot.height - 5)})
                EXPECT_LT(luminance(shot.at(p.x, p.y)), 100) << p.x << ", " << p.y;
            box->EndModal(4);
        });
        gui->kwxMessage(c.style, "%s", static_cast<const char*>(c.text.utf8_str()));
        EXPECT_TRUE(checked);
        kwxSettle(guiStep);
    }
}

// The box has the focus once it is up: Return, keypad Enter and space give the
// default answer (Ok, Yes), Escape the cancelling one (No, Cancel), or Ok
// where that is all the box offers.
TEST(KvnGui, SkinnedMessagesAnswerRealKeys)
{
    KWX_NEED_GUI();
    Rack rack(8, kEmptyProgram);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    struct Case
    {
        int style;
        int key;
        const char* name;
        int answer;
    };
    const Case cases[] = {
        {0x804, WXK_RETURN, "Return on Ok", 4},        {0x804, WXK_NUMPAD_ENTER, "keypad Enter on Ok", 4},
        {0x804, WXK_SPACE, "space on Ok", 4},          {0x804, WXK_ESCAPE, "Escape on Ok", 4},
        {0x40A, WXK_RETURN, "Return on Yes/No", 2},    {0x40A, WXK_NUMPAD_ENTER, "keypad Enter on Yes/No", 2},
        {0x40A, WXK_ESCAPE, "Escape on Yes/No", 8},    {0x814, WXK_ESCAPE, "Escape on Ok/Cancel", 16},
        {0x814, WXK_SPACE, "space on Ok/Cancel", 4},   {0x810, WXK_RETURN, "Return on Cancel alone", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool pressed = false;
        BoxWatchdog watchdog;
        wxTheApp->CallAfter([&] {
            kwxMessageDialog* box = openSkinnedBox();
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(kwxSettleWindow(box));
            kwxSettle(guiStep);
            pressed = true;
            wxUIActionSimulator sim;
            sim.Char(c.key);
        });
        const int answer = gui->kwxMessage(c.style, "%s", "Bank 3 does not exist");
        EXPECT_TRUE(pressed);
        EXPECT_EQ(answer, c.answer);
        kwxSettle(guiStep);
    }
}

TEST(KvnGui, LongMessagesAreCutTo1021BytesOnACharacterBoundary)
{
    auto format = [](const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        std::string s = kwxFormatSkinnedMessage(fmt, args);
        va_end(args);
        return s;
    };
    const std::string ascii(2000, 'a');
    EXPECT_EQ(format("%s", ascii.c_str()), std::string(1021, 'a'));
    std::string twoByte;
    for (int i = 0; i < 1000; ++i)
        twoByte += "\xC3\xA9"; // é
    const std::string cut = format("%s", twoByte.c_str());
    EXPECT_EQ(cut.size(), 1020u); // 1021 would split the 511th character
    EXPECT_EQ(cut, twoByte.substr(0, 1020));
    std::string threeByte = "a";
    for (int i = 0; i < 700; ++i)
        threeByte += "\xE2\x82\xAC"; // €
    EXPECT_EQ(format("%s", threeByte.c_str()).size(), 1021u); // 1 + 340 * 3
    EXPECT_EQ(format("short %d", 7), "short 7");

    struct Case
    {
        int in;
        int out;
    };
    for (const Case c : {Case{0x4, 0x804}, Case{0x200, 0x204}, Case{0, 0x804}, Case{0xA, 0x80A}, Case{0x114, 0x114}})
        EXPECT_EQ(kwxSkinnedMessageStyle(c.in), c.out) << std::hex << c.in;
}

TEST(KvnGui, TheSkinnedMessageShowsTheCutText)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    SkinnedAnswer hook(4);
    const std::string longText(2000, 'x');
    EXPECT_EQ(rack.gui->kwxMessage(0x204, "%s", longText.c_str()), 4);
    ASSERT_EQ(hook.texts.size(), 1u);
    EXPECT_EQ(hook.texts[0], std::string(1021, 'x'));
    ASSERT_EQ(hook.modalDepth.size(), 1u);
    EXPECT_EQ(hook.modalDepth[0], 1);
}

namespace {

// A panel of the test's own on the real engine: no core, so its parameters go
// to the engine's defaults; it notes what it showed and on which thread.
class ShowingPanel : public kwxModulePanel
{
public:
    ShowingPanel(kwxGenericGUI* gui, II_miscNativeAccess* engine, wxPoint& at, const wxString& background)
        : kwxModulePanel(gui, nullptr, engine, at), m_name(background)
    {
    }
    wxString OnGetBackgroundBitmap() override { return m_name; }
    bool OnCreatePanelAndControls() override
    {
        ++creations;
        createPlainWindow(wxSize(750, 128));
        new wxWindow(this, wxID_ANY, wxPoint(10, 10), wxSize(20, 20)); // stands for the skin's controls
        return true;
    }
    void OnReflectPresetOnGUI() override
    {
        ++reflections;
        offGuiThread += kwxIsGuiThread() ? 0 : 1;
        float v = 0;
        paramFromCore(28, v);
        shown = v;
    }
    int creations = 0;
    int reflections = 0;
    int offGuiThread = 0;
    float shown = 0;

private:
    wxString m_name;
};

} // namespace

TEST(KvnGui, PanelBaseSetsUpOnceAndFallsBackToTheEmptyPanel)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    wxPoint at(0, 0);
    auto* panel = new ShowingPanel(rack.gui, rack.engine.get(), at, "chainHeader_background.jpg");
    EXPECT_EQ(panel->setUpPanel(), 1);
    const auto children = panel->GetChildren().size();
    EXPECT_EQ(panel->setUpPanel(), 1);
    EXPECT_EQ(panel->creations, 1);
    EXPECT_EQ(panel->GetChildren().size(), children);
    EXPECT_EQ(panel->GetSize(), wxSize(750, 128));
    panel->Destroy();

    auto* empty = new ShowingPanel(rack.gui, rack.engine.get(), at, "");
    {
        ulxLogCapture log;
        EXPECT_EQ(empty->setUpPanel(), 0);
        EXPECT_TRUE(log.contains("No bitmap", ULX_LOG_WARNING));
    }
    EXPECT_EQ(empty->GetSize(), wxSize(750, 64));
    EXPECT_EQ(empty->creations, 0);
    empty->Destroy();

    SkinnedAnswer hook(4);
    auto* missing = new ShowingPanel(rack.gui, rack.engine.get(), at, "no_such_background.jpg");
    EXPECT_EQ(missing->setUpPanel(), 0);
    ASSERT_EQ(hook.texts.size(), 1u);
    const std::string path = (g_resourceDirectory + "/skins/no_such_background.jpg").utf8_string();
    EXPECT_EQ(hook.texts[0], "Could not load file:\n\"" + path + "\"");
    EXPECT_EQ(missing->GetSize(), wxSize(750, 64));
    EXPECT_EQ(missing->getBackground(), nullptr);
    missing->Destroy();
}

TEST(KvnGui, AFillerPaintsItsLentPictureAndNeverFreesIt)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    kwxModulePanel* filler = rack.gui->getFillerPanel(0);
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(filler->getShownPicture(), rack.gui->getEmptyAbove());
    kwxBitmap* lent = filler->m_pFillerBackground;
    filler->m_pFillerBackground = nullptr;
    EXPECT_EQ(filler->getShownPicture(), nullptr);
    filler->Destroy();
    EXPECT_TRUE(lent->Ok());
    EXPECT_EQ(lent->GetWidth(), 750);
}

TEST(KvnGui, TheHeaderMovesTheEngineOutputLevelAndTellsTheHost)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    kwxModulePanel* header = rack.gui->getHeaderPanel();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(rack.engine->getChainHeaderGUI(), header);
    rack.wrapper.events.clear();
    header->paramToCore(28, -6.0f, true);
    float level = 0;
    ASSERT_TRUE(rack.engine->paramFromCoreDefault(28, level));
    EXPECT_EQ(level, -6.0f);
    // Outside a press the report is a whole gesture of its own.
    ASSERT_EQ(rack.wrapper.events.size(), 3u);
    EXPECT_EQ(rack.wrapper.events[0], "begin 18");
    EXPECT_EQ(rack.wrapper.events[1].rfind("value 18 ", 0), 0u) << rack.wrapper.events[1];
    EXPECT_EQ(rack.wrapper.events[2], "end 18");
    EXPECT_EQ(header->getLastParamId(), 28);
    // The text form reaches nothing without a core, and still records its id.
    rack.wrapper.events.clear();
    EXPECT_FALSE(header->paramToCore(202, wxString("x"), true));
    EXPECT_TRUE(rack.wrapper.events.empty());
    EXPECT_EQ(header->getLastParamId(), 202);
}

TEST(KvnGui, AThousandReflectsFromAnotherThreadShowTheLastValueOnce)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    wxPoint at(0, 0);
    auto* panel = new ShowingPanel(rack.gui, rack.engine.get(), at, "chainHeader_background.jpg");
    panel->setUpPanel();
    pump();
    panel->reflections = 0;
    const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
    std::thread other([&] {
        for (int i = 1; i <= 1000; ++i) {
            rack.engine->paramToCoreDefault(28, static_cast<float>(-(i % 40)) - 0.5f);
            if (i % 2 == 0)
                panel->reflectPresetOnGUI(false);
            else
                hooks.reflectPreset(panel, true); // off the GUI thread it only posts
        }
    });
    other.join();
    EXPECT_EQ(panel->reflections, 0);
    pump();
    EXPECT_EQ(panel->reflections, 1);
    EXPECT_EQ(panel->offGuiThread, 0);
    EXPECT_EQ(panel->shown, -0.5f); // 1000 % 40 == 0
    panel->Destroy();
}

TEST(KvnGui, APanelDestroyedOffTheGuiThreadIsDetachedAtOnce)
{
    KWX_NEED_GUI();
    Rack rack(4, 0);
    ASSERT_GT(rack.engine->getCurrentModuleNumber(), 0);
    auto* core = rack.engine->getModuleChain()[0];
    kwxModulePanel* panel = rack.engine->getModuleGUI(0, rack.gui);
    ASSERT_NE(panel, nullptr);
    const int live = kwxModulePanel::livePanels();
    std::thread host([&] { rack.engine->deleteModule(core); });
    host.join();
    EXPECT_TRUE(panel->isDetached());
    EXPECT_EQ(kwxModulePanel::livePanels(), live); // not destroyed off the GUI thread
    EXPECT_FALSE(panel->paramToCore(114, true, false)); // input ignored: the core is gone
    pump();
    EXPECT_EQ(kwxModulePanel::livePanels(), live - 1);
}

TEST(KvnGui, PostedEditsRunOnlyWhileTheCoreIsInTheChain)
{
    KWX_NEED_GUI();
    Rack rack(4, 0);
    const int before = rack.engine->getCurrentModuleNumber();
    ASSERT_GE(before, 2);
    II_miscCoreAccess* first = rack.engine->getModuleChain()[0];
    II_miscCoreAccess* second = rack.engine->getModuleChain()[1];
    rack.gui->postChainEdit(XRCID("IDS_DELETE_MODULE_BY_MODULECORE"), first, 0);
    rack.gui->postChainEdit(XRCID("IDS_DELETE_MODULE_BY_MODULECORE"), nullptr, 0);
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), before); // nothing inside the sender's call
    rack.engine->deleteModule(first); // gone before the post runs
    pump();
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), before - 1);
    EXPECT_EQ(rack.engine->indexOfModuleCore(second), 0);

    rack.gui->postChainEdit(XRCID("IDS_DELETE_MODULE_BY_MODULECORE"), second, 0);
    pump();
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), before - 2);
}

TEST(KvnGui, ADefaultCabinetComesOnlyWhenTheChainHasNone)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    SkinnedAnswer answer(wxID_OK); // a cabinet the library lacks is told in a box
    char chorus[] = "chorus";
    char convolver[] = "convolver";
    rack.engine->insertModuleLast(rack.engine->findFirstFromStock(chorus));
    ASSERT_EQ(rack.engine->getCurrentModuleNumber(), 1);
    II_miscCoreAccess* module = rack.engine->getModuleChain()[0];
    rack.gui->postDefaultCabinet(module, "4x12 closed");
    pump();
    ASSERT_EQ(rack.engine->getCurrentModuleNumber(), 2);
    EXPECT_STREQ(rack.engine->getModuleChain()[1]->getName(), "convolver");
    EXPECT_NE(rack.engine->findFirstModule(convolver), nullptr);
    // With a cabinet in the chain a second request inserts nothing.
    rack.gui->postDefaultCabinet(module, "4x12 closed");
    pump();
    EXPECT_EQ(rack.engine->getCurrentModuleNumber(), 2);
}

TEST(KvnGui, DroppedFilesReachTheRackOneCallEach)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    kwxFileDropTarget target(rack.gui);
    wxArrayString names;
    for (const char* n : {"/tmp/a.wav", "/tmp/b.Kvgprogram", "/tmp/c.bank"})
        names.Add(n);
    ulxLogCapture log;
    EXPECT_TRUE(target.OnDropFiles(0, 0, names));
    for (const char* n : {"/tmp/a.wav", "/tmp/b.Kvgprogram", "/tmp/c.bank"})
        EXPECT_TRUE(log.contains((std::string("File is being droped into us: ") + n).c_str(), ULX_LOG_STATUS)) << n;
}

TEST(KvnGui, TheAboutWindowNamesTheToolkitAndThePrecision)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    long now = 0;
    kwxSplash::setClock([&now] { return now; });
    kwxSplash* about = kvnOpenAbout(rack.engine.get(), rack.frame);
    ASSERT_EQ(g_pKwxSplash, about);
    std::string all;
    for (const wxString& line : about->getLines())
        all += line.utf8_string() + "\n";
    EXPECT_NE(all.find(std::string("Built with ") + wxString(wxVERSION_STRING).utf8_string()), std::string::npos);
    EXPECT_NE(all.find("32 bit DSP"), std::string::npos);
    EXPECT_NE(all.find("Build date: "), std::string::npos);
    EXPECT_NE(all.find("Version " KVN_TEST_VERSION "\n"), std::string::npos) << all;
    // The credits and the notice of every library the product ships with.
    EXPECT_NE(all.find("In no particular order, credit and thanks goes out to: "), std::string::npos);
    for (const char* library : {"wxWidgets:", "FFTW:", "PortAudio:", "PortMidi", "JACK"})
        EXPECT_NE(all.find(library), std::string::npos) << library;
    now = 60000;
    about->tick();
    EXPECT_EQ(g_pKwxSplash, about);
    now = 60001;
    about->tick();
    EXPECT_EQ(g_pKwxSplash, nullptr);
    pump();
    kwxSplash::setClock(nullptr);
}

// The standalone's start-up texts with the log on (two lines more than
// without) and the about texts, on the product's picture: every line is on
// the splash, from the product's name down, none cut off above the plate.
TEST(KvnGui, TheSplashShowsEveryStartUpLineWithTheLogOn)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    long now = 0;
    kwxSplash::setClock([&now] { return now; });
    struct Case
    {
        const char* name;
        std::function<kwxSplash*()> open;
    };
    const Case cases[] = {
        {"start-up with the log on",
         [&] {
             auto* splash = new kwxSplash(rack.frame, g_resourceDirectory + "/skins/splash.jpg", -1, 60000);
             // As the standalone says them: the product, the precision, the
             // audio library, the credits and notices, the log's line, the check
             // and the devices found.
             for (const wxString& line :
                  {rack.engine->getProductString(), wxString(" "), wxString("32 bit DSP"), wxString(" "),
                   wxString("Portaudio version: 1246720"), wxString(" "), rack.engine->getAboutCredits(),
                   rack.engine->getAboutCopyrights(), wxString(" "), wxString("Logging is turned on"), wxString(" "),
                   wxString("Systems check 3 ms."), wxString("Finding audio devices..."), wxString(" ")})
                 splash->saySomething(line);
             splash->replaceSomething("2 input and output devices found");
             return splash;
         }},
        {"about", [&] { return kvnOpenAbout(rack.engine.get(), rack.frame); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = 0; // the splash's clock
        kwxSplash* splash = c.open();
        ASSERT_EQ(g_pKwxSplash, splash);
        splash->composeCanvas();
        EXPECT_EQ(splash->getShownLineCount(), static_cast<int>(splash->getLines().size()))
            << "the first shown is \""
            << splash->getLines()[splash->getLines().size() - std::max(1, splash->getShownLineCount())].utf8_string()
            << "\"";
        ASSERT_TRUE(kwxSettleWindow(splash));
        const kwxWindowGrab shot = kwxGrabWindow(splash);
        ASSERT_TRUE(shot.ok()) << shot.error;
        EXPECT_FALSE(shot.isOneColour());
        shot.writePng(kwxScreenshotPath(c.name[0] == 'a' ? "about-every-line" : "splash-log-on"));
        now += 70000;
        splash->tick();
        EXPECT_EQ(g_pKwxSplash, nullptr);
        pump();
    }
    kwxSplash::setClock(nullptr);
}

// The about texts stack up from the lower right corner over the splash
// picture: below the name plate, right of the tagline, the player sees the
// texts on the plain leather and nothing else (no lamp under "Build date",
// no plate edge through the first line).
TEST(KvnGui, TheAboutTextsLieOnPlainLeather)
{
    KWX_NEED_GUI();
    Rack rack(4, kEmptyProgram);
    long now = 0;
    kwxSplash::setClock([&now] { return now; });
    kwxSplash* about = kvnOpenAbout(rack.engine.get(), rack.frame);
    ASSERT_EQ(g_pKwxSplash, about);
    ASSERT_FALSE(about->getLines().empty());
    EXPECT_EQ(about->getLines()[0], "Tarvex Electronics Korvanti LXPR");
    ASSERT_TRUE(kwxSettleWindow(about));
    const kwxWindowGrab shot = kwxGrabWindow(about);
    ASSERT_TRUE(shot.ok()) << shot.error;
    shot.writePng(kwxScreenshotPath("about-grabbed"));
    EXPECT_EQ(shot.width, 600);
    EXPECT_EQ(shot.height, 420);
    EXPECT_FALSE(shot.isOneColour());
    // Leather and the texts (whose colour is taken from the leather) are
    // greys; any strongly coloured pixel there is a drawing over the texts.
    int coloured = 0;
    std::string first;
    for (int y = 206; y < std::min(shot.height, 415); ++y)
        for (int x = 300; x < std::min(shot.width, 592); ++x) {
            const std::uint32_t p = shot.at(x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 60) {
                if (coloured++ == 0)
                    first = wxString::Format("(%d, %d) = #%06x", x, y, p).utf8_string();
            }
        }
    EXPECT_EQ(coloured, 0) << "first at " << first;
    about->Destroy();
    pump();
    kwxSplash::setClock(nullptr);
}

TEST(KvnGui, TheEngineAsksForFilesInASelectorRootedAtHome)
{
    KWX_NEED_GUI();
    Rack rack(4, 0);
    ASSERT_GE(rack.engine->getCurrentlySelectedBank(), 0);
    class SelectorSeen : public wxModalDialogHook
    {
    public:
        SelectorSeen() { Register(); }
        wxString root, title, filter;
        int seen = 0;

    protected:
        int Enter(wxDialog* dialog) override
        {
            if (auto* selector = dynamic_cast<kwxFileSelector*>(dialog)) {
                ++seen;
                root = selector->m_rootDirectory;
                title = selector->GetTitle();
                filter = selector->getFilterText();
            }
            return wxID_CANCEL; // the user cancels
        }
        void Exit(wxDialog*) override {}
    } hook;
    EXPECT_TRUE(rack.engine->exportBank());
    EXPECT_EQ(hook.seen, 1);
    EXPECT_EQ(hook.root, wxGetHomeDir());
    EXPECT_TRUE(hook.title.StartsWith("Exporting bank ID ")) << hook.title;
    EXPECT_EQ(hook.filter, "Displaying files of type: *.bank");
    // Inside the engine lock nobody is asked.
    {
        kwxEngineLockMark held;
        EXPECT_TRUE(rack.engine->exportBank());
    }
    EXPECT_EQ(hook.seen, 1);
}

TEST(KvnGui, AnEngineDestroyedWithItsGuiOpenTakesTheGuiAlong)
{
    KWX_NEED_GUI();
    kwxtest::RecordingWrapper wrapper;
    auto engine = std::make_unique<Rack::Engine>(&wrapper);
    engine->postCtor(-1, -1);
    engine->loadProgram(0);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
    ASSERT_NE(engine->createGUI(frame), nullptr);
    const int live = kwxModulePanel::livePanels();
    ASSERT_GT(live, 0);
    engine.reset();
    EXPECT_EQ(frame->GetChildren().size(), 0u);
    EXPECT_EQ(kwxModulePanel::livePanels(), 0);
    frame->Destroy();
    pump();
}

namespace {

// The scroll bar's thumb as the screen shows it: the run of rows down the
// bar's middle column whose colour is not the track's (the track's colour is
// the one at the bar's bottom end while the view is at the top, and the
// commonest otherwise). {-1, -1} when no thumb shows.
std::pair<int, int> thumbOnScreen(kwxGenericGUI* gui)
{
    const kwxWindowGrab shot = kwxGrabWindow(gui);
    if (!shot.ok())
        return {-1, -1};
    const int x = gui->getScrollBar()->GetPosition().x + gui->getScrollBar()->GetSize().x / 2;
    const int h = std::min(shot.height, gui->getScrollBar()->GetSize().y);
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < h; ++y)
        ++counts[shot.at(x, y)];
    std::uint32_t track = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            track = colour;
        }
    auto differs = [&](std::uint32_t p) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((track >> shift) & 0xFF));
        return d > 30;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        if (differs(shot.at(x, y))) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return {top, bottom};
}

// A click of X button 4 (wheel up) or 5 (wheel down) where the pointer is.
void wheelClick(bool down)
{
    static Display* display = XOpenDisplay(nullptr);
    const unsigned int button = down ? 5 : 4;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
}

} // namespace

// The wheel, over the rack and over the scroll bar itself, moves the stack
// one unit per notch, and the thumb on screen is where the bar says it is
// after every step (it was drawn where the step before had put it).
TEST(KvnGui, TheThumbOnScreenFollowsEveryWheelStepAndJump)
{
    KWX_NEED_GUI();
    Rack rack(8, kEveryModuleProgram);
    kwxGenericGUI* gui = rack.gui;
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    kwxSettle(guiStep);
    const int visible = 8 * 64;
    const int total = gui->getTotalHeight();
    ASSERT_GT(total, visible + 6 * 64);
    wxScrollBar* bar = gui->getScrollBar();
    // Where the thumb's top belongs for an offset, from the bar's geometry.
    auto expectedTop = [&](int offset) {
        return static_cast<double>(-offset) * bar->GetSize().y / total;
    };
    // The bar's own redraw comes with the toolkit's next frames: the thumb
    // drawn within the tolerance of its place.
    auto drawnAt = [&](double top, double tolerance) {
        EXPECT_TRUE(kwxWaitFor("the thumb drawn at its place",
                               [&] { return std::abs(thumbOnScreen(gui).first - top) <= tolerance; }, guiStep));
    };
    const auto atRest = thumbOnScreen(gui);
    ASSERT_GE(atRest.first, 0) << "no thumb on screen";
    const double margin = atRest.first; // the theme's gap above the thumb

    struct Step
    {
        const char* where;
        bool overBar;
        bool down;
    };
    const Step steps[] = {
        {"rack", false, true}, {"rack", false, true}, {"rack", false, true}, {"bar", true, true},
        {"bar", true, true},   {"rack", false, false}, {"bar", true, false},
    };
    wxUIActionSimulator sim;
    int offset = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.where) + (s.down ? " down" : " up"));
        const wxPoint at = s.overBar ? bar->ClientToScreen(wxPoint(bar->GetSize().x / 2, bar->GetSize().y / 2))
                                     : gui->ClientToScreen(wxPoint(375, visible / 2));
        ASSERT_TRUE(kwxMovePointer(sim, at, guiStep));
        wheelClick(s.down);
        offset += s.down ? -64 : 64;
        EXPECT_TRUE(kwxWaitFor("the wheel's step", [&] { return gui->getScrollOffset() == offset; }, guiStep));
        drawnAt(margin + expectedTop(offset), 3.0);
        EXPECT_EQ(gui->getScrollOffset(), offset);
        EXPECT_EQ(bar->GetThumbPosition(), -offset);
        const auto shown = thumbOnScreen(gui);
        EXPECT_NEAR(shown.first, margin + expectedTop(offset), 3.0) << "thumb drawn at " << shown.first;
    }
    // A jump back to the top, as a rebuild of a shrunk stack makes.
    gui->updateScrollPosition(0, true, true);
    drawnAt(atRest.first, 1.0);
    EXPECT_NEAR(thumbOnScreen(gui).first, atRest.first, 1.0);
}
