#include "ulxLog.h"

#include <cstdarg>

std::atomic<bool> g_ulxLogEnabled{false};

void ulxLogAllFields(const char*, int, unsigned, const char*, ...)
{
    if (!IsUlxLoggingEnabled())
        return;
}
