#pragma once
// Hands work to the GUI thread. Host parameters and MIDI may arrive on the
// audio or a host thread, but panels and program loads belong to the GUI
// thread: work posted from elsewhere goes through the toolkit's event queue
// when an application runs, and otherwise waits in a queue that a headless
// owner (a test, a tool) drains on its main thread.
#include <atomic>
#include <cstddef>
#include <functional>

// Marks the calling thread as the GUI thread; the first engine created does it
// when no thread was marked yet.
void kwxMarkGuiThread();
// Marks the calling thread unless one is marked already.
void kwxMarkGuiThreadIfUnset();
bool kwxIsGuiThread();

// Runs work at once on the GUI thread, else posts it.
void kwxRunOnGuiThread(std::function<void()> work);
// Posts work even from the GUI thread (it runs after the current event).
void kwxPostToGuiThread(std::function<void()> work);

// Headless: runs the queued work and the raised requests (below) on the
// calling thread; answers how much ran.
std::size_t kwxRunPostedGuiWork();

// Work that must not run under an open modal window (a program change from
// MIDI while an editor is open): on the GUI thread it runs at once when no
// modal window is open, else it is held until the GUI releases it. Without a
// probe (headless) nothing is ever held.
void kwxSetModalProbe(bool (*anyModalOpen)());
void kwxRunOutsideModal(std::function<void()> work);
// The GUI calls it once its last modal window has gone; answers how much ran.
std::size_t kwxReleaseHeldGuiWork();

// Work the audio thread asks of the GUI thread without locking or allocating:
// posting takes a lock and allocates, raising a request is two atomic stores.
// The request is made (registered) on the GUI thread with its work; the GUI
// thread runs the work of every raised request when it services them, once
// per raising however often it was raised.
class kwxGuiRequest
{
public:
    explicit kwxGuiRequest(std::function<void()> work);
    // Unregisters; a service running on another thread finishes first.
    ~kwxGuiRequest();
    kwxGuiRequest(const kwxGuiRequest&) = delete;
    kwxGuiRequest& operator=(const kwxGuiRequest&) = delete;

    // Any thread, real-time safe.
    void raise();
    bool isRaised() const { return m_raised.load(std::memory_order_acquire); }
    // Unregisters early (an owner's destructor, before its members go).
    void withdraw();

private:
    friend std::size_t kwxServiceGuiRequests();
    std::function<void()> m_work;
    std::atomic<bool> m_raised{false};
    bool m_registered = false;
};

// Runs the work of the raised requests; answers how many ran. Called by the
// GUI thread's timers and the plug-in hosts' idle calls (or the thread a host
// lends for such work); cheap when nothing is raised.
std::size_t kwxServiceGuiRequests();
