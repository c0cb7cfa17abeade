#pragma once
// KorvantiLive's test hook. With KORVANTI_LIVE_PROBE naming a file, the main
// window rewrites that file on every CPU tick (from the GUI thread, so fresh
// ticks show the window is answering): the tick count, the title, whether a
// stream runs or was lost, then every event so far, one a line ("message
// <text>" for each message box shown, "dialog <title>" for each other modal
// dialog, "saved", "exit"). KORVANTI_LIVE_OPEN=audio or midi opens that
// device dialog once audio has started (for screenshots); with
// KORVANTI_LIVE_DISMISS set, device dialogs close at once. Beside it, on
// every tick, "<file>.windows" lists each shown window of each shown
// top-level window: its path of skin ids, labels or classes, its screen
// rectangle and the text it shows (a choice's selection and item count, a
// drop-down's selection), so a test driver can click what a player sees. A
// toolkit assert is written to stderr and noted ("wx assert ...") instead of
// opening the toolkit's dialog. Without the
// variables nothing is written; the modal-dialog count is always kept.
#include <wx/string.h>

#include <string>

class kwxLiveProbe
{
public:
    // Registers the modal-dialog watch; reads the environment.
    static void start();
    static void note(const std::string& event);
    static void tick(const wxString& title, bool stream, bool lost);
    // A modal dialog (or message box) is on screen.
    static bool modalOpen();
    // "audio", "midi" or empty.
    static std::string dialogToOpen();
};
