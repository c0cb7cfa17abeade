#pragma once
// Checks of an overview filled from a module, shared by the module tests.
#include "kwxFakeCoreAccess.h"

#include <gtest/gtest.h>

// Checks an overview filled from a module against the module's own entries.
inline void kwxExpectOverviewCarries(const kwxTweakList& overview, const kwxTweakList& own)
{
    ASSERT_EQ(overview.entries.size(), 5u + 1u + own.entries.size() + 1u);
    for (std::size_t i = 0; i < own.entries.size(); ++i)
        EXPECT_TRUE(kwxOverviewCarry::same(overview.entries[6 + i], own.entries[i], 1)) << "entry " << i;
    EXPECT_EQ(overview.entries[5].picture, "tweak_input.png");
    EXPECT_EQ(overview.entries.back().picture, "tweak_output.png");
    EXPECT_EQ(overview.entries.back().column, own.tweakColumn + 2);
}

// Checks the overview of a module that adds nothing.
inline void kwxExpectOverviewEmpty(const kwxTweakList& overview)
{
    ASSERT_EQ(overview.entries.size(), 8u);
    EXPECT_EQ(overview.entries[6].label, "No editable components...");
    EXPECT_EQ(overview.entries[6].picture, "tweak_none.png");
}
