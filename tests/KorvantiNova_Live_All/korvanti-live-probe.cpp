// KorvantiLive's window list and event record for its test drivers, loaded
// into the program with LD_PRELOAD (the program exports its symbols). With
// KORVANTI_LIVE_PROBE naming a file, a timer of this library rewrites that file
// every 250 ms from the GUI thread (fresh ticks show the window is answering):
// the tick count, the main window's title, whether a stream runs or was lost,
// the modal dialogs running, then every event so far, one a line ("message
// <text>" for each message box shown, "dialog <title>" for each other modal
// dialog, "splash <line>" for each line the splash shows, "audio started" or
// "audio not started" once the start-up's audio start is done, "audio start
// waits for a message", "audio restarted" or "audio not restarted" after each
// device dialog). Beside it, "<file>.windows" lists each shown window of each
// shown top-level window: its path of skin ids, labels or classes, its screen
// rectangle and the text it shows (a choice's selection and item count, a
// drop-down's selection), so a test driver can click what a player sees. A
// toolkit assert is written to stderr and noted ("wx assert ...") instead of
// opening the toolkit's dialog. KORVANTI_LIVE_OPEN=audio or midi chooses that
// device dialog from the menu once audio has started; with
// KORVANTI_LIVE_DISMISS set, device dialogs close at once, as a user who
// keeps their settings. Without KORVANTI_LIVE_PROBE nothing is done.
#include "II_miscCoreAccess.h"
#include "MyApp.h"
#include "kwxAtomicWrite.h"
#include "kwxDropDown.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanel.h"
#include "kwxPopupMenu.h"
#include "kwxSplash.h"
#include "mainFrame.h"
#include "tweakModuleDialog.h"

#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/module.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

wxString g_path;
std::vector<std::string> g_events;
std::string g_lastStatus;
long g_ticks = 0;
int g_modalDepth = 0;
// What the program showed at the last look: the splash's lines, the audio
// starts done, whether the start-up's wait was noted.
const kwxSplash* g_splash = nullptr;
std::vector<wxString> g_splashLines;
int g_audioStarts = 0;
bool g_waitNoted = false;
bool g_dialogAsked = false;

// What a test driver needs to find a window on the screen: its skin id, its
// label, or its class.
std::string keyOf(wxWindow* w)
{
    if (auto* panel = dynamic_cast<kwxModulePanel*>(w))
        if (panel->getCore() != nullptr)
            return std::string("module:") + panel->getCore()->getName();
    const wxString xrc = wxXmlResource::FindXRCIDById(w->GetId());
    if (!xrc.empty())
        return std::string(xrc.utf8_str());
    const std::string id = "#" + std::to_string(w->GetId());
    if (dynamic_cast<wxAnyButton*>(w) != nullptr || dynamic_cast<wxStaticText*>(w) != nullptr)
        return "label:" + std::string(w->GetLabel().utf8_str()) + id;
    return std::string(wxString(w->GetClassInfo()->GetClassName()).utf8_str()) + id;
}

// The text a window shows, where it has one beyond its label.
std::string textOf(wxWindow* w)
{
    if (auto* choice = dynamic_cast<wxChoice*>(w))
        return std::string(choice->GetStringSelection().utf8_str()) + "\t" + std::to_string(choice->GetCount());
    if (auto* drop = dynamic_cast<kwxDropDown*>(w)) {
        // A name shown without an item (a file loaded from elsewhere) counts too.
        const wxString text = drop->getSelected() >= 0 ? drop->GetSelectionByString() : drop->getCurrentText();
        return std::string(text.utf8_str());
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        return std::string(text->GetValue().utf8_str());
    // Ticked or not, as the box shows it.
    if (auto* box = dynamic_cast<wxCheckBox*>(w))
        return box->GetValue() ? "1" : "0";
    if (auto* radio = dynamic_cast<wxRadioButton*>(w))
        return radio->GetValue() ? "1" : "0";
    // A label known by its stock id (wxID_STATIC) says its text here.
    if (auto* label = dynamic_cast<wxStaticText*>(w))
        return std::string(label->GetLabel().utf8_str());
    return std::string();
}

std::string rectText(const wxRect& r)
{
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

void listWindow(wxWindow* w, const std::string& parent, std::string& out)
{
    if (!w->IsShown())
        return;
    const std::string path = parent + "/" + keyOf(w);
    out += path + "\t" + rectText(w->GetScreenRect()) + "\t" + textOf(w) + "\n";
    // The rows of a report list, each with its screen rectangle and its
    // columns' texts joined by " | ", where they are in sight.
    if (auto* list = dynamic_cast<wxListCtrl*>(w); list != nullptr && list->InReportView()) {
        const wxRect view(wxPoint(0, 0), list->GetClientSize());
        for (long row = 0; row < list->GetItemCount(); ++row) {
            wxRect item;
            if (!list->GetItemRect(row, item) || !view.Contains(item.GetTopLeft()))
                continue;
            const wxPoint at = list->ClientToScreen(item.GetTopLeft());
            std::string text;
            for (int column = 0; column < list->GetColumnCount(); ++column)
                text += (column > 0 ? " | " : "") + std::string(list->GetItemText(row, column).utf8_str());
            out += path + "/row:" + std::to_string(row) + "\t" + std::to_string(at.x) + " " + std::to_string(at.y) +
                   " " + std::to_string(item.width) + " " + std::to_string(item.height) + "\t" + text + "\n";
        }
    }
    // The overview's components are pictures on its board, not windows:
    // "tweak:TYPE:LABEL" with the picture's rectangle, in list order ("/"
    // in a label written "|", as it separates the path).
    if (auto* overview = dynamic_cast<tweakModuleDialog*>(w); overview != nullptr && overview->composeBoard()) {
        for (const TWEAK_PARAM& e : overview->tweaks().entries) {
            std::string label = e.label;
            std::replace(label.begin(), label.end(), '/', '|');
            const kwxPictureSize size = overview->pictureSize(e.picture);
            const kwxOverviewRect p = kwxTweakPictureRect(e, size);
            const wxPoint at = overview->ClientToScreen(wxPoint(p.x, p.y));
            out += path + "/tweak:" + std::to_string(e.type) + ":" + label + "\t" + std::to_string(at.x) + " " +
                   std::to_string(at.y) + " " + std::to_string(p.w) + " " + std::to_string(p.h) + "\t\n";
        }
    }
    for (wxWindow* child : w->GetChildren())
        if (!child->IsTopLevel())
            listWindow(child, path, out);
}

// The open popup menu is drawn, not made of windows: each level as
// "[popup N]" and each row as "[popup N]/menu:<id>" with its screen rect,
// label and "enabled checked" flags.
void listPopup(std::string& out)
{
    int level = 0;
    for (kwxPopupMenu* p = kwxPopupMenu::current(); p != nullptr && p->IsShown() && p->menu() != nullptr;
         p = p->openChild(), ++level) {
        const std::string name = "[popup " + std::to_string(level) + "]";
        out += name + "\t" + rectText(p->GetScreenRect()) + "\t\n";
        const wxPoint origin = p->ClientToScreen(wxPoint(0, 0));
        const auto& rows = p->itemRects();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const wxMenuItem* item = p->menu()->FindItemByPosition(i);
            if (item == nullptr || item->IsSeparator())
                continue;
            const wxString xrc = wxXmlResource::FindXRCIDById(item->GetId());
            const std::string key = xrc.empty() ? "#" + std::to_string(item->GetId()) : std::string(xrc.utf8_str());
            out += name + "/menu:" + key + "\t" + rectText(wxRect(origin + rows[i].GetPosition(), rows[i].GetSize())) +
                   "\t" + std::string(item->GetItemLabelText().utf8_str()) + "\t" + (item->IsEnabled() ? "1" : "0") +
                   " " + (item->IsCheckable() && item->IsChecked() ? "1" : "0") + "\n";
        }
    }
}

// "<path>.windows": every shown top-level window (titled) and what is on it,
// in screen pixels, rewritten on every tick.
void writeWindows()
{
    std::string out;
    for (wxWindow* top : wxTopLevelWindows) {
        if (!top->IsShown() || dynamic_cast<kwxPopupMenu*>(top) != nullptr)
            continue;
        auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
        const std::string title = frame != nullptr ? std::string(frame->GetTitle().utf8_str()) : std::string();
        listWindow(top, "[" + title + "]", out);
    }
    listPopup(out);
    const wxString path = g_path + ".windows";
    kwxAtomicWrite(path, out.data(), out.size());
}

void write()
{
    std::string text = g_lastStatus;
    for (const std::string& e : g_events)
        text += e + "\n";
    kwxAtomicWrite(g_path, text.data(), text.size());
}

void note(const std::string& event)
{
    std::string line = event;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    g_events.push_back(line);
    write();
}

mainFrame* liveFrame()
{
    return g_pApp != nullptr ? g_pApp->frame : nullptr;
}

// The lines the splash shows that it did not show at the last look: the
// oldest may have gone from its top, the last may have been replaced.
void noteSplash()
{
    const kwxSplash* splash = g_pKwxSplash;
    if (splash != g_splash) {
        g_splash = splash;
        g_splashLines.clear();
    }
    if (splash == nullptr)
        return;
    const std::vector<wxString>& now = splash->getLines();
    const std::vector<wxString>& was = g_splashLines;
    std::size_t gone = 0;
    auto aligned = [&](std::size_t d) {
        for (std::size_t i = d; i + 1 < was.size(); ++i)
            if (i - d >= now.size() || was[i] != now[i - d])
                return false;
        return true;
    };
    while (gone < was.size() && !aligned(gone))
        ++gone;
    for (std::size_t j = 0; j < now.size(); ++j)
        if (j + gone >= was.size() || was[j + gone] != now[j])
            note("splash " + std::string(now[j].utf8_str()));
    g_splashLines = now;
}

// The device dialog a test asked for, chosen from the menu as a user would.
void askForDialog(mainFrame* frame)
{
    if (g_dialogAsked)
        return;
    g_dialogAsked = true;
    const char* what = std::getenv("KORVANTI_LIVE_OPEN");
    const std::string open = what != nullptr ? what : "";
    const char* item = open == "audio" ? "IDS_AUDIO_DEVICES" : open == "midi" ? "IDS_MIDI_DEVICES" : nullptr;
    if (item == nullptr)
        return;
    wxCommandEvent* choose = new wxCommandEvent(wxEVT_MENU, wxXmlResource::GetXRCID(item));
    choose->SetEventObject(frame);
    wxQueueEvent(frame, choose);
}

// What the program did since the last look.
void look()
{
    mainFrame* frame = liveFrame();
    if (frame == nullptr)
        return;
    noteSplash();
    if (frame->audioStartWaited() && !g_waitNoted) {
        g_waitNoted = true;
        note("audio start waits for a message");
    }
    while (g_audioStarts < frame->audioStarts()) {
        const bool stream = frame->hasStream();
        note(g_audioStarts == 0 ? (stream ? "audio started" : "audio not started")
                                : (stream ? "audio restarted" : "audio not restarted"));
        ++g_audioStarts;
        if (g_audioStarts == 1)
            askForDialog(frame);
    }
}

void tick()
{
    mainFrame* frame = liveFrame();
    if (frame == nullptr)
        return;
    look();
    const std::string title(frame->GetTitle().utf8_str());
    g_lastStatus = "ticks " + std::to_string(++g_ticks) + "\ntitle " + title + "\nstream " +
                   (frame->hasStream() ? "1" : "0") + "\nlost " + (frame->streamWasLost() ? "1" : "0") +
                   "\nmodal " + std::to_string(g_modalDepth) + "\n";
    write();
    writeWindows();
}

// Registered once the program's main window stands, so that it is asked
// before the window's own watch: a dialog answered here never runs.
class ModalWatch : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        look();
        ++g_modalDepth;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            note("message " + std::string(box->GetMessage().utf8_str()));
        else if (auto* skinned = dynamic_cast<kwxMessageDialog*>(dialog))
            note("message " + std::string(skinned->getText().utf8_str()));
        else {
            note("dialog " + std::string(dialog->GetTitle().utf8_str()));
            if (std::getenv("KORVANTI_LIVE_DISMISS") != nullptr) {
                --g_modalDepth;
                return wxID_OK;
            }
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        if (g_modalDepth > 0)
            --g_modalDepth;
        look();
    }
};

// The splash's lines are looked at as it paints them, between ticks too.
class PaintWatch : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT && g_pKwxSplash != nullptr &&
            event.GetEventObject() == static_cast<wxObject*>(g_pKwxSplash))
            noteSplash();
        return Event_Skip;
    }
};

class Ticker : public wxEvtHandler
{
public:
    Ticker() : m_timer(this)
    {
        Bind(wxEVT_TIMER, [](wxTimerEvent&) { tick(); });
    }
    void start() { m_timer.Start(250); }
    void stop() { m_timer.Stop(); }

private:
    wxTimer m_timer;
};

ModalWatch g_watch;
PaintWatch g_paints;
Ticker* g_ticker = nullptr;

// Under a test driver a toolkit assert is a finding, not a dialog that waits
// for a person: it goes to the log (and the probe) and the program goes on.
void noteAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                const wxString& message)
{
    const std::string text = "wx assert " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " in " +
                             std::string(function.utf8_str()) + ": " + std::string(condition.utf8_str()) + ": " +
                             std::string(message.utf8_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    if (wxIsMainThread() && !g_path.empty())
        note(text);
}

// Once the application's start-up has returned (its main window stands).
void watch()
{
    g_watch.Register();
    wxEvtHandler::AddFilter(&g_paints);
    wxSetAssertHandler(noteAssert);
    g_ticker = new Ticker;
    g_ticker->start();
    tick();
}

} // namespace

// Made by the toolkit at its start, as every module the process holds.
class kwxLiveProbeModule : public wxModule
{
public:
    bool OnInit() override
    {
        const char* path = std::getenv("KORVANTI_LIVE_PROBE");
        if (path == nullptr || *path == '\0' || wxTheApp == nullptr)
            return true;
        g_path = wxString::FromUTF8(path);
        // Programs this one starts (a viewer) do not get this library.
        unsetenv("LD_PRELOAD");
        wxSetAssertHandler(noteAssert);
        wxTheApp->CallAfter([] { watch(); });
        return true;
    }
    void OnExit() override
    {
        if (g_ticker == nullptr)
            return;
        g_ticker->stop();
        delete g_ticker;
        g_ticker = nullptr;
        wxEvtHandler::RemoveFilter(&g_paints);
        g_watch.Unregister();
    }

private:
    wxDECLARE_DYNAMIC_CLASS(kwxLiveProbeModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(kwxLiveProbeModule, wxModule);
