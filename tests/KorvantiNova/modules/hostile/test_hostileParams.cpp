// Every module type of the stock, alone, with hostile values (NaN, infinite,
// huge, just outside the range) for every parameter it answers: a full-scale
// sine stays finite and below +40 dBFS. A stored value may stay as it came;
// the value a module works with must be limited to its parameter's range.
#include "KvnModuleStock.h"
#include "KvnParamKinds.h"
#include "MODULE_CORE_INFO.h"
#include "kvnHostileRun.h"
#include "kwxFakeModuleEngine.h"
#include "kwxParamKindTable.h"
#include "kwxcModuleCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;
#ifdef KWX_SANITIZER_BUILD
constexpr int kFrames = 4096; // the sanitizers slow processing tenfold
#else
constexpr int kFrames = 16384; // about a third of a second: runaway shows long before
#endif
constexpr float kBound = 100.0f; // +40 dBFS
constexpr int kHighestId = 511;

// Parameters of types kept elsewhere that still answer hostile values with
// runaway levels: printed, not checked, until their owners limit them.
//   output level 248 / 28: working value above +32 dB (the table's top)
//   Zephron master 23: working value outside 0 ... 10
const std::set<std::pair<std::string, int>> kNotChecked = {};

struct Hostile
{
    const char* label;
    float value;
};

std::vector<Hostile> hostileValues(const AUTO_PARAMETER_INFO* info)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Hostile> v = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                              {"+inf", inf},
                              {"-inf", -inf},
                              {"-1e30", -1e30f},
                              {"1e30", 1e30f},
                              {"-1000", -1000.0f}, // the soak's wide values
                              {"5000", 5000.0f}};
    if (info != nullptr) {
        v.push_back({"min-1", info->fMin - 1.0f});
        v.push_back({"max+1", info->fMax + 1.0f});
    }
    return v;
}

struct Stock
{
    Stock()
    {
        kvnLoadModuleStock(types);
        kvnDescribeParameters(kinds);
    }
    std::vector<MODULE_CORE_INFO> types;
    kwxParamKindTable kinds;
};

Stock& stock()
{
    static Stock s;
    return s;
}

struct Finding
{
    std::string type, value;
    int id;
    double peak;
};

// Drives one type with every hostile value of every parameter it answers:
// once stored before prepare, once while running.
template <typename T, int Q>
std::vector<Finding> survey(const MODULE_CORE_INFO& info, bool quality)
{
    std::vector<Finding> findings;
    kwxParamKindTable& kinds = stock().kinds;
    kwxFakeModuleEngine engine(kRate, quality);
    const std::string name = info.strName.ToStdString();
    std::vector<int> answered;
    {
        auto probe = kvnHostileCreate<T, Q>(info, engine);
        if (!probe) {
            ADD_FAILURE() << name << ": no module";
            return findings;
        }
        for (int id = 0; id <= kHighestId; ++id) {
            float current = 0.0f;
            if (probe->paramFromCore(id, current))
                answered.push_back(id);
        }
    }
    EXPECT_FALSE(answered.empty()) << name;
    for (int id : answered) {
        const AUTO_PARAMETER_INFO* kind = kinds.get(id);
        for (const Hostile& h : hostileValues(kind)) {
            for (int when = 0; when < 2; ++when) {
                auto m = kvnHostileCreate<T, Q>(info, engine);
                if (when == 0)
                    m->paramToCore(id, h.value);
                m->prepare();
                if (when == 1)
                    m->paramToCore(id, h.value);
                if (kind != nullptr && kind->iKind == KWX_PARAM_KIND_INT && std::isfinite(h.value) &&
                    std::fabs(h.value) < 2e9f)
                    m->paramToCore(id, static_cast<int>(h.value));
                const double peak = kvnHostileSinePeak<T, Q>(*m, kFrames, kBlock, kRate);
                m->unprepare();
                if (!(peak < kBound))
                    findings.push_back({name, std::string(h.label) + (when == 0 ? " stored" : " live"), id, peak});
            }
        }
    }
    return findings;
}

void report(const std::vector<Finding>& findings)
{
    for (const Finding& f : findings) {
        if (kNotChecked.count({f.type, f.id}) == 0)
            ADD_FAILURE() << f.type << " id " << f.id << " value " << f.value << ": peak " << f.peak;
        else
            std::printf("not checked: %s id %d value %s: peak %g\n", f.type.c_str(), f.id, f.value.c_str(), f.peak);
    }
}

std::vector<std::string> stockNames()
{
    std::vector<std::string> names;
    for (int k = 0; k < kvnStockTableLength(); ++k)
        names.emplace_back(kvnStockTable()[k].identifier);
    return names;
}

const MODULE_CORE_INFO* typeNamed(const std::string& name)
{
    for (const MODULE_CORE_INFO& info : stock().types)
        if (info.strName.ToStdString() == name)
            return info.bAvailable ? &info : nullptr;
    return nullptr;
}

class HostileParameters : public ::testing::TestWithParam<std::string>
{
};

} // namespace

TEST_P(HostileParameters, StaysBelowFortyDbfsRealTime)
{
    const MODULE_CORE_INFO* info = typeNamed(GetParam());
    if (info == nullptr || info->pfnCreateFloat == nullptr)
        GTEST_SKIP() << GetParam() << " is not linked";
    report(survey<float, 0>(*info, false));
}

TEST_P(HostileParameters, StaysBelowFortyDbfsQuality)
{
    const MODULE_CORE_INFO* info = typeNamed(GetParam());
    if (info == nullptr || info->pfnCreateDouble == nullptr)
        GTEST_SKIP() << GetParam() << " is not linked";
    report(survey<double, 1>(*info, true));
}

INSTANTIATE_TEST_SUITE_P(EveryType, HostileParameters, ::testing::ValuesIn(stockNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
