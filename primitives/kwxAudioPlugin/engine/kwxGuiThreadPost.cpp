#include "kwxGuiThreadPost.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <wx/app.h>

namespace {
std::mutex g_guiMutex;                         // guards the two below
std::thread::id g_guiThread;                   // default id: none marked
std::vector<std::function<void()>> g_pending;  // headless queue
bool (*g_modalProbe)() = nullptr;              // GUI thread only, like the two below
std::vector<std::function<void()>> g_held;     // waiting for the modal windows to close
} // namespace

void kwxMarkGuiThread()
{
    std::lock_guard<std::mutex> lock(g_guiMutex);
    g_guiThread = std::this_thread::get_id();
}

void kwxMarkGuiThreadIfUnset()
{
    std::lock_guard<std::mutex> lock(g_guiMutex);
    if (g_guiThread == std::thread::id())
        g_guiThread = std::this_thread::get_id();
}

bool kwxIsGuiThread()
{
    std::lock_guard<std::mutex> lock(g_guiMutex);
    return g_guiThread == std::this_thread::get_id();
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
    return batch.size();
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
