#pragma once
// The environment of a product GUI test binary: one application per binary
// and the factory data seeded from the build's data tree.
#include <gtest/gtest.h>

#include "../primitives/kwxAudioPlugin/gui/kwxGuiTestApp.h"
#include "kvnGuiRack.h"
#include "kwxBuildPath.h"

namespace kvngui {

class GuiEnvironment : public ::testing::Environment
{
public:
    explicit GuiEnvironment(const char* binary) : name(binary) {}
    void SetUp() override
    {
        kwxguitest::startApp(name);
        if (kwxguitest::guiUp())
            seedData(KVN_TEST_DATA_DIR);
    }
    void TearDown() override { kwxguitest::stopApp(); }

private:
    const char* name;
};

} // namespace kvngui
