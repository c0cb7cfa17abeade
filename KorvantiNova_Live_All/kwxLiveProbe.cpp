#include "kwxLiveProbe.h"

#include "II_miscCoreAccess.h"
#include "kwxAtomicWrite.h"
#include "kwxDropDown.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanel.h"
#include "kwxPopupMenu.h"
#include "tweakModuleDialog.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

wxString g_path;
std::vector<std::string> g_events;
std::string g_lastStatus;
long g_ticks = 0;
int g_modalDepth = 0;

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
    if (g_path.empty())
        return;
    std::string text = g_lastStatus;
    for (const std::string& e : g_events)
        text += e + "\n";
    kwxAtomicWrite(g_path, text.data(), text.size());
}

class ModalWatch : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        ++g_modalDepth;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            kwxLiveProbe::note("message " + std::string(box->GetMessage().utf8_str()));
        else if (auto* skinned = dynamic_cast<kwxMessageDialog*>(dialog))
            kwxLiveProbe::note("message " + std::string(skinned->getText().utf8_str()));
        else {
            kwxLiveProbe::note("dialog " + std::string(dialog->GetTitle().utf8_str()));
            // A user who closes the dialog at once, keeping its settings.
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
    }
};

ModalWatch g_watch;

// Under a test driver a toolkit assert is a finding, not a dialog that waits
// for a person: it goes to the log (and the probe) and the program goes on.
void noteAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                const wxString& message)
{
    const std::string text = "wx assert " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " in " +
                             std::string(function.utf8_str()) + ": " + std::string(condition.utf8_str()) + ": " +
                             std::string(message.utf8_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    if (wxIsMainThread())
        kwxLiveProbe::note(text);
}

} // namespace

void kwxLiveProbe::start()
{
    static bool registered = false;
    if (!registered)
        g_watch.Register();
    registered = true;
    if (const char* path = std::getenv("KORVANTI_LIVE_PROBE")) {
        g_path = wxString::FromUTF8(path);
        wxSetAssertHandler(noteAssert);
    }
}

void kwxLiveProbe::note(const std::string& event)
{
    if (g_path.empty())
        return;
    std::string line = event;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    g_events.push_back(line);
    write();
}

void kwxLiveProbe::tick(const wxString& title, bool stream, bool lost)
{
    if (g_path.empty())
        return;
    g_lastStatus = "ticks " + std::to_string(++g_ticks) + "\ntitle " + std::string(title.utf8_str()) +
                   "\nstream " + (stream ? "1" : "0") + "\nlost " + (lost ? "1" : "0") + "\nmodal " +
                   std::to_string(g_modalDepth) + "\n";
    write();
    writeWindows();
}

bool kwxLiveProbe::modalOpen()
{
    return g_modalDepth > 0;
}

std::string kwxLiveProbe::dialogToOpen()
{
    const char* what = std::getenv("KORVANTI_LIVE_OPEN");
    return what != nullptr ? what : "";
}
