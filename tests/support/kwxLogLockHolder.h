#pragma once
// Holds the session log's lock on a thread of its own, as a long writer (a GUI
// line going to a slow disk) would, until released: code that must never wait
// for the log is run meanwhile.
#include "ulxLog.h"

#include <future>
#include <mutex>
#include <thread>

namespace kwxtest {

class LogLockHolder
{
public:
    LogLockHolder()
    {
        std::promise<void> locked;
        m_thread = std::thread([this, &locked] {
            std::lock_guard<std::recursive_mutex> lock(csProtectLog);
            locked.set_value();
            m_release.get_future().wait();
        });
        locked.get_future().wait();
    }
    ~LogLockHolder() { release(); }
    LogLockHolder(const LogLockHolder&) = delete;
    LogLockHolder& operator=(const LogLockHolder&) = delete;

    void release()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_release;
    std::thread m_thread;
};

} // namespace kwxtest
