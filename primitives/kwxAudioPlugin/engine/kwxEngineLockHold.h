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
