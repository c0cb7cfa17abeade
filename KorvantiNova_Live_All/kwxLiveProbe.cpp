#include "kwxLiveProbe.h"

#include "kwxAtomicWrite.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <vector>

namespace {

wxString g_path;
std::vector<std::string> g_events;
std::string g_lastStatus;
long g_ticks = 0;
int g_modalDepth = 0;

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
