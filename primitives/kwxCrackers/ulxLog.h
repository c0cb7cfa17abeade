#pragma once
// The session log. Every component reports through KWX_LOG (printf style) and
// marks code regions with KWX_SCOPE; when logging is on each record becomes one
// row of the HTML file "Session.htm" (see kwxPBlog.h). Any thread may log; with
// logging off a call or a scope costs one flag test (no lock, no formatting, no
// allocation), so the audio thread may call them.
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>

enum ulxLogType : unsigned
{
    ULX_LOG_NOSOUND = 0x10000001u,
    ULX_LOG_VERBOSE = 0x10000002u,
    ULX_LOG_INFO = 0x10000004u,
    ULX_LOG_STATUS = 0x10000008u,
    ULX_LOG_WARNING = 0x10000010u,
    ULX_LOG_ERROR = 0x10000020u,
    ULX_LOG_BUG = 0x10000040u,
    ULX_LOG_TEXTDUMP = 0x10010001u,
    ULX_LOG_IMPLEMENT = 0x10010002u,
};

// Set while a session log runs (the toolkit's logging enabled with an active
// target) or a test observer is installed; kept in step by ulxLogStart,
// ulxLogStop, ulxLogDisable and ulxLogSyncEnabled.
extern std::atomic<bool> g_ulxLogEnabled;

inline bool IsUlxLoggingEnabled() { return g_ulxLogEnabled.load(std::memory_order_relaxed); }

// True once a session log target was constructed in this process (never cleared).
bool isPBLogRunning();

// Writes one record. Only the file name part of sourceFile is shown.
void ulxLogAllFields(const char* sourceFile, int line, unsigned type, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The usual call: the flag is tested inline, arguments are not evaluated when off.
#define KWX_LOG(type, ...)                                                     \
    do {                                                                       \
        if (IsUlxLoggingEnabled())                                             \
            ulxLogAllFields(__FILE__, __LINE__, (type), __VA_ARGS__);          \
    } while (0)

// The audio thread never waits for the log's lock or its file. While a
// ulxLogRealtimeScope lives on a thread, its records are copied into a fixed
// lock-free queue (the text cut to ULX_LOG_DEFERRED_TEXT - 1 bytes; records
// beyond its room are counted and reported) and written by the next record of
// another thread, by ulxLogFlushDeferred or when the session ends. Scopes
// entered there write no rows.
constexpr int ULX_LOG_DEFERRED_RECORDS = 256;
constexpr int ULX_LOG_DEFERRED_TEXT = 256;
class ulxLogRealtimeScope
{
public:
    ulxLogRealtimeScope();
    ~ulxLogRealtimeScope();
    ulxLogRealtimeScope(const ulxLogRealtimeScope&) = delete;
    ulxLogRealtimeScope& operator=(const ulxLogRealtimeScope&) = delete;

private:
    bool m_previous;
};
bool ulxLogOnRealtimeThread();
// Any thread, lock-free: records wait in the queue.
bool ulxLogDeferredPending();
// Writes the waiting records (not from inside a ulxLogRealtimeScope).
void ulxLogFlushDeferred();

// Record building (under the log lock).
// One process-wide recursive lock: the same thread re-enters it on its way from
// ulxLogAllFields through row building to the target.
extern std::recursive_mutex csProtectLog;

// Limits of the two process-wide buffers: a message is cut to 4095 bytes.
constexpr int ULX_LOG_MESSAGE_BYTES = 4096;
constexpr int ULX_LOG_ROW_BYTES = ULX_LOG_MESSAGE_BYTES + 1024;

// The message buffer that ulxLogAllFieldFormat turns into a row.
char* ulxLogMessageBuffer();

// Builds the row for the message now in the message buffer and answers it, or
// null for a type that writes no row ("Nosound"). Alternates the row shading
// for every record, also for one without a row.
const char* ulxLogAllFieldFormat(const char* sourceFile, int line, unsigned type);

// The text after the last slash or backslash; a separator in the first position
// does not count; no separator gives the whole path.
const char* ulxLogGetFilePart(const char* path);

// Thread scope table: 8 slots, claimed once per thread.
constexpr int ULX_LOG_SCOPE_SLOTS = 8;
void ulxInitScopeThreadStruct();
int ulxLogGetThreadScopeLevelIndex();          // the caller's slot, or -1 when all are taken
int ulxLogGetScopeLevel(int slot, int delta);  // adds delta, answers the new depth; slot -1 gives 0
unsigned ulxLogGetScopeColor(int slot);        // 0x00RRGGBB; slot -1 gives 0xDEFFDE
unsigned ulxLogCurrentThreadId();              // 32-bit id shown in rows
void ulxLogResetScopeTableForTest();           // frees every slot (tests only)

// Marks a code region: logs "-> Entering scope" and "<- Leaving scope" rows at
// verbose level, one level deeper than the surrounding code. With logging off
// it costs one flag test and keeps no depth (a scope entered while logging was
// off is not counted when logging comes on inside it).
class quarkScopeLog
{
public:
    quarkScopeLog(const char* sourceFile, int line, const char* name)
        : m_file(sourceFile), m_line(line), m_name(name)
    {
        if (IsUlxLoggingEnabled())
            enter();
    }
    ~quarkScopeLog()
    {
        if (m_entered)
            leave();
    }
    quarkScopeLog(const quarkScopeLog&) = delete;
    quarkScopeLog& operator=(const quarkScopeLog&) = delete;

private:
    void enter();
    void leave();

    const char* m_file;
    int m_line;
    const char* m_name;
    int m_slot = -1;
    bool m_entered = false;
};

#define KWX_SCOPE_CAT2(a, b) a##b
#define KWX_SCOPE_CAT(a, b) KWX_SCOPE_CAT2(a, b)
#define KWX_SCOPE(name) quarkScopeLog KWX_SCOPE_CAT(kwxScope_, __LINE__)(__FILE__, __LINE__, (name))


// Writes the text's bytes without terminator; answers the bytes written.
std::size_t kwxFWrite(std::FILE* file, const char* text);

// The best instruction-set level of this processor ("x86_sse3" ... "generic").
const char* logProcessorLevel();

// Session control (the engine's startLogging).
// Once per process:
//     if (logOption || logOnceOption) {
//         if (!isPBLogRunning())
//             ulxLogStart("Mirelog", <resource directory>/Session.htm);
//     } else {
//         ulxLogDisable();
//     }
// Enables the toolkit's logging, creates the session log at path (deleting an
// older file) with the given title, installs it as the active log target
// (destroying the previous target), adds the toolkit trace masks and turns the
// flag on. Answers false, leaving logging off, when the file cannot be created.
bool ulxLogStart(const char* title, const char* path);

// Removes and destroys the session log target (which writes the closing lines)
// and turns logging off.
void ulxLogStop();

// Disables the toolkit's logging: ulxLogAllFields returns at once from then on.
void ulxLogDisable();

// Recomputes the flag from the toolkit's enabled state, the installed target and
// the observer; for code that changed the toolkit's logging directly.
void ulxLogSyncEnabled();

// Test hook.
struct ulxLogRecord
{
    const char* file;    // file name part of the source path
    int line;
    unsigned type;
    const char* message; // the formatted message (cut to 4095 bytes)
    const char* row;     // the HTML row, or null for a type that writes none
    int slot;            // scope slot, -1 when the table is full
    int depth;           // the slot's scope depth
};
using ulxLogObserver = std::function<void(const ulxLogRecord&)>;

// Installs an observer that sees every record (under the log lock, on the
// logging thread) and turns logging on while it is installed; answers the
// previous observer. An empty observer removes it.
ulxLogObserver ulxLogSetObserver(ulxLogObserver observer);
