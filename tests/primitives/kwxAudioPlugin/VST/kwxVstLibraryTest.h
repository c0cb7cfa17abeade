#pragma once
// Tests that load the built VST library as a host does: dlopen, then its
// VSTPluginMain for each effect. The build's data tree seeds the shared
// directory, as an installation would. A test's file defines KWX_VST_LIBRARY
// and KVN_TEST_DATA_DIR (kwx_build_path_definitions).
#include "kwxBuildPath.h"
#include "kwxVstTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

using kwxVstEntry = kwxVstEffectRecord* (*)(kwxVstHostCallback);

class kwxVstLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
        handle = dlopen(KWX_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<kwxVstEntry>(dlsym(handle, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        if (handle != nullptr)
            dlclose(handle);
    }

    void* handle = nullptr;
    kwxVstEntry entry = nullptr;
};
