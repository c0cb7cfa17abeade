// A plug-in library for the hosting tests: one instance per kwxtp_new, an
// editor made of a placeholder panel with a button, opened wrapped or floating
// in the X window the host passes.
#include "kwxTestPluginAbi.h"

#include "kwxDllApp.h"
#include "kwxHostingContent.h"
#include "kwxMacTLW.h"
#include "kwxMacTlwHook.h"
#include "kwxX11Host.h"

#include <wx/weakref.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

// C linkage keeps the names unmangled, so that dlsym finds them as written, and default visibility
// exports them even if the library is built with hidden symbols.
#define KWXTP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// At most one of floating and wrapped is set by an open. The toolkit owns the windows; these are
// plain pointers that kwxtp_close sets back to null, while clicks, boxResult and gain outlast a
// close.
struct Instance
{
    kwxMacTLW* floating = nullptr;
    kwxMacTlwHook* wrapped = nullptr;
    wxWindow* content = nullptr;
    wxButton* button = nullptr;
    wxDialog* laterDialog = nullptr;
    int clicks = 0;
    // -2 means that no message box has returned yet; the host polls for a change.
    int boxResult = -2;
    double gain = 0.5;
};

// Kept outside Instance, so it does not depend on an editor's life. A pointer from
// kwxtp_nested_log holds only until the text changes.
std::string g_nestedLog;

wxWindow* makeContent(Instance* inst, wxWindow* parent)
{
    auto* panel = new wxPanel(parent, wxID_ANY);
    panel->SetBackgroundColour(wxColour(38, 42, 50));
    auto* title = new wxStaticText(panel, wxID_ANY, "Korvanti");
    title->SetForegroundColour(wxColour(230, 200, 120));
    title->SetFont(wxFontInfo(22).Bold().FaceName("DejaVu Sans"));
    auto* note = new wxStaticText(panel, wxID_ANY, "Plug-in window placeholder: the rack comes here");
    note->SetForegroundColour(wxColour(200, 205, 215));
    inst->button = new wxButton(panel, wxID_ANY, "Click me", wxDefaultPosition, wxSize(160, 60));
    // The handler writes through inst, so the button has to go before the Instance does;
    // kwxtp_delete keeps to that by closing first.
    inst->button->Bind(wxEVT_BUTTON, [inst](wxCommandEvent&) { ++inst->clicks; });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(title, 0, wxALL, 20);
    sizer->Add(note, 0, wxLEFT | wxRIGHT, 20);
    sizer->Add(inst->button, 0, wxALL, 20);
    panel->SetSizer(sizer);
    return panel;
}

// Gives whichever of the two window kinds is open as their common base class, or null before an
// open and after a close.
wxTopLevelWindow* hosting(Instance* inst)
{
    if (inst->wrapped != nullptr)
        return inst->wrapped;
    return inst->floating;
}

}  // namespace

KWXTP_EXPORT void* kwxtp_new()
{
    kwxDllAppAddInstance();
    return new Instance;
}

KWXTP_EXPORT void kwxtp_close(void* p)
{
    auto* inst = static_cast<Instance*>(p);
    // This dialog has no parent, so it would not go away with the hosting window.
    if (inst->laterDialog != nullptr) {
        inst->laterDialog->Destroy();
        inst->laterDialog = nullptr;
    }
    // One of the two pointers is always null here, and both are on a second close, as when
    // kwxtp_delete follows kwxtp_close; both functions have to accept that.
    closeKwxTlwHook(inst->wrapped);
    closeKwxTlw(inst->floating);
    inst->wrapped = nullptr;
    inst->floating = nullptr;
    inst->content = nullptr;
    inst->button = nullptr;
}

KWXTP_EXPORT void kwxtp_delete(void* p)
{
    kwxtp_close(p);
    delete static_cast<Instance*>(p);
    // The instance is given up last, so it still counts as a user of the toolkit while its windows
    // are closed.
    kwxDllAppRemoveInstance();
}

// Processing needs no toolkit: it works in a process without a display.
KWXTP_EXPORT double kwxtp_process(void* p, double x) { return static_cast<Instance*>(p)->gain * x; }

KWXTP_EXPORT int kwxtp_open(void* p, unsigned long parent, int floating, int stayOnTop, int emulateMoves,
                            int width, int height)
{
    auto* inst = static_cast<Instance*>(p);
    // The toolkit starts on an open, not in kwxtp_new. A refusal leaves the instance without
    // windows but still able to process, and kwxtp_refusal gives the reason.
    if (!kwxDllAppStart())
        return 0;
    const wxSize size(width, height);
    if (floating)
        inst->floating = new kwxMacTLW(parent, size, stayOnTop != 0, true, emulateMoves != 0, 0.0f, 0.0f);
    else
        inst->wrapped = new kwxMacTlwHook(parent, size, stayOnTop != 0, false);
    // makeContent runs through this callback with the parent it is given, and sets inst->button on
    // the way.
    inst->content = kwxFillHostingWindow(hosting(inst), [inst](wxWindow* w) { return makeContent(inst, w); });
    return 1;
}

// The instance is ignored: the toolkit is shared, so one editor's idle call serves them all.
KWXTP_EXPORT void kwxtp_idle(void*) { kwxDllAppPump(kwxPumpPerIdle); }

KWXTP_EXPORT int kwxtp_clicks(void* p) { return static_cast<Instance*>(p)->clicks; }

KWXTP_EXPORT int kwxtp_button_centre(void* p, int* x, int* y)
{
    auto* inst = static_cast<Instance*>(p);
    if (inst->button == nullptr)
        return 0;
    // Screen coordinates, as the host's fake pointer needs them. A 160x60 button at 100,200 gives
    // 180,230.
    const wxPoint at = inst->button->GetScreenPosition();
    const wxSize size = inst->button->GetSize();
    *x = at.x + size.x / 2;
    *y = at.y + size.y / 2;
    return 1;
}

KWXTP_EXPORT unsigned long kwxtp_frame_xid(void* p)
{
    wxTopLevelWindow* w = hosting(static_cast<Instance*>(p));
    return w != nullptr ? kwxX11WindowOf(w) : 0;
}

KWXTP_EXPORT int kwxtp_group_attributes(void* p)
{
    auto* inst = static_cast<Instance*>(p);
    // -1 marks an editor that is not floating and so has no group.
    return inst->floating != nullptr ? static_cast<int>(inst->floating->groupAttributes()) : -1;
}

KWXTP_EXPORT unsigned long kwxtp_group_leader(void* p)
{
    auto* inst = static_cast<Instance*>(p);
    return inst->floating != nullptr ? inst->floating->groupLeader() : 0;
}

KWXTP_EXPORT unsigned long kwxtp_group_again(void* p)
{
    auto* inst = static_cast<Instance*>(p);
    if (inst->floating == nullptr)
        return 0;
    // Grouping twice in a row checks that a repeat does not change the leader.
    inst->floating->group();
    inst->floating->group();
    return inst->floating->groupLeader();
}

KWXTP_EXPORT int kwxtp_frame_style(void* p)
{
    wxTopLevelWindow* w = hosting(static_cast<Instance*>(p));
    return w != nullptr ? static_cast<int>(w->GetWindowStyleFlag()) : 0;
}

// Opens a message box over the GUI from the toolkit's next idle; its answer is
// noted when its modal loop returns.
KWXTP_EXPORT int kwxtp_message_box_later(void* p)
{
    auto* inst = static_cast<Instance*>(p);
    if (inst->content == nullptr)
        return 0;
    wxWindow* parent = inst->content;
    // CallAfter lets this call return to the host at once; ShowModal then blocks inside a later
    // pump. The answer is written through inst, so the instance must not be deleted before the
    // box's loop has returned.
    wxTheApp->CallAfter([inst, parent] {
        wxMessageDialog box(parent, "A dialog over the GUI", "Korvanti", wxOK | wxCANCEL);
        inst->boxResult = box.ShowModal();
    });
    return 1;
}

KWXTP_EXPORT int kwxtp_box_result(void* p) { return static_cast<Instance*>(p)->boxResult; }

// Two dialogs over the GUI, the inner one opened from inside the outer one's
// loop (as an editor opened from the tweak overview). Each notes, when its
// loop has returned, whether the GUI it opened over still existed then.
KWXTP_EXPORT int kwxtp_nested_dialogs(void* p)
{
    auto* inst = static_cast<Instance*>(p);
    if (inst->content == nullptr)
        return 0;
    g_nestedLog.clear();
    // The weak reference turns null when the window is destroyed, so the lambdas can tell whether
    // the GUI still exists without touching a dead pointer.
    wxWeakRef<wxWindow> gui(inst->content);
    wxTheApp->CallAfter([gui] {
        if (!gui)
            return;
        wxDialog outer(gui.get(), wxID_ANY, "Outer dialog", wxDefaultPosition, wxSize(220, 120));
        // Queued before ShowModal, so it runs inside the outer dialog's loop. Taking outer by
        // reference works because that loop keeps this stack frame alive.
        outer.CallAfter([gui, &outer] {
            wxDialog inner(&outer, wxID_ANY, "Inner dialog", wxDefaultPosition, wxSize(160, 90));
            inner.ShowModal();
            // Written after the inner loop has returned. With the GUI alive throughout, the full
            // log is inner+gui,outer+gui,.
            g_nestedLog += std::string("inner") + (gui ? "+gui," : "-gui,");
        });
        outer.ShowModal();
        g_nestedLog += std::string("outer") + (gui ? "+gui," : "-gui,");
    });
    return 1;
}

KWXTP_EXPORT const char* kwxtp_nested_log() { return g_nestedLog.c_str(); }

// A dialog opened after the hosting window, not asking to stay on top.
KWXTP_EXPORT unsigned long kwxtp_later_dialog(void* p, long* style)
{
    auto* inst = static_cast<Instance*>(p);
    // Made without a parent, so that it takes nothing over from the hosting window; kwxtp_close
    // has to destroy it.
    inst->laterDialog = new wxDialog(nullptr, wxID_ANY, "Later dialog", wxPoint(10, 10), wxSize(200, 100));
    inst->laterDialog->Show();
    *style = inst->laterDialog->GetWindowStyleFlag();
    return kwxX11WindowOf(inst->laterDialog);
}

KWXTP_EXPORT int kwxtp_modal_depth() { return kwxTrackedModalDepth(); }
KWXTP_EXPORT int kwxtp_app_running() { return kwxDllAppIsRunning() ? 1 : 0; }
KWXTP_EXPORT int kwxtp_instances() { return kwxDllAppInstanceCount(); }
KWXTP_EXPORT const char* kwxtp_refusal() { return kwxDllAppRefusal(); }
