#pragma once
// Collects the log records made while it lives, for tests that check log texts.
// Installing it turns logging on (records are formatted, no file is written
// unless a session log runs); destroying it restores the previous observer.
//
//     ulxLogCapture log;
//     doSomething();
//     EXPECT_TRUE(log.contains("Number was denormal"));
#include "ulxLog.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

class ulxLogCapture
{
public:
    struct Entry
    {
        std::string file;
        int line;
        unsigned type;
        std::string message;
        std::string row; // empty for a type that writes no row
        int slot;
        int depth;
    };

    ulxLogCapture()
    {
        m_previous = ulxLogSetObserver([this](const ulxLogRecord& r) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_entries.push_back({r.file, r.line, r.type, r.message, r.row != nullptr ? r.row : "", r.slot, r.depth});
        });
    }
    ~ulxLogCapture() { ulxLogSetObserver(std::move(m_previous)); }
    ulxLogCapture(const ulxLogCapture&) = delete;
    ulxLogCapture& operator=(const ulxLogCapture&) = delete;

    // Both readers first write what the audio thread left waiting.
    std::vector<Entry> entries() const
    {
        ulxLogFlushDeferred();
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.clear();
    }
    // Whether a record's message contains text (of the given type, when not 0).
    bool contains(const char* text, unsigned type = 0) const
    {
        ulxLogFlushDeferred();
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Entry& e : m_entries)
            if ((type == 0 || e.type == type) && e.message.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    ulxLogObserver m_previous;
};
