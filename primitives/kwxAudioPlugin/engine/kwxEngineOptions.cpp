/*
 * Answers the quality-mode question through a replaceable function pointer, which by default
 * opens, reads and closes the options file on each call.
 */
#include "kwxEngineOptions.h"

#include "kwxOptionsFile.h"

#include <atomic>

namespace {
// The options file itself: opened for reading, read, closed.
bool optionsFileReader(const char* key, bool defaultValue)
{
    kwxTextFile* file = openOptionsFile(false);
    const bool value = getPrefBool(file, wxString::FromUTF8(key), defaultValue);
    closeOptionsFile(file);
    return value;
}
std::atomic<kwxBoolOptionReader> g_reader{&optionsFileReader};
} // namespace

void kwxSetEngineOptionReader(kwxBoolOptionReader reader)
{
    // Null is swapped for the default here, so the loaded pointer can be called without a check.
    g_reader.store(reader != nullptr ? reader : &optionsFileReader);
}

bool kwxReadQualityModeOption()
{
    return g_reader.load()("qualitymode", false);
}

std::atomic<bool> g_bOldStyleVSThostMouseProcessing{false};
