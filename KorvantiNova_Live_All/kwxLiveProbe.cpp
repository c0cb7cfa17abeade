#include "kwxLiveProbe.h"

#include "II_miscCoreAccess.h"
#include "kwxAtomicWrite.h"
#include "kwxDropDown.h"
#include "kwxMessageDialog.h"
#include "kwxModulePanel.h"
#include "tweakModuleDialog.h"

#include <wx/anybutton.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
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
    return std::string();
}

void listWindow(wxWindow* w, const std::string& parent, std::string& out)
{
    if (!w->IsShown())
        return;
    const std::string path = parent + "/" + keyOf(w);
    const wxRect r = w->GetScreenRect();
    out += path + "\t" + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height) + "\t" + textOf(w) + "\n";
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

// "<path>.windows": every shown top-level window (titled) and what is on it,
// in screen pixels, rewritten on every tick.
void writeWindows()
{
    std::string out;
    for (wxWindow* top : wxTopLevelWindows) {
        if (!top->IsShown())
            continue;
        auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
        const std::string title = frame != nullptr ? std::string(frame->GetTitle().utf8_str()) : std::string();
        listWindow(top, "[" + title + "]", out);
    }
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

} // namespace

void kwxLiveProbe::start()
{
    static bool registered = false;
    if (!registered)
        g_watch.Register();
    registered = true;
    if (const char* path = std::getenv("KORVANTI_LIVE_PROBE"))
        g_path = wxString::FromUTF8(path);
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
                   "\nstream " + (stream ? "1" : "0") + "\nlost " + (lost ? "1" : "0") + "\n";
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
