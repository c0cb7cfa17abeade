#include "kwxGuiThreadPost.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <wx/app.h>

namespace {
// Asked from the audio thread too: an atomic, never a lock.
std::atomic<std::thread::id> g_guiThread{std::thread::id()}; // default id: none marked
std::mutex g_guiMutex;                         // guards the queue below
std::vector<std::function<void()>> g_pending;  // headless queue
bool (*g_modalProbe)() = nullptr;              // GUI thread only, like the two below
std::vector<std::function<void()>> g_held;     // waiting for the modal windows to close

// Registered requests. Recursive: a request's work may run a modal loop whose
// timers service requests again.
std::recursive_mutex g_requestMutex;
std::vector<kwxGuiRequest*> g_requests;
std::atomic<bool> g_anyRaised{false};
} // namespace

void kwxMarkGuiThread()
{
    g_guiThread.store(std::this_thread::get_id());
}

void kwxMarkGuiThreadIfUnset()
{
    std::thread::id none;
    g_guiThread.compare_exchange_strong(none, std::this_thread::get_id());
}

bool kwxIsGuiThread()
{
    return g_guiThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void kwxPostToGuiThread(std::function<void()> work)
{
    if (!work)
        return;
    // The console base of the application: the engine needs no GUI library.
    if (wxAppConsole* app = wxAppConsole::GetInstance(); app != nullptr) {
        app->CallAfter(std::move(work));
        return;
    }
    std::lock_guard<std::mutex> lock(g_guiMutex);
    g_pending.push_back(std::move(work));
}

void kwxRunOnGuiThread(std::function<void()> work)
{
    if (!work)
        return;
    if (kwxIsGuiThread())
        work();
    else
        kwxPostToGuiThread(std::move(work));
}

std::size_t kwxRunPostedGuiWork()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_guiMutex);
        batch.swap(g_pending);
    }
    for (auto& work : batch)
        work();
    return batch.size() + kwxServiceGuiRequests();
}

kwxGuiRequest::kwxGuiRequest(std::function<void()> work) : m_work(std::move(work))
{
    std::lock_guard<std::recursive_mutex> lock(g_requestMutex);
    g_requests.push_back(this);
    m_registered = true;
}

kwxGuiRequest::~kwxGuiRequest()
{
    withdraw();
}

void kwxGuiRequest::withdraw()
{
    std::lock_guard<std::recursive_mutex> lock(g_requestMutex);
    if (!m_registered)
        return;
    g_requests.erase(std::remove(g_requests.begin(), g_requests.end(), this), g_requests.end());
    m_registered = false;
    m_raised.store(false, std::memory_order_relaxed);
}

void kwxGuiRequest::raise()
{
    m_raised.store(true, std::memory_order_release);
    g_anyRaised.store(true, std::memory_order_release);
}

std::size_t kwxServiceGuiRequests()
{
    if (!g_anyRaised.exchange(false, std::memory_order_acq_rel))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(g_requestMutex);
    std::size_t ran = 0;
    // By index: work may register or withdraw requests.
    for (std::size_t i = 0; i < g_requests.size(); ++i) {
        kwxGuiRequest* request = g_requests[i];
        if (request->m_raised.exchange(false, std::memory_order_acq_rel)) {
            request->m_work();
            ++ran;
        }
    }
    return ran;
}

void kwxSetModalProbe(bool (*anyModalOpen)())
{
    g_modalProbe = anyModalOpen;
}

void kwxRunOutsideModal(std::function<void()> work)
{
    if (!work)
        return;
    if (!kwxIsGuiThread()) {
        kwxPostToGuiThread([w = std::move(work)]() mutable { kwxRunOutsideModal(std::move(w)); });
        return;
    }
    if (g_modalProbe != nullptr && g_modalProbe()) {
        g_held.push_back(std::move(work));
        return;
    }
    work();
}

std::size_t kwxReleaseHeldGuiWork()
{
    std::size_t ran = 0;
    // Work that opens a modal window holds what follows it again.
    while (!g_held.empty() && (g_modalProbe == nullptr || !g_modalProbe())) {
        std::function<void()> work = std::move(g_held.front());
        g_held.erase(g_held.begin());
        work();
        ++ran;
    }
    return ran;
}
