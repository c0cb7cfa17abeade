#pragma once
// One GUI application for the whole test binary: started once before the
// first test when a display exists (not in sanitizer builds, where the
// toolkit's own allocations would count as leaks), with an assert handler
// that fails the running test. Tests derive from BitmapGui and are skipped
// without a display.
#include <gtest/gtest.h>

bool kwxBitmapGuiUp();

class BitmapGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!kwxBitmapGuiUp())
            GTEST_SKIP() << "no display";
    }
};
