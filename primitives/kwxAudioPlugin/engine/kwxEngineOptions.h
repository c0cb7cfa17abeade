#pragma once
// The options the engine factory reads before any engine exists, through one
// narrow reader: by default the options file in the resource directory; tests
// and tools may put another in its place.

using kwxBoolOptionReader = bool (*)(const char* key, bool defaultValue);

// Installs the reader (null restores the options-file reader).
void kwxSetEngineOptionReader(kwxBoolOptionReader reader);

// "qualitymode": true selects the double-precision engine at fourfold rate.
bool kwxReadQualityModeOption();

#include <atomic>

// Option "vst_host_old_style", copied by every engine's applyAllOptions. Kept
// for the option's sake; nothing acts on it.
extern std::atomic<bool> g_bOldStyleVSThostMouseProcessing;
