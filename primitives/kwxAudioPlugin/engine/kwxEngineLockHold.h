#pragma once
// Holds the engine lock for a scope and marks the thread as holding it, so
// that a message raised meanwhile is deferred instead of shown modally.
#include "kwxMessage.h"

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

private:
    wxCriticalSection& m_lock;
    const bool m_owned;
};
