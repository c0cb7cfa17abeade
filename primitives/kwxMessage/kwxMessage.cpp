/*
 * Formats and logs a message, then either shows it through the installed presenter or hands a
 * record to the sink and returns a default answer. The presenter is an atomic pointer, the sink
 * has its own mutex, and the box counter and registered window share a critical section. None of
 * these locks is held while a presenter or sink runs.
 */
#include "kwxMessage.h"

#include "ulxLog.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/thread.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <atomic>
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

std::atomic<kwxMessagePresenter> g_presenter{nullptr};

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
    // The order decides: wxYES_NO | wxCANCEL answers wxCANCEL, wxYES_NO alone answers wxNO.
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
    return app != nullptr && app->IsGUI() && wxIsMainThread() && !kwxIsEngineLockHeld()
           && g_presenter.load() != nullptr;
}

kwxMessageSink kwxSetMessageSink(kwxMessageSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    kwxMessageSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    // An empty stored sink stands for the default, so name it: the caller gets something it can
    // call or put back.
    if (!previous)
        previous = kwxMessageShowLater;
    return previous;
}

void kwxMessageShowLater(const kwxMessageRecord& record)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr || !app->IsGUI())
        return;
    // Copies style and text, because the record may be gone by the time the GUI thread runs this.
    app->CallAfter([style = record.style, text = record.text]() {
        KWX_SCOPE("kwxMessage (deferred)");
        // Read when the box is due, not when queued, so a presenter removed meanwhile shows
        // nothing.
        if (const kwxMessagePresenter show = g_presenter.load(); show != nullptr)
            show(style, text.c_str());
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
    // vsnprintf terminates a text it cuts, but after an error the buffer's content is not assured,
    // so end it here.
    if (written < 0)
        text[kTextBytes - 1] = '\0';

    if ((style & kIconBits) == 0)
        style |= wxICON_INFORMATION;

    KWX_LOG(ULX_LOG_STATUS, "%s", text);

    if (kwxMessageCanShowNow())
        return g_presenter.load()(style, text);

    kwxMessageRecord record;
    record.style = style;
    record.text = text;
    record.answer = kwxMessageDefaultAnswer(style);
    KWX_LOG(ULX_LOG_STATUS, "(No box shown here: answered %s)", answerWord(record.answer));
    kwxMessageSink sink;
    {
        // Call a copy outside the lock: a sink that itself raises a message or replaces the sink
        // would otherwise deadlock on this non-recursive mutex.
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

void kwxSetMessagePresenter(kwxMessagePresenter presenter) { g_presenter.store(presenter); }

void kwxMessageNoteBoxOpened(bool opened)
{
    wxCriticalSectionLocker lock(g_ccKwxMessageBoxes);
    // A count rather than a flag: after two boxes open and one closes, 1 remains and a box still
    // counts as open.
    g_iNumberOfKwxMessageBoxesOpened += opened ? 1 : -1;
}

wxWindow* kwxMessageTakeAllergicWindow()
{
    wxCriticalSectionLocker lock(g_ccKwxMessageBoxes);
    // Reading and clearing under one lock hands each registration out once.
    wxWindow* window = g_allergicWindow;
    g_allergicWindow = nullptr;
    return window;
}
