#pragma once
// Holds the engine lock for a scope and marks the thread as holding it, so
// that a message raised meanwhile is deferred instead of shown modally.
#include "kwxMessage.h"

#include <chrono>
#include <wx/thread.h>

class kwxEngineLockHold
{
public:
    explicit kwxEngineLockHold(wxCriticalSection& lock) : m_lock(lock) {}
    kwxEngineLockHold(const kwxEngineLockHold&) = delete;
    kwxEngineLockHold& operator=(const kwxEngineLockHold&) = delete;

private:
    wxCriticalSectionLocker m_lock; // entered first, left last
    kwxEngineLockMark m_mark;
};

// The audio thread's way in: one attempt, never a wait. The lock is
// re-entrant, so a thread that already holds it always gets in.
class kwxEngineLockTry
{
public:
    explicit kwxEngineLockTry(wxCriticalSection& lock) : m_lock(lock), m_owned(lock.TryEnter())
    {
        if (m_owned)
            ++t_kwxEngineLockDepth;
    }
    ~kwxEngineLockTry()
    {
        if (m_owned) {
            --t_kwxEngineLockDepth;
            m_lock.Leave();
        }
    }
    kwxEngineLockTry(const kwxEngineLockTry&) = delete;
    kwxEngineLockTry& operator=(const kwxEngineLockTry&) = delete;

    bool owned() const { return m_owned; }

    // Tries again, without blocking, until the lock is free or the time is up:
    // a knob's value set under the lock lasts microseconds, and giving up the
    // block for it would be heard.
    bool retryFor(std::chrono::nanoseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_owned && std::chrono::steady_clock::now() < end) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (m_lock.TryEnter()) {
                m_owned = true;
                ++t_kwxEngineLockDepth;
            }
        }
        return m_owned;
    }

private:
    wxCriticalSection& m_lock;
    bool m_owned;
};
