#include "kwxMessage.h"

#include "ulxLog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

const char* g_kwxMessageTitle = "No Title";

namespace {

constexpr int kTextBytes = 1024;
constexpr int kIconBits = wxICON_EXCLAMATION | wxICON_HAND | wxICON_QUESTION;

// Guards the open-box counter and the registered window; never held while a
// box is on screen.
wxCriticalSection g_ccKwxMessageBoxes;
int g_iNumberOfKwxMessageBoxesOpened = 0;
wxWindow* g_allergicWindow = nullptr;

std::mutex g_sinkLock;
kwxMessageSink g_sink;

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
    if (g_allergicWindow == nullptr)
        return;
    if (wxTopLevelWindows.Find(g_allergicWindow) != nullptr) {
        KWX_LOG(ULX_LOG_STATUS, "Found allergic window. Destroying it...");
        g_allergicWindow->Hide();
        g_allergicWindow->Destroy();
    } else {
        KWX_LOG(ULX_LOG_STATUS, "Allergic window not found. Already removed?");
    }
    g_allergicWindow = nullptr;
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
    wxMessageDialog dialog(nullptr, toWx(text), toWx(g_kwxMessageTitle != nullptr ? g_kwxMessageTitle : ""),
                           style, wxDefaultPosition);
    {
        wxCriticalSectionLocker lock(g_ccKwxMessageBoxes);
        ++g_iNumberOfKwxMessageBoxesOpened;
        closeAllergicWindow();
    }
    const int result = dialog.ShowModal();
    {
        wxCriticalSectionLocker lock(g_ccKwxMessageBoxes);
        --g_iNumberOfKwxMessageBoxesOpened;
    }
    const int answer = kwxMessageAnswerFromId(result);
    logAnswer(answer);
    return answer;
}

const char* answerWord(int answer)
{
    switch (answer) {
    case wxOK: return "OK";
    case wxCANCEL: return "CANCEL";
    case wxYES: return "YES";
    case wxNO: return "NO";
    default: return "zero";
    }
}

} // namespace

int kwxMessageDefaultAnswer(int style)
{
    if (style & wxCANCEL)
        return wxCANCEL;
    if (style & wxNO)
        return wxNO;
    return wxOK;
}

int kwxMessageAnswerFromId(int dialogResult)
{
    switch (dialogResult) {
    case wxID_OK: return wxOK;
    case wxID_CANCEL: return wxCANCEL;
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    default: return 0;
    }
}

bool kwxMessageCanShowNow()
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    return app != nullptr && app->IsGUI() && wxIsMainThread() && !kwxIsEngineLockHeld();
}

kwxMessageSink kwxSetMessageSink(kwxMessageSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    kwxMessageSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    if (!previous)
        previous = kwxMessageShowLater;
    return previous;
}

void kwxMessageShowLater(const kwxMessageRecord& record)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr || !app->IsGUI())
        return;
    app->CallAfter([style = record.style, text = record.text]() {
        KWX_SCOPE("kwxMessage (deferred)");
        showModal(style, text.c_str());
    });
}

int kwxMessage(int style, const char* format, ...)
{
    KWX_SCOPE("kwxMessage");
    char text[kTextBytes] = {};
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    va_end(args);
    if (written < 0)
        text[kTextBytes - 1] = '\0';

    if ((style & kIconBits) == 0)
        style |= wxICON_INFORMATION;

    KWX_LOG(ULX_LOG_STATUS, "%s", text);

    if (kwxMessageCanShowNow())
        return showModal(style, text);

    kwxMessageRecord record;
    record.style = style;
    record.text = text;
    record.answer = kwxMessageDefaultAnswer(style);
    KWX_LOG(ULX_LOG_STATUS, "(No box shown here: answered %s)", answerWord(record.answer));
    kwxMessageSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkLock);
        sink = g_sink;
    }
    if (sink)
        sink(record);
    else
        kwxMessageShowLater(record);
    return record.answer;
}

void kwxMessageBoxAllergy(wxWindow* window)
{
    wxCriticalSectionLocker lock(g_ccKwxMessageBoxes);
    g_allergicWindow = window;
}

bool isAnyKwxMessageBoxOpened()
{
    wxCriticalSectionLocker lock(g_ccKwxMessageBoxes);
    return g_iNumberOfKwxMessageBoxesOpened > 0;
}
