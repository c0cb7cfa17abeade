// Every module type of the stock, alone, given its own preset block with one
// circuit constant changed (0, tiny, a small fraction, negative, huge, NaN,
// infinite) through the program path, as a program or a module preset file
// of the exact size brings it: the module either refuses the block or stays
// finite on a full-scale sine. The constants are the record's float words
// that the factory defaults set to an ordinary number.
#include "KvnModuleStock.h"
#include "MODULE_CORE_INFO.h"
#include "kvnHostileRun.h"
#include "kwxFakeModuleEngine.h"
#include "kwxProgramBlock.h"
#include "kwxProgramModuleIO.h"
#include "kwxcModuleCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;
#ifdef KWX_SANITIZER_BUILD
constexpr int kFrames = 1024; // the sanitizers slow processing tenfold
#else
constexpr int kFrames = 4096;
#endif
constexpr int kFlagBytes = 8; // on/off and mono before the record in a type-10 block

struct Mutation
{
    const char* label;
    float (*of)(float);
};

const Mutation kMutations[] = {
    {"0", [](float) { return 0.0f; }},
    {"1e-30", [](float) { return 1e-30f; }},
    {"x/256", [](float x) { return x / 256.0f; }},
    {"-x", [](float x) { return -x; }},
    {"1e30", [](float) { return 1e30f; }},
    {"NaN", [](float) { return std::numeric_limits<float>::quiet_NaN(); }},
    {"inf", [](float) { return std::numeric_limits<float>::infinity(); }},
};

std::vector<MODULE_CORE_INFO>& stockTypes()
{
    static std::vector<MODULE_CORE_INFO> types = [] {
        std::vector<MODULE_CORE_INFO> t;
        kvnLoadModuleStock(t);
        return t;
    }();
    return types;
}

const MODULE_CORE_INFO* typeNamed(const std::string& name)
{
    for (const MODULE_CORE_INFO& info : stockTypes())
        if (info.strName.ToStdString() == name)
            return info.bAvailable ? &info : nullptr;
    return nullptr;
}

std::vector<std::string> stockNames()
{
    std::vector<std::string> names;
    for (int k = 0; k < kvnStockTableLength(); ++k)
        names.emplace_back(kvnStockTable()[k].identifier);
    return names;
}

// Offsets (in the block) of the record's constants: float words the defaults
// set to an ordinary number. Integers and flags read as denormals and stay out.
std::vector<int> constantOffsets(const std::vector<char>& block)
{
    std::vector<int> offsets;
    for (int at = kFlagBytes; at + 4 <= static_cast<int>(block.size()); at += 4) {
        float v;
        std::memcpy(&v, block.data() + at, sizeof v);
        const float a = std::fabs(v);
        if (std::isnormal(v) && a > 1e-6f && a < 1e7f)
            offsets.push_back(at);
    }
    return offsets;
}

template <typename T, int Q>
void survey(const MODULE_CORE_INFO& info, bool quality)
{
    kwxFakeModuleEngine engine(kRate, quality);
    const std::string name = info.strName.ToStdString();
    std::vector<char> defaults;
    {
        auto probe = kvnHostileCreate<T, Q>(info, engine);
        ASSERT_TRUE(probe) << name;
        kwxProgramModule record = kwxCollectProgramModule(probe.get());
        defaults = record.block;
    }
    ASSERT_GE(defaults.size(), static_cast<std::size_t>(kFlagBytes)) << name;
    int failures = 0;
    for (int at : constantOffsets(defaults)) {
        float original;
        std::memcpy(&original, defaults.data() + at, sizeof original);
        for (const Mutation& mutation : kMutations) {
            kwxProgramModule record;
            record.name = name;
            record.block = defaults;
            const float v = mutation.of(original);
            std::memcpy(record.block.data() + at, &v, sizeof v);
            record.storedBlockSize = static_cast<int>(record.block.size());
            auto m = kvnHostileCreate<T, Q>(info, engine);
            const bool applied = kwxApplyProgramModule(m.get(), record, kwxProgramBlock::kVersionWritten, 1);
            m->prepare();
            const bool finite = std::isfinite(kvnHostileSinePeak<T, Q>(*m, kFrames, kBlock, kRate));
            m->unprepare();
            if (applied && !finite && ++failures <= 40)
                ADD_FAILURE() << name << ": the constant at record offset " << at - kFlagBytes << " (" << original
                              << ") set to " << mutation.label << " makes the output not finite";
        }
    }
    EXPECT_EQ(failures, 0) << name;
}

class HostilePresets : public ::testing::TestWithParam<std::string>
{
};

} // namespace

TEST_P(HostilePresets, AChangedConstantNeverMakesTheOutputNonFiniteRealTime)
{
    const MODULE_CORE_INFO* info = typeNamed(GetParam());
    if (info == nullptr || info->pfnCreateFloat == nullptr)
        GTEST_SKIP() << GetParam() << " is not linked";
    survey<float, 0>(*info, false);
}

TEST_P(HostilePresets, AChangedConstantNeverMakesTheOutputNonFiniteQuality)
{
    const MODULE_CORE_INFO* info = typeNamed(GetParam());
    if (info == nullptr || info->pfnCreateDouble == nullptr)
        GTEST_SKIP() << GetParam() << " is not linked";
    survey<double, 1>(*info, true);
}

INSTANTIATE_TEST_SUITE_P(EveryType, HostilePresets, ::testing::ValuesIn(stockNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
