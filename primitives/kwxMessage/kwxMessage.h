#pragma once
// Tells the user of an error, a warning or a question, logs the text and the
// answer, and returns which button was pressed (2 Yes, 4 OK, 8 No, 16 Cancel).
//
// A modal box is shown only on the GUI thread of a running GUI application and
// only while the calling thread does not hold the engine lock. Anywhere else
// (another thread, inside the engine lock, no wxApp at all) the text is logged
// at once and handed to the message sink, and the call returns the default
// answer without waiting: kwxMessage never blocks its caller. The default sink
// shows the box later on the GUI thread (CallAfter) when a GUI app exists; the
// user's click there is logged but reaches no caller.
//
// This part needs only the toolkit's base library. The box itself belongs to
// the GUI: GUI code installs it (kwxMessageInstallBox, kwxMessageBox.h);
// until then no box is shown and every message goes to the sink.
#include <functional>
#include <string>

class wxWindow;

// Title of every box; the engine factory points it at the product's name.
// Null shows an empty title.
extern const char* g_kwxMessageTitle;

// Style bits are the toolkit's message-dialog flags (wxOK, wxYES_NO, wxCANCEL,
// icon bits); the information icon is added when no icon is given. The text is
// cut at 1023 characters.
int kwxMessage(int style, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The window to close before the next box is shown (the splash registers
// itself); null clears the registration.
void kwxMessageBoxAllergy(wxWindow* window);

// True while at least one box is on screen (nested boxes count).
bool isAnyKwxMessageBoxOpened();

// Engine lock marker.
// The engine marks the stretches in which the calling thread holds the engine
// lock, so that a message raised there is deferred instead of opening a modal
// box (which would stall the audio thread waiting for that lock). Costs one
// thread-local increment and decrement; re-entrant like the lock itself:
//
//     wxCriticalSectionLocker lock(engineLock);
//     kwxEngineLockMark held;
inline thread_local int t_kwxEngineLockDepth = 0;

class kwxEngineLockMark
{
public:
    kwxEngineLockMark() noexcept { ++t_kwxEngineLockDepth; }
    ~kwxEngineLockMark() { --t_kwxEngineLockDepth; }
    kwxEngineLockMark(const kwxEngineLockMark&) = delete;
    kwxEngineLockMark& operator=(const kwxEngineLockMark&) = delete;
};

inline bool kwxIsEngineLockHeld() noexcept { return t_kwxEngineLockDepth > 0; }

// Deferred messages.
struct kwxMessageRecord
{
    int style = 0;    // as shown: the information icon already added
    std::string text; // formatted, at most 1023 bytes
    int answer = 0;   // the default answer returned to the caller
};

using kwxMessageSink = std::function<void(const kwxMessageRecord&)>;

// Replaces the sink that receives every message not shown at once; returns the
// previous one. An empty sink restores the default, kwxMessageShowLater. The
// sink runs on the caller's thread, perhaps inside the engine lock: it must
// return quickly.
kwxMessageSink kwxSetMessageSink(kwxMessageSink sink);

// The default sink: queues the box for the GUI thread when a GUI app exists,
// otherwise does nothing (the text is already in the log).
void kwxMessageShowLater(const kwxMessageRecord& record);

// The answer given when no one can be asked: the button that changes nothing.
// Cancel (16) when the box has one, else No (8) when it has one, else OK (4).
int kwxMessageDefaultAnswer(int style);

// Maps the dialog's end code (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO) to the
// answer flag; 0 for anything else.
int kwxMessageAnswerFromId(int dialogResult);

// Whether a call made now on this thread would show a modal box.
bool kwxMessageCanShowNow();

// Shows the modal box and answers the button pressed (GUI thread, engine lock
// not held); installed by the GUI, null removes it.
using kwxMessagePresenter = int (*)(int style, const char* text);
void kwxSetMessagePresenter(kwxMessagePresenter presenter);

// For the presenter: counts a box opened (true) or closed (false), and hands
// over the window registered by kwxMessageBoxAllergy (null when none), clearing
// the registration.
void kwxMessageNoteBoxOpened(bool opened);
wxWindow* kwxMessageTakeAllergicWindow();
