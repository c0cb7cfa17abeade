#include "ulxLog.h"

#include "kwxPBlog.h"

#include <wx/log.h>

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<bool> g_ulxLogEnabled{false};
std::recursive_mutex csProtectLog;

namespace {

struct ScopeSlot
{
    unsigned threadId;
    int depth; // -1: free
    unsigned colour;
};

// Everything below is guarded by csProtectLog.
char s_message[ULX_LOG_MESSAGE_BYTES];
char s_row[ULX_LOG_ROW_BYTES];
bool WHITE_BACKGROUND = true;
ScopeSlot threadScopeLevel[ULX_LOG_SCOPE_SLOTS];
bool threadScopeLevel_init = false;
ulxLogObserver s_observer;
bool s_observing = false;
ulxLogForward s_forward = nullptr;

kwxPBlog* s_sessionTarget = nullptr;
wxLogLevel s_levelBeforeSession = wxLOG_Max;

constexpr unsigned kNoSlotColour = 0xDEFFDE;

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

RowResult buildRow(const char* sourceFile, int line, unsigned type)
{
    const int slot = ulxLogGetThreadScopeLevelIndex();
    const int depth = slot >= 0 ? threadScopeLevel[slot].depth : 0;
    const unsigned slotCol = ulxLogGetScopeColor(slot);
    const TypeInfo info = typeInfo(type);

    const unsigned shade = (WHITE_BACKGROUND || type == ULX_LOG_TEXTDUMP) ? 0xFFFFFFu : 0xEEEEEEu;
    WHITE_BACKGROUND = shade != 0xFFFFFFu;
    if (!info.writesRow)
        return {nullptr, slot, depth};

    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    localtime_r(&now, &tmNow);
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tmNow);

    const char* cls = info.smallWhite ? " class=\"small_white\"" : "";
    std::snprintf(s_row, sizeof s_row,
                  "<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width = \"100%%\" bordercolor=\"#ffffff\" "
                  "bgcolor = \"#%06x\"><tr>\n<td width=\"160\" %s>%s</td><td width=\"70\" %s>%s</td><td width=\"%d\" "
                  "bgcolor=\"#%6x\">%d</td><td bgcolor=\"#%6x\"><a title=\"%s (Line %d) {%d} Thrd: 0x%08x "
                  "THIS_OF_PBLOG\">%s</a></td>\n</tr></table>\n\n",
                  info.colour, cls, when, cls, info.word, depth * 20 + 1, slotCol, slot, shade,
                  ulxLogGetFilePart(sourceFile), line, depth, ulxLogCurrentThreadId(), s_message);
    return {s_row, slot, depth};
}

void refreshFlagLocked()
{
    const bool session = s_sessionTarget != nullptr && wxLog::IsEnabled();
    g_ulxLogEnabled.store(session || s_observing || s_forward != nullptr, std::memory_order_relaxed);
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
    for (const char* p = path + 1; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\')
            part = p + 1;
    }
    return part;
}

unsigned ulxLogCurrentThreadId()
{
    thread_local const unsigned id = static_cast<unsigned>(::syscall(SYS_gettid));
    return id;
}

void ulxInitScopeThreadStruct()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    if (threadScopeLevel_init)
        return;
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

const char* ulxLogAllFieldFormat(const char* sourceFile, int line, unsigned type)
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    return buildRow(sourceFile, line, type).row;
}

void ulxLogAllFields(const char* sourceFile, int line, unsigned type, const char* format, ...)
{
    if (!IsUlxLoggingEnabled())
        return;

    std::string forward; // a toolkit-level message for a foreign target, sent after the lock
    {
        std::lock_guard<std::recursive_mutex> lock(csProtectLog);
        if (!IsUlxLoggingEnabled()) // stopped while we waited
            return;
        s_message[0] = '\0';
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(s_message, sizeof s_message, format != nullptr ? format : "", args);
        va_end(args);
        if (n < 0 && s_message[0] == '\0') {
            std::snprintf(s_message, sizeof s_message, "%s",
                          "This is not a log message -- You see this message because 'wxVsnprintf' failed.");
            type = ULX_LOG_ERROR;
        }

        if (s_forward != nullptr) {
            const ulxLogForward to = s_forward;
            to(sourceFile, line, type, s_message);
            return;
        }
        const RowResult r = buildRow(sourceFile, line, type);
        if (s_observer) {
            const ulxLogRecord rec{ulxLogGetFilePart(sourceFile), line, type, s_message, r.row, r.slot, r.depth};
            s_observer(rec);
        }
        if (r.row == nullptr || !wxLog::IsEnabled() || type > wxLog::GetLogLevel())
            return;
        wxLog* target = wxLog::GetActiveTarget();
        if (auto* session = dynamic_cast<kwxPBlog*>(target)) {
            session->appendRow(r.row);
            return;
        }
        // Another target gets the plain text, and only at the toolkit's own
        // levels (never 0, which the toolkit treats as fatal).
        if (target == nullptr || type < 1 || type > 7)
            return;
        forward = s_message;
    }
    wxLog::OnLog(type, wxString::FromUTF8(forward.c_str()), std::time(nullptr));
}

void quarkScopeLog::enter()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    m_slot = ulxLogGetThreadScopeLevelIndex();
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
    if (s_sessionTarget == nullptr)
        s_levelBeforeSession = wxLog::GetLogLevel();
    // The target writes its head only while logging counts as on.
    g_ulxLogEnabled.store(true, std::memory_order_relaxed);
    auto* target = new kwxPBlog(wxString::FromUTF8(title != nullptr ? title : ""),
                                wxString::FromUTF8(path != nullptr ? path : ""));
    if (!target->isStarted()) {
        delete target;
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
    wxLog::SetLogLevel(s_levelBeforeSession);
    refreshFlagLocked();
}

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
    s_observing = static_cast<bool>(s_observer);
    refreshFlagLocked();
    return previous;
}

void ulxLogForwardTo(ulxLogForward forward)
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    s_forward = forward;
    refreshFlagLocked();
}
