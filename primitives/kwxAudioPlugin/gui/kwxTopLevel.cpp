/*
 * Gives top-level windows a keep-above hint and withholds mouse events from chosen ones. An
 * application-wide event filter does both: it passes each newly created top-level window to the
 * style function, and drops mouse events whose top-level parent is on the ignore list. The lists
 * hold plain pointers that are compared and not owned.
 */
#include "kwxTopLevel.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <vector>
#include <wx/app.h>
#include <wx/eventfilter.h>

namespace {

long g_extraStyle = 0;
std::vector<wxWindow*> g_ignoreMouse;
std::vector<wxTopLevelWindow*> g_keptAbove;

class TopLevelFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_CREATE) {
            if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject()))
                kwxApplyTopLevelStyle(tlw);
            return Event_Skip;
        }
        if (!g_ignoreMouse.empty() && event.IsKindOf(wxCLASSINFO(wxMouseEvent))) {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
            // Event_Ignore keeps the event from its handlers and reports it as unhandled.
            if (top != nullptr && shouldIgnoreMouseProcessing(top))
                return Event_Ignore;
        }
        return Event_Skip;
    }
};

TopLevelFilter* g_filter = nullptr;

void forget(wxWindowDestroyEvent& event)
{
    auto* tlw = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    // Without this, a later window at the same address would pass for one that already has the
    // hint. Destroy events of child controls propagate here too; their cast gives null, which is
    // not in the list.
    g_keptAbove.erase(std::remove(g_keptAbove.begin(), g_keptAbove.end(), tlw), g_keptAbove.end());
    event.Skip();
}

} // namespace

void kwxSetTlwAlwaysStyle(long style)
{
    g_extraStyle = style;
}

long kwxGetTlwAlwaysStyle()
{
    return g_extraStyle;
}

void beginIgnoreMouseProcessing(wxWindow* window)
{
    g_ignoreMouse.push_back(window);
}

void endIgnoreMouseProcessing(wxWindow* window)
{
    // Removes one entry, so nested begin calls for a window need as many end calls.
    auto it = std::find(g_ignoreMouse.begin(), g_ignoreMouse.end(), window);
    if (it != g_ignoreMouse.end())
        g_ignoreMouse.erase(it);
}

bool shouldIgnoreMouseProcessing(wxWindow* window)
{
    return std::find(g_ignoreMouse.begin(), g_ignoreMouse.end(), window) != g_ignoreMouse.end();
}

void kwxApplyTopLevelStyle(wxTopLevelWindow* window)
{
    if (window == nullptr || (g_extraStyle & wxSTAY_ON_TOP) == 0)
        return;
    // A window's constructor and the filter can both come here; a second pass would add a
    // duplicate entry and handler.
    if (std::find(g_keptAbove.begin(), g_keptAbove.end(), window) != g_keptAbove.end())
        return;
    // The window's own style flag stays as asked; the hint goes to GTK only.
    if (GtkWidget* widget = window->GetHandle())
        gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
    g_keptAbove.push_back(window);
    window->Bind(wxEVT_DESTROY, &forget);
}

bool kwxIsKeptAbove(wxTopLevelWindow* window)
{
    return std::find(g_keptAbove.begin(), g_keptAbove.end(), window) != g_keptAbove.end();
}

void kwxInstallTopLevelFilter()
{
    if (g_filter != nullptr)
        return;
    g_filter = new TopLevelFilter;
    wxEvtHandler::AddFilter(g_filter);
}
