#pragma once
// The engine lock as the module base takes it: for one scope, released on
// every way out, and marked for the message box, which then never opens a
// modal box inside it.
#include "II_miscModuleEngine.h"
#include "kwxMessage.h"

#include <wx/thread.h>

class kwxModuleEngineLock
{
public:
    explicit kwxModuleEngineLock(II_miscModuleEngine* engine) : m_cs(engine->getCriticalSectionGUI())
    {
        if (m_cs != nullptr)
            m_cs->Enter();
        ++t_kwxEngineLockDepth;
    }
    ~kwxModuleEngineLock()
    {
        --t_kwxEngineLockDepth;
        if (m_cs != nullptr)
            m_cs->Leave();
    }
    kwxModuleEngineLock(const kwxModuleEngineLock&) = delete;
    kwxModuleEngineLock& operator=(const kwxModuleEngineLock&) = delete;

private:
    wxCriticalSection* m_cs;
};
