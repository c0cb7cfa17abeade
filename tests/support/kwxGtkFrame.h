#pragma once
// Whether GTK has drawn what was changed in a window: GTK draws in frames at
// a pace of its own, so a toolkit with nothing left to do (kwxSettle) may not
// have drawn yet a native control that changed a moment ago, and a picture
// read back from the display would show it as it was. Its own header, as it
// needs GTK's headers.
//
//   kwxStillGtkAnimations();      // once, after the toolkit has started
//   box->SetValue(true);
//   kwxWaitFrameDrawn(dialog);    // the next frame of the dialog has ended
//   dialog->Show();
//   wxImage seen = kwxShownPicture(dialog);
#include "kwxGuiWait.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/toplevel.h>

// Turns GTK's animations off: a control's change of state (a check box
// ticked) is otherwise drawn as a transition over the frames that follow, and
// one frame shows it half way.
inline void kwxStillGtkAnimations()
{
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
}

// Asks for a frame of the window's top level and waits until the frame clock
// has painted it (after-paint of a frame that began after the request).
inline bool kwxWaitFrameDrawn(wxWindow* window, const std::function<void()>& step = {})
{
    wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
    GtkWidget* widget = top != nullptr ? top->GetHandle() : nullptr;
    GdkWindow* native = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    GdkFrameClock* clock = native != nullptr ? gdk_window_get_frame_clock(native) : nullptr;
    if (clock == nullptr)
        return false;
    gint64 painted = -1;
    const auto afterPaint = +[](GdkFrameClock* c, gpointer data) {
        *static_cast<gint64*>(data) = gdk_frame_clock_get_frame_counter(c);
    };
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), &painted);
    const gint64 asked = gdk_frame_clock_get_frame_counter(clock);
    gtk_widget_queue_draw(widget);
    const bool drawn = kwxWaitFor("a frame drawn", [&] { return painted > asked; }, step);
    g_signal_handler_disconnect(clock, handler);
    return drawn;
}

// A shown window's client area as the display shows it, read back with the
// toolkit once the window is mapped, its top level has the focus that a new
// window is given (an inactive one draws its controls greyed), and GTK has
// drawn a frame of it as it is now.
inline wxImage kwxShownPicture(wxWindow* window, const std::function<void()>& step = {})
{
    wxWindow* top = wxGetTopLevelParent(window);
    if (top != nullptr)
        top->Raise();
    kwxWaitPainted(window, step);
    kwxWaitFor("the window active", [&] {
        auto* shown = dynamic_cast<wxTopLevelWindow*>(top);
        return shown == nullptr || shown->IsActive();
    }, step);
    kwxWaitFrameDrawn(window, step);
    const wxSize size = window->GetClientSize();
    wxBitmap picture(size);
    {
        wxClientDC source(window);
        wxMemoryDC target(picture);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return picture.ConvertToImage();
}
