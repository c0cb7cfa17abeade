#include "kwxMessageBox.h"

#include "kwxMessage.h"
#include "ulxLog.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include <cstring>

namespace {

// Texts are UTF-8; a text that is not (a Latin-1 path) is shown byte for byte.
wxString toWx(const char* text)
{
    wxString s = wxString::FromUTF8(text);
    if (s.empty() && text[0] != '\0') {
        // A cut in the middle of a multi-byte character: drop the partial tail.
        std::size_t n = std::strlen(text);
        std::size_t back = 0;
        while (back < 3 && n > back && (static_cast<unsigned char>(text[n - 1 - back]) & 0xC0) == 0x80)
            ++back;
        if (n > back && (static_cast<unsigned char>(text[n - 1 - back]) & 0xC0) == 0xC0)
            s = wxString::FromUTF8(text, n - 1 - back);
        if (s.empty())
            s = wxString(text, wxConvISO8859_1);
    }
    return s;
}

void closeAllergicWindow()
{
    wxWindow* window = kwxMessageTakeAllergicWindow();
    if (window == nullptr)
        return;
    if (wxTopLevelWindows.Find(window) != nullptr) {
        KWX_LOG(ULX_LOG_STATUS, "Found allergic window. Destroying it...");
        window->Hide();
        window->Destroy();
    } else {
        KWX_LOG(ULX_LOG_STATUS, "Allergic window not found. Already removed?");
    }
}

void logAnswer(int answer)
{
    switch (answer) {
    case wxOK: KWX_LOG(ULX_LOG_STATUS, "(User clicks OK)"); break;
    case wxCANCEL: KWX_LOG(ULX_LOG_STATUS, "(User clicks CANCEL)"); break;
    case wxYES: KWX_LOG(ULX_LOG_STATUS, "(User clicks YES)"); break;
    case wxNO: KWX_LOG(ULX_LOG_STATUS, "(User clicks NO)"); break;
    default: KWX_LOG(ULX_LOG_ERROR, "(Return zero. Not possible)"); break;
    }
}

// GUI thread only, engine lock not held.
int showModal(int style, const char* text)
{
    // Truly without a parent: left to choose, the toolkit takes the top window
    // or the focused window, which right after another dialog can be a child
    // window no box can stand on, and then no box shows at all.
    wxMessageDialog dialog(nullptr, toWx(text), toWx(g_kwxMessageTitle != nullptr ? g_kwxMessageTitle : ""),
                           style | wxDIALOG_NO_PARENT, wxDefaultPosition);
    dialog.SetMessageDialogStyle(style); // the no-parent bit has done its work (and is wxAPPLY's too)
    kwxMessageNoteBoxOpened(true);
    closeAllergicWindow();
    const int result = dialog.ShowModal();
    kwxMessageNoteBoxOpened(false);
    const int answer = kwxMessageAnswerFromId(result);
    logAnswer(answer);
    return answer;
}

} // namespace

void kwxMessageInstallBox() { kwxSetMessagePresenter(&showModal); }

int kwxMessageShowBox(int style, const char* text) { return showModal(style, text); }
