/*
 * Gives logging macros that report one shared source name together with the caller's own line
 * number.
 */
#pragma once
// Log lines of the preset subsystem carry the manager's source name.
#include "ulxLog.h"

inline constexpr const char* kwxPresetLogFile = "primitives/kwxAudioPlugin/kwxPresetManager";

// Arguments are evaluated only while logging is enabled, so they must have no side effects.
#define KWX_PRESET_LOG(type, ...)                                              \
    do {                                                                       \
        if (IsUlxLoggingEnabled())                                             \
            ulxLogAllFields(kwxPresetLogFile, __LINE__, (type), __VA_ARGS__);  \
    } while (0)

#define KWX_PRESET_SCOPE(name) quarkScopeLog kwxPresetScope_(kwxPresetLogFile, __LINE__, (name))
