/*
 * Builds an engine through the factory and ties its life to one object. The constructor puts the
 * wanted precision in a process-wide flag, from which the option reader answers "qualitymode"
 * while the plug is created. Channels and rate are set before processing is prepared, and the
 * destructor undoes the steps in reverse. Check valid() before engine(), which dereferences the
 * pointer.
 */
#pragma once
// A product engine made by the engine factory, in the precision asked for,
// with the build's data tree seeding the test's shared directory.
#include "II_miscNativeAccess.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"

#include <cstdlib>
#include <cstring>

namespace kvntest {

inline bool& qualityWanted()
{
    static bool quality = false;
    return quality;
}

inline bool qualityReader(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? qualityWanted() : defaultValue;
}

class FactoryEngine
{
public:
    FactoryEngine(bool quality, float rate, int channels)
    {
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
        qualityWanted() = quality;
        kwxSetEngineOptionReader(&qualityReader);
        createOurNativePlug(&wrapper);
        // The reader is installed for creation alone, so later option lookups don't get this
        // test's choice.
        kwxSetEngineOptionReader(nullptr);
        wrapper.setChannels(channels);
        wrapper.setExternalSampleRate(rate);
        wrapper.prepareProcessing();
    }
    ~FactoryEngine()
    {
        wrapper.unprepareProcessing();
        destroyOurNativePlug(&wrapper);
    }
    FactoryEngine(const FactoryEngine&) = delete;
    FactoryEngine& operator=(const FactoryEngine&) = delete;

    II_miscNativeAccess& engine() { return *wrapper.getCurrentEngine(); }
    bool valid() const { return wrapper.getCurrentEngine() != nullptr; }

    kwxFormatWrapperLive wrapper;
};

} // namespace kvntest
