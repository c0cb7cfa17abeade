/*
 * Builds a wrapper with a prepared engine for the lifetime of one object and takes it down in
 * reverse order. The environment is set before the engine is created, and channels and rate before
 * processing is prepared. Callers play blocks through wrapper and load programs through engine().
 */
#pragma once
// The product engine as the plug-ins make it (real-time engine, stereo,
// 48 kHz), on a private shared folder seeded from the build's data (the
// factory bank). Needs KVN_BENCH_DATA_DIR.
#include "II_miscNativeAccess.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

struct kwxBenchProductEngine
{
    kwxBenchProductEngine()
    {
        setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 1);
        std::string shared = (std::filesystem::temp_directory_path() / "korvanti-bench-XXXXXX").string();
        // If no folder can be made, folder stays empty and the destructor removes nothing.
        if (mkdtemp(shared.data()) != nullptr) {
            folder = shared;
            setenv("KORVANTI_SHARED_DIR", shared.c_str(), 1);
        }
        // The reader is installed only around the creation, so its qualitymode answer does not
        // affect engines made later.
        kwxSetEngineOptionReader(&realTimeEngine);
        createOurNativePlug(&wrapper);
        kwxSetEngineOptionReader(nullptr);
        wrapper.setChannels(2);
        wrapper.setExternalSampleRate(48000.0f);
        wrapper.prepareProcessing();
    }
    ~kwxBenchProductEngine()
    {
        wrapper.unprepareProcessing();
        destroyOurNativePlug(&wrapper);
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    kwxBenchProductEngine(const kwxBenchProductEngine&) = delete;
    kwxBenchProductEngine& operator=(const kwxBenchProductEngine&) = delete;

    II_miscNativeAccess* engine() { return wrapper.getCurrentEngine(); }

    static bool realTimeEngine(const char* key, bool defaultValue)
    {
        return std::strcmp(key, "qualitymode") == 0 ? false : defaultValue;
    }

    kwxFormatWrapperLive wrapper;
    std::string folder;
};
