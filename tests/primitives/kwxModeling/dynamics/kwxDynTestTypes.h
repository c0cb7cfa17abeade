#pragma once
// Both engine instances for typed tests.
#include <gtest/gtest.h>

template <typename TT, int QQ>
struct EngineTag
{
    using T = TT;
    static constexpr int Q = QQ;
};
using BothEngines = ::testing::Types<EngineTag<float, 0>, EngineTag<double, 1>>;
