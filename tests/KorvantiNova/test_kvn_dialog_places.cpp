// Where the rack's dialogs open under the window manager: centred over the
// rack window and wholly on the screen, whatever small panel opened them and
// however high on the screen that panel sits.
#include "kvnGuiTestEnvironment.h"
#include "kvnGuiRack.h"

#include "chainHeaderPanel.h"
#include "kwxGuiWait.h"
#include "kwxWindowGrab.h"

#include <functional>
#include <string>
#include <wx/display.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

namespace {

const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_dialog_places"));

using kvngui::Rack;
using kwxguitest::pump;

// Runs the event loop and the GUI thread's queue until done, up to the
// shared limit; the test fails when it never came.
bool waitFor(const std::function<bool()>& done, const char* what)
{
    if (kwxWaitFor(what, done, pump))
        return true;
    ADD_FAILURE() << "gave up waiting for " << what;
    return false;
}

// The modal dialog on the screen, null when none.
wxDialog* openDialog()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog != nullptr && dialog->IsModal() && kwxIsViewable(dialog))
            return dialog;
    return nullptr;
}

void clickOn(wxWindow* window)
{
    wxUIActionSimulator sim;
    const wxRect r = window->GetScreenRect();
    sim.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    ASSERT_TRUE(waitFor([&] { return r.Contains(wxGetMousePosition()); }, "the pointer on the button"));
    sim.MouseClick();
}

} // namespace

// Options (the header's button), the module chooser (the first filler's
// Insert module button) and the MIDI learn window (asked for by the header
// panel): each opens with its centre on the rack's centre, inside the screen.
TEST(KvnDialogPlaces, EachDialogOpensCentredOverTheRackAndOnTheScreen)
{
    KWX_NEED_GUI();
    Rack rack(10, 5);
    auto* header = dynamic_cast<chainHeaderPanel*>(rack.gui->getHeaderPanel());
    ASSERT_NE(header, nullptr);
    // High on the screen, as a player leaves it: the header's centre is far
    // above the rack's.
    rack.frame->Move(60, 0);
    rack.frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    struct Case
    {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Options", [&] { clickOn(header->FindWindow(XRCID("IDS_OPTIONS"))); }},
        {"module chooser",
         [&] {
             kwxModulePanel* filler = rack.gui->getFillerPanel(0);
             ASSERT_NE(filler, nullptr);
             clickOn(filler->FindWindow(XRCID("IDS_INSERT_MODULE_LAST")));
         }},
        {"MIDI learn", [&] { wxTheApp->CallAfter([&] { rack.engine->dialogMidiMap(header, 0, 12); }); }},
    };
    const int display = wxDisplay::GetFromWindow(rack.gui);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxRect box, rackRect;
        std::string title;
        bool seen = false;
        // Looked at from inside the dialog's own loop, then closed.
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxDialog* dialog = openDialog();
            if (dialog == nullptr || seen)
                return;
            seen = true;
            EXPECT_TRUE(kwxSettleWindow(dialog)) << "the dialog never showed";
            box = dialog->GetScreenRect();
            rackRect = rack.gui->GetScreenRect();
            title = dialog->GetTitle().utf8_string();
            const kwxWindowGrab shot = kwxGrabWindow(dialog);
            EXPECT_TRUE(shot.ok()) << shot.error;
            EXPECT_FALSE(shot.ok() && shot.isOneColour()) << "the dialog is blank";
            shot.writePng(kwxScreenshotPath(std::string("dialog-place-") + (c.name[0] == 'O'   ? "options"
                                                                            : c.name[0] == 'm' ? "chooser"
                                                                                               : "learn")));
            dialog->EndModal(wxID_CANCEL);
        });
        look.Start(20);
        c.open();
        const bool closed = waitFor([&] { return seen && openDialog() == nullptr; }, "the dialog opened and closed");
        if (!closed)
            for (wxWindow* top : wxTopLevelWindows)
                ADD_FAILURE() << "open: " << top->GetLabel().utf8_string() << " shown " << top->IsShown() << " viewable "
                              << kwxIsViewable(top);
        ASSERT_TRUE(closed);
        look.Stop();
        pump();
        const wxRect rack_ = rackRect.Intersect(screen);
        const wxPoint centre(box.x + box.width / 2, box.y + box.height / 2);
        const wxPoint rackCentre(rack_.x + rack_.width / 2, rack_.y + rack_.height / 2);
        EXPECT_NEAR(centre.x, rackCentre.x, 24) << title << " at " << box.x << ", " << box.y;
        if (box.height + 48 < screen.height) {
            // A dialog that fits is centred; a taller one keeps its top on the screen.
            EXPECT_NEAR(centre.y, rackCentre.y, 48) << title << " at " << box.x << ", " << box.y;
        }
        EXPECT_TRUE(screen.Contains(box.GetTopLeft())) << title << " starts off the screen at " << box.x << ", " << box.y;
        EXPECT_TRUE(screen.Contains(box.GetBottomRight()) || box.height > screen.height)
            << title << " ends off the screen: " << box.GetBottom() << " of " << screen.GetBottom();
    }
}
