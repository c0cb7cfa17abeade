/*
 * Turns log calls into HTML rows and passes them to an observer and the session target. An
 * ordinary call takes csProtectLog, drains the deferred queue, formats into s_message, builds
 * s_row from it and emits both; these buffers are shared, so the lock must span all those steps. A
 * thread inside a ulxLogRealtimeScope copies its record into a lock-free queue instead, and
 * another thread writes it later. Session start and stop install and destroy the kwxPBlog target,
 * whose destructor calls back here to end the session. One atomic flag, recomputed after such
 * changes, lets callers skip all of this.
 */
#include "ulxLog.h"

#include "kwxPBlog.h"

#include <wx/log.h>

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<bool> g_ulxLogEnabled{false};
std::recursive_mutex csProtectLog;

namespace {

// One thread's place in the scope table. Depth 0 means claimed but outside any scope, which is why
// a free slot needs -1.
struct ScopeSlot
{
    unsigned threadId;
    int depth; // -1: free
    unsigned colour;
};

// Everything below is guarded by csProtectLog.
char s_message[ULX_LOG_MESSAGE_BYTES];
// Holds one row at a time: a pointer to it is good until the next row is built.
char s_row[ULX_LOG_ROW_BYTES];
bool WHITE_BACKGROUND = true;
ScopeSlot threadScopeLevel[ULX_LOG_SCOPE_SLOTS];
bool threadScopeLevel_init = false;
ulxLogObserver s_observer;
bool s_observing = false;

kwxPBlog* s_sessionTarget = nullptr;
// The toolkit's level from before the first session, put back by ulxLogForgetTarget.
wxLogLevel s_levelBeforeSession = wxLOG_Max;

constexpr unsigned kNoSlotColour = 0xDEFFDE;

// How a record type looks in its row. smallWhite selects a style class defined in the page head
// that kwxPBlog writes. A type with writesRow false still reaches the observer.
struct TypeInfo
{
    const char* word;
    bool smallWhite;
    unsigned colour;
    bool writesRow;
};

TypeInfo typeInfo(unsigned type)
{
    switch (type) {
    case 1: return {"wxError", true, 0xAA7777, true};
    case 2: return {"wxWarning", true, 0xAA7777, true};
    case 3: return {"wxMessage", true, 0xAA7777, true};
    case 4: return {"wxStatus", true, 0xAA7777, true};
    case 5: return {"wxInfo", true, 0xAA7777, true};
    case 6: return {"wxDebug", true, 0x555555, true};
    case 7: return {"wxTrace", true, 0xAA7777, true};
    case ULX_LOG_NOSOUND: return {"Nosound", false, 0xFFFFFF, false};
    case ULX_LOG_VERBOSE: return {"verbose", false, 0xFFFFFF, true};
    case ULX_LOG_INFO: return {"Info", false, 0xFAFFFA, true};
    case ULX_LOG_STATUS: return {"Status", false, 0xEEEEFF, true};
    case ULX_LOG_WARNING: return {"Warning", false, 0xFFEEEE, true};
    case ULX_LOG_ERROR: return {"Error", false, 0xFFAAAA, true};
    case ULX_LOG_BUG: return {"BUG", true, 0xAA1111, true};
    case ULX_LOG_TEXTDUMP: return {"Text dump", true, 0x0055AA, true};
    case ULX_LOG_IMPLEMENT: return {"IMPLEMENT!", true, 0xAA1111, true};
    default: return {"Eh?", false, 0xFFFFFF, true};
    }
}

// A light colour per slot, the same from run to run. A private generator, so
// that logging never disturbs anyone's use of rand().
unsigned slotColour(int slot)
{
    if (slot == 0)
        return 0xFFFFFFFFu;
    // The slot number is the seed and each channel lands between 150 and 249. Slot 1 draws 48271,
    // 182605794 and 1291394886, which gives 221, 244 and 236, so its colour is 0xDDF4EC.
    std::minstd_rand gen(static_cast<unsigned>(slot));
    const unsigned r = 150 + gen() % 100;
    const unsigned g = 150 + gen() % 100;
    const unsigned b = 150 + gen() % 100;
    return (r << 16) | (g << 8) | b;
}

struct RowResult
{
    const char* row;
    int slot;
    int depth;
};

// Where and when a record was made.
struct Origin
{
    std::time_t when;
    unsigned thread;
    int slot;
    int depth;
};

// Describes a record made right now by the running thread, claiming a scope slot if it has none.
// Callers hold csProtectLog, since the depth is read from the table after the lookup has returned.
Origin callingThread()
{
    const int slot = ulxLogGetThreadScopeLevelIndex();
    return {std::time(nullptr), ulxLogCurrentThreadId(), slot, slot >= 0 ? threadScopeLevel[slot].depth : 0};
}

RowResult buildRow(const char* sourceFile, int line, unsigned type, const Origin& origin)
{
    const int slot = origin.slot;
    const int depth = origin.depth;
    const unsigned slotCol = ulxLogGetScopeColor(slot);
    const TypeInfo info = typeInfo(type);

    // WHITE_BACKGROUND holds the choice for the next record: it starts true, so the first is
    // white, the second 0xEEEEEE and the third white again. A text dump is white whatever the
    // turn, and the record after it is then grey.
    const unsigned shade = (WHITE_BACKGROUND || type == ULX_LOG_TEXTDUMP) ? 0xFFFFFFu : 0xEEEEEEu;
    WHITE_BACKGROUND = shade != 0xFFFFFFu;
    if (!info.writesRow)
        return {nullptr, slot, depth};

    char when[32] = {};
    std::tm tmNow{};
    localtime_r(&origin.when, &tmNow);
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tmNow);

    const char* cls = info.smallWhite ? " class=\"small_white\"" : "";
    // The indent cell is depth * 20 + 1 wide, so depth 0 gives 1 and depth 2 gives 41.
    // THIS_OF_PBLOG is a placeholder that kwxPBlog::appendText replaces with the target's
    // identity. snprintf cuts a row that would overrun the buffer.
    std::snprintf(s_row, sizeof s_row,
                  "<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width = \"100%%\" bordercolor=\"#ffffff\" "
                  "bgcolor = \"#%06x\"><tr>\n<td width=\"160\" %s>%s</td><td width=\"70\" %s>%s</td><td width=\"%d\" "
                  "bgcolor=\"#%6x\">%d</td><td bgcolor=\"#%6x\"><a title=\"%s (Line %d) {%d} Thrd: 0x%08x "
                  "THIS_OF_PBLOG\">%s</a></td>\n</tr></table>\n\n",
                  info.colour, cls, when, cls, info.word, depth * 20 + 1, slotCol, slot, shade,
                  ulxLogGetFilePart(sourceFile), line, depth, origin.thread, s_message);
    return {s_row, slot, depth};
}

// Writes the record whose text is in s_message to the observer and the
// session target. Answers whether the text should go to a foreign
// toolkit target too, which the caller does after the lock.
bool emitLocked(const char* sourceFile, int line, unsigned type, const Origin& origin)
{
    const RowResult r = buildRow(sourceFile, line, type, origin);
    // The observer runs before the tests below, so it also sees records that have no row or that
    // the toolkit's level would filter out.
    if (s_observer) {
        const ulxLogRecord rec{ulxLogGetFilePart(sourceFile), line, type, s_message, r.row, r.slot, r.depth};
        s_observer(rec);
    }
    if (r.row == nullptr || !wxLog::IsEnabled() || type > wxLog::GetLogLevel())
        return false;
    wxLog* target = wxLog::GetActiveTarget();
    if (auto* session = dynamic_cast<kwxPBlog*>(target)) {
        session->appendRow(r.row);
        return false;
    }
    // Another target gets the plain text, and only at the toolkit's own
    // levels (never 0, which the toolkit treats as fatal).
    return target != nullptr && type >= 1 && type <= 7;
}

// Takes the type by reference because a record that cannot be formatted is turned into an error.
// Clearing the first byte beforehand tells a failure that wrote nothing from one that left usable
// text.
void formatMessage(unsigned& type, const char* format, va_list args)
{
    s_message[0] = '\0';
    const int n = std::vsnprintf(s_message, sizeof s_message, format != nullptr ? format : "", args);
    if (n < 0 && s_message[0] == '\0') {
        std::snprintf(s_message, sizeof s_message, "%s",
                      "This is not a log message -- You see this message because 'wxVsnprintf' failed.");
        type = ULX_LOG_ERROR;
    }
}

// Records of the audio threads. Many producers (each instance's audio thread)
// claim slots with a compare-and-swap on the tail; the one consumer holds
// csProtectLog. A slot's sequence says whose turn it is: pos for the producer
// of pos, pos + 1 once written, pos + size once read.
thread_local bool t_realtime = false;

struct DeferredRecord
{
    std::atomic<std::size_t> sequence{0};
    // Stored as a pointer, unlike the text, so the string must outlive the wait in the queue;
    // KWX_LOG passes __FILE__, which does.
    const char* file = nullptr;
    int line = 0;
    unsigned type = 0;
    std::time_t when = 0;
    unsigned thread = 0;
    char text[ULX_LOG_DEFERRED_TEXT] = {};
};

struct DeferredQueue
{
    static constexpr std::size_t kSize = ULX_LOG_DEFERRED_RECORDS;
    static_assert((kSize & (kSize - 1)) == 0, "a power of two, so that positions wrap cleanly");
    DeferredQueue()
    {
        // Each record starts with its own index as sequence, which marks it free for the producer
        // of that position.
        for (std::size_t i = 0; i < kSize; ++i)
            records[i].sequence.store(i, std::memory_order_relaxed);
    }
    DeferredRecord records[kSize];
    std::atomic<std::size_t> tail{0};
    std::atomic<std::size_t> head{0};
    std::atomic<unsigned> dropped{0};
};
DeferredQueue s_deferred;

void deferRecord(const char* sourceFile, int line, unsigned type, const char* format, va_list args)
{
    DeferredQueue& q = s_deferred;
    std::size_t pos = q.tail.load(std::memory_order_relaxed);
    for (;;) {
        DeferredRecord& r = q.records[pos % DeferredQueue::kSize];
        const std::size_t sequence = r.sequence.load(std::memory_order_acquire);
        // With 256 records, position 256 maps to record 0. While that is written but unread its
        // sequence is 1, so lead is -255 and the queue is full; once read, its sequence is 256 and
        // lead is 0. The signed difference keeps this right when positions wrap.
        const auto lead = static_cast<std::ptrdiff_t>(sequence - pos);
        if (lead < 0) { // full: the consumer has not come by
            q.dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (lead > 0) { // another producer took it
            pos = q.tail.load(std::memory_order_relaxed);
            continue;
        }
        // Success gives this producer sole use of the record until the sequence is stored. A
        // failure, which the weak form may also report without a rival, reloads pos with the
        // current tail and the loop tries again.
        if (q.tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
            r.file = sourceFile;
            r.line = line;
            r.type = type;
            r.when = std::time(nullptr);
            r.thread = ulxLogCurrentThreadId();
            r.text[0] = '\0';
            if (std::vsnprintf(r.text, sizeof r.text, format != nullptr ? format : "", args) < 0 &&
                r.text[0] == '\0') {
                std::snprintf(r.text, sizeof r.text, "%s", "This is not a log message -- formatting failed.");
                r.type = ULX_LOG_ERROR;
            }
            // The release store pairs with the acquire load in drainDeferredLocked, so the
            // consumer sees every field written above.
            r.sequence.store(pos + 1, std::memory_order_release);
            return;
        }
    }
}

// Writes (or, with logging off, discards) what the audio threads left. Their
// records are of this log's own types, which a foreign toolkit target never
// shows, so they only go to the observer and the session.
void drainDeferredLocked()
{
    DeferredQueue& q = s_deferred;
    const bool on = IsUlxLoggingEnabled();
    for (;;) {
        const std::size_t pos = q.head.load(std::memory_order_relaxed);
        DeferredRecord& r = q.records[pos % DeferredQueue::kSize];
        // Stops at an empty record, and also at one that is claimed but not yet written, even if
        // later ones are complete; records therefore come out in queue order.
        if (r.sequence.load(std::memory_order_acquire) != pos + 1)
            break;
        // Everything is copied out before the sequence is advanced, because from then on a
        // producer may overwrite the record.
        std::snprintf(s_message, sizeof s_message, "%s", r.text);
        const char* file = r.file;
        const int line = r.line;
        const unsigned type = r.type;
        // Slot -1 and depth 0, since a deferring thread claims no place in the scope table; the
        // row gets kNoSlotColour.
        const Origin origin{r.when, r.thread, -1, 0};
        r.sequence.store(pos + DeferredQueue::kSize, std::memory_order_release);
        q.head.store(pos + 1, std::memory_order_release);
        if (on)
            emitLocked(file, line, type, origin);
    }
    const unsigned dropped = q.dropped.exchange(0, std::memory_order_relaxed);
    if (dropped > 0 && on) {
        std::snprintf(s_message, sizeof s_message, "%u log records of the audio thread were lost: too many at once",
                      dropped);
        emitLocked(__FILE__, __LINE__, ULX_LOG_WARNING, callingThread());
    }
}

// Must follow each change of session, observer or toolkit state. An observer alone keeps the flag
// on, even with the toolkit's logging disabled.
void refreshFlagLocked()
{
    const bool session = s_sessionTarget != nullptr && wxLog::IsEnabled();
    g_ulxLogEnabled.store(session || s_observing, std::memory_order_relaxed);
}

} // namespace

char* ulxLogMessageBuffer() { return s_message; }

bool isPBLogRunning() { return kwxPBlog::isRunning(); }

const char* ulxLogGetFilePart(const char* path)
{
    if (path == nullptr)
        return "";
    if (path[0] == '\0')
        return path;
    const char* part = path;
    // The scan starts at the second character: "src/b.cpp" gives "b.cpp", but "/b.cpp" stays
    // whole. A path ending in a separator gives an empty string.
    for (const char* p = path + 1; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            part = p + 1;
    }
    return part;
}

unsigned ulxLogCurrentThreadId()
{
    // Cached per thread, so the system call is made once in each thread.
    thread_local const unsigned id = static_cast<unsigned>(::syscall(SYS_gettid));
    return id;
}

void ulxInitScopeThreadStruct()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    if (threadScopeLevel_init)
        return;
    // A zeroed table would read as eight slots in use at depth 0, so every slot must be marked
    // free before the first lookup.
    for (ScopeSlot& s : threadScopeLevel)
        s = {0, -1, 0};
    threadScopeLevel_init = true;
}

void ulxLogResetScopeTableForTest()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    threadScopeLevel_init = false;
    ulxInitScopeThreadStruct();
}

// Looks for the thread's existing slot first and then claims the lowest free one at depth 0. The
// end of a thread does not free its slot, so once eight ids are recorded a new one gets -1.
int ulxLogGetThreadScopeLevelIndex()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    ulxInitScopeThreadStruct();
    const unsigned me = ulxLogCurrentThreadId();
    for (int i = 0; i < ULX_LOG_SCOPE_SLOTS; ++i) {
        if (threadScopeLevel[i].depth != -1 && threadScopeLevel[i].threadId == me)
            return i;
    }
    for (int i = 0; i < ULX_LOG_SCOPE_SLOTS; ++i) {
        if (threadScopeLevel[i].depth == -1) {
            threadScopeLevel[i] = {me, 0, slotColour(i)};
            return i;
        }
    }
    return -1;
}

int ulxLogGetScopeLevel(int slot, int delta)
{
    if (slot < 0 || slot >= ULX_LOG_SCOPE_SLOTS)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    ulxInitScopeThreadStruct();
    threadScopeLevel[slot].depth += delta;
    return threadScopeLevel[slot].depth;
}

unsigned ulxLogGetScopeColor(int slot)
{
    if (slot < 0 || slot >= ULX_LOG_SCOPE_SLOTS)
        return kNoSlotColour;
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    ulxInitScopeThreadStruct();
    return threadScopeLevel[slot].colour;
}

// The lock taken here ends on return, but message and row live in shared buffers. A caller
// therefore holds csProtectLog from filling the message until it has used the row, as
// kwxPBlog::DoLog does.
const char* ulxLogAllFieldFormat(const char* sourceFile, int line, unsigned type)
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    return buildRow(sourceFile, line, type, callingThread()).row;
}

void ulxLogAllFields(const char* sourceFile, int line, unsigned type, const char* format, ...)
{
    if (!IsUlxLoggingEnabled())
        return;
    va_list args;
    va_start(args, format);
    // Decided before any lock is touched, so a realtime thread cannot be held up by a thread that
    // is writing the file.
    if (t_realtime) {
        deferRecord(sourceFile, line, type, format, args);
        va_end(args);
        return;
    }
    bool toForeignTarget = false;
    // A private copy, because another thread may overwrite s_message once the lock is released,
    // and the toolkit is called after that.
    std::string forward;
    {
        std::lock_guard<std::recursive_mutex> lock(csProtectLog);
        if (IsUlxLoggingEnabled()) { // not stopped while we waited
            // Has to come before formatMessage, since draining uses s_message too; it also puts
            // waiting records ahead of this one.
            drainDeferredLocked();
            formatMessage(type, format, args);
            toForeignTarget = emitLocked(sourceFile, line, type, callingThread());
            if (toForeignTarget)
                forward = s_message;
        }
    }
    va_end(args);
    if (toForeignTarget)
        wxLog::OnLog(type, wxString::FromUTF8(forward.c_str()), std::time(nullptr));
}

// The former value is kept so that scopes nest: when an inner one ends, the thread is still marked
// realtime by the outer one.
ulxLogRealtimeScope::ulxLogRealtimeScope() : m_previous(t_realtime) { t_realtime = true; }

ulxLogRealtimeScope::~ulxLogRealtimeScope() { t_realtime = m_previous; }

bool ulxLogOnRealtimeThread() { return t_realtime; }

bool ulxLogDeferredPending()
{
    return s_deferred.tail.load(std::memory_order_acquire) != s_deferred.head.load(std::memory_order_acquire) ||
           s_deferred.dropped.load(std::memory_order_relaxed) != 0;
}

void ulxLogFlushDeferred()
{
    // The lock-free check lets a flush with nothing waiting return without touching the lock.
    if (t_realtime || !ulxLogDeferredPending())
        return;
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    drainDeferredLocked();
}

void quarkScopeLog::enter()
{
    // m_entered stays false, so the destructor skips leave() and no depth is taken back that was
    // never added.
    if (t_realtime)
        return;
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    m_slot = ulxLogGetThreadScopeLevelIndex();
    // Raised before the row is written, while leave() lowers it after its row, so both rows show
    // the inner depth: a first scope logs both at depth 1. With slot -1 neither call changes
    // anything.
    ulxLogGetScopeLevel(m_slot, 1);
    m_entered = true;
    if (m_name != nullptr)
        ulxLogAllFields(m_file, m_line, ULX_LOG_VERBOSE, "-> Entering scope \"%s\"", m_name);
    else
        ulxLogAllFields(m_file, m_line, ULX_LOG_VERBOSE, "-> Entering scope");
}

void quarkScopeLog::leave()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    if (m_name != nullptr)
        ulxLogAllFields(m_file, m_line, ULX_LOG_VERBOSE, "<- Leaving scope \"%s\"", m_name);
    else
        ulxLogAllFields(m_file, m_line, ULX_LOG_VERBOSE, "<- Leaving scope");
    // Done even if logging was switched off inside the scope, when the call above writes nothing;
    // otherwise the thread's depth would stay too high.
    ulxLogGetScopeLevel(m_slot, -1);
    m_entered = false;
}

std::size_t kwxFWrite(std::FILE* file, const char* text)
{
    if (file == nullptr || text == nullptr)
        return 0;
    return std::fwrite(text, 1, std::strlen(text), file);
}

const char* logProcessorLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // Tested from the highest level down, so the first match is the best one.
    if (__builtin_cpu_supports("sse3"))
        return "x86_sse3";
    if (__builtin_cpu_supports("sse2"))
        return "x86_sse2";
    if (__builtin_cpu_supports("sse"))
        return "x86_sse"; // Linux always saves the XMM registers
    if (__builtin_cpu_supports("mmx"))
        return __builtin_cpu_supports("cmov") ? "x86_mmx_p6" : "x86_mmx";
    if (__builtin_cpu_supports("cmov"))
        return "x86_p6";
    return "x86_base";
#else
    return "generic";
#endif
}

bool ulxLogStart(const char* title, const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    wxLog::EnableLogging(true);
    // With a session already running the level has been raised by its target, so the value saved
    // earlier is kept.
    if (s_sessionTarget == nullptr)
        s_levelBeforeSession = wxLog::GetLogLevel();
    // The target writes its head only while logging counts as on.
    g_ulxLogEnabled.store(true, std::memory_order_relaxed);
    auto* target = new kwxPBlog(wxString::FromUTF8(title != nullptr ? title : ""),
                                wxString::FromUTF8(path != nullptr ? path : ""));
    if (!target->isStarted()) {
        delete target;
        // Undoes the forced flag by recomputing it: an earlier session or an observer may still
        // keep it on.
        refreshFlagLocked();
        return false;
    }
    // Ours before the old target goes, so that its farewell does not end the session.
    s_sessionTarget = target;
    wxLog* previous = wxLog::SetActiveTarget(target);
    if (previous != nullptr && previous != target)
        delete previous;
    for (const char* mask : {"messages", "focus", "activation", "kwxMacTLW", "kwxMacTlwHook"})
        wxLog::AddTraceMask(mask);
    refreshFlagLocked();
    return true;
}

void ulxLogStop()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    if (s_sessionTarget != nullptr) {
        kwxPBlog* target = s_sessionTarget;
        // Still counted as on, so the closing lines are written.
        g_ulxLogEnabled.store(true, std::memory_order_relaxed);
        drainDeferredLocked();
        // Detached before the delete, so the toolkit is not left with a pointer to a destroyed
        // target.
        if (wxLog::GetActiveTarget() == target)
            wxLog::SetActiveTarget(nullptr);
        delete target; // forgets itself
    }
    refreshFlagLocked();
}

// Called by a session target's destructor, also when the toolkit destroys it
// at exit: a destroyed target is no longer the session.
void ulxLogForgetTarget(const kwxPBlog* target)
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    if (target == nullptr || target != s_sessionTarget)
        return;
    s_sessionTarget = nullptr;
    // Gives the toolkit back its own filter, which the target's constructor had opened to every
    // level.
    wxLog::SetLogLevel(s_levelBeforeSession);
    refreshFlagLocked();
}

// The session target stays installed and its file is not closed here. The flag goes off unless an
// observer is installed.
void ulxLogDisable()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    wxLog::EnableLogging(false);
    refreshFlagLocked();
}

void ulxLogSyncEnabled()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    refreshFlagLocked();
}

ulxLogObserver ulxLogSetObserver(ulxLogObserver observer)
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    ulxLogObserver previous = std::move(s_observer);
    s_observer = std::move(observer);
    // Mirrors whether the observer is callable, so passing an empty one drops its hold on the
    // flag.
    s_observing = static_cast<bool>(s_observer);
    refreshFlagLocked();
    return previous;
}

