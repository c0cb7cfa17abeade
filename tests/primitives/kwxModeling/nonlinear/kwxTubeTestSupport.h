#pragma once
// Shared helpers of the nonlinear primitives' tests.
#include <gtest/gtest.h>

struct EngineF0
{
    using T = float;
    static constexpr int n = 0;
};
struct EngineD1
{
    using T = double;
    static constexpr int n = 1;
};
using BothEngines = ::testing::Types<EngineF0, EngineD1>;
