/*
 * The engine half answers a module from plain public fields: a test sets rate, quality or
 * maxBlock, lets the module call, then reads the counters. The capture half takes over the log
 * observer and the message sink while it lives and fills two vectors in order of arrival. The two
 * halves share no state, so a test may use either alone.
 */
#pragma once
// A stand-in engine for module tests: it records what a module asks of it and
// lets tests see the lock, the skip counter and the fade requests.
#include "II_miscModuleEngine.h"
#include "kwxMessage.h"
#include "ulxLog.h"

#include <string>
#include <vector>
#include <wx/thread.h>

class kwxFakeModuleEngine : public II_miscModuleEngine
{
public:
    explicit kwxFakeModuleEngine(float rate = 44100.0f, bool quality = false) : rate(rate), quality(quality) {}

    wxCriticalSection* getCriticalSectionGUI() override { return &lock; }
    // skipCounter is the open balance and skipCalls the running total: two skips and one
    // dontSkipProcessing leave 1 and 2. The two flags keep the latest request only.
    void doSkipProcessing(bool fast, bool fromZero) override
    {
        ++skipCounter;
        ++skipCalls;
        lastFast = fast;
        lastFromZero = fromZero;
    }
    void dontSkipProcessing() override { --skipCounter; }
    // Quality mode reports four times the rate, so 44100 becomes 176400.
    float getInternalSampleRate() override { return quality ? rate * 4.0f : rate; }
    bool isRunningQualityMode() override { return quality; }
    int getProcessingChannelCount() override { return 2; }
    int getMaximumBlockFrames() override { return maxBlock; }
    II_miscNativeAccess* getNativeAccess() override { return nullptr; }
    bool automationToHost(int, float) override { return false; }
    bool automationToHost(int, bool) override { return false; }
    bool automationToHost(int, int) override { return false; }

    wxCriticalSection lock;
    float rate;
    bool quality;
    int maxBlock = 512;
    int skipCounter = 0;
    int skipCalls = 0;
    bool lastFast = false;
    bool lastFromZero = false;
};

// Collects log records and deferred messages for the life of a test.
class kwxLogAndMessageCapture
{
public:
    struct Line
    {
        unsigned type;
        std::string text;
    };

    kwxLogAndMessageCapture()
    {
        // The observer holds this object's address, so the capture must stay in place until its
        // destructor has run.
        m_oldObserver = ulxLogSetObserver([this](const ulxLogRecord& r) {
            lines.push_back({r.type, r.message != nullptr ? r.message : ""});
        });
        m_oldSink = kwxSetMessageSink([this](const kwxMessageRecord& m) { messages.push_back(m); });
    }
    ~kwxLogAndMessageCapture()
    {
        // Puts back what was installed before, so nested captures must end in reverse order.
        ulxLogSetObserver(m_oldObserver);
        kwxSetMessageSink(m_oldSink);
    }

    // Counts exact matches of the whole text; a record that merely contains it is not counted.
    int count(unsigned type, const std::string& text) const
    {
        int n = 0;
        for (const Line& l : lines)
            if (l.type == type && l.text == text)
                ++n;
        return n;
    }
    int countType(unsigned type) const
    {
        int n = 0;
        for (const Line& l : lines)
            if (l.type == type)
                ++n;
        return n;
    }

    std::vector<Line> lines;
    std::vector<kwxMessageRecord> messages;

private:
    ulxLogObserver m_oldObserver;
    kwxMessageSink m_oldSink;
};
