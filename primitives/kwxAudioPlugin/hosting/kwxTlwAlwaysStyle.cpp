#include "kwxTlwAlwaysStyle.h"

#include <wx/eventfilter.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <atomic>

namespace {

std::atomic<long> g_alwaysStyle{0};

// The toolkit reports every native window it realises with a create event;
// a top-level one gets the word before it is first mapped.
class AlwaysStyleFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_CREATE) {
            if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject()))
                kwxApplyTlwAlwaysStyle(tlw);
        }
        return Event_Skip;
    }
};

AlwaysStyleFilter g_filter;
bool g_filterAdded = false;

}  // namespace

void kwxSetTlwAlwaysStyle(long style)
{
    g_alwaysStyle.store(style);
    if (!g_filterAdded) {
        wxEvtHandler::AddFilter(&g_filter);
        g_filterAdded = true;
    }
}

long kwxGetTlwAlwaysStyle() { return g_alwaysStyle.load(); }

void kwxApplyTlwAlwaysStyle(wxTopLevelWindow* window)
{
    if (window == nullptr || (g_alwaysStyle.load() & wxSTAY_ON_TOP) == 0)
        return;
    GtkWidget* widget = window->GetHandle();
    if (widget != nullptr && GTK_IS_WINDOW(widget))
        gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
}
