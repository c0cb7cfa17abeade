#pragma once
// The session log. Any thread may log; with logging off a call costs one flag
// test (no lock, no formatting, no allocation), so the audio thread may call it.
#include <atomic>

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

// Set while the toolkit's logging is enabled and an active log target exists.
extern std::atomic<bool> g_ulxLogEnabled;

inline bool IsUlxLoggingEnabled() { return g_ulxLogEnabled.load(std::memory_order_relaxed); }

void ulxLogAllFields(const char* sourceFile, int line, unsigned type, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The usual call: the flag is tested inline, arguments are not evaluated when off.
#define KWX_LOG(type, ...)                                                     \
    do {                                                                       \
        if (IsUlxLoggingEnabled())                                             \
            ulxLogAllFields(__FILE__, __LINE__, (type), __VA_ARGS__);          \
    } while (0)
