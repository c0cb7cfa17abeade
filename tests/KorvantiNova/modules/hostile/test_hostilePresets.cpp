// Every module type of the stock, alone, given its own preset block with one
// word of its record changed to a hostile value (0, a denormal, +-1e38, NaN,
// +-inf) through the program path, as a program or a module preset file of
// the exact size brings it: the module stays finite and under +24 dBFS on a
// full-scale sine, and on a -18 dBFS sine it is not more than 40 dB quieter
// than its defaults unless loading said why (a warning). Circuit constants
// are also scaled down and negated, which may well be settings of the
// controls: those stay finite. Every word is changed, integers and flags too,
// and those whose default is 0.
#include "KvnModuleStock.h"
#include "MODULE_CORE_INFO.h"
#include "kvnHostileRun.h"
#include "kwxFakeModuleEngine.h"
#include "kwxProgramBlock.h"
#include "kwxProgramModuleIO.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include "PRESET_AMP_TARVEXZEPHRON.h"
#include "PRESET_POWER_01.h"
#include "PRESET_CONVOLVER.h"
#include "PRESET_TARVEXGLOWCREST.h"
#include "compressor_simple.h"
#include "ped_overdrive.h"
#include "reverb_2.h"
#include "utl_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// +24 dBFS: no record may take a full-scale sine further than this.
constexpr double kMaxPeak = 15.848931924611133;
// A record that leaves the module this much below its defaults' level on the
// same sine has silenced it: loading must have said so. The sine is a
// guitar's level; a full-scale one drives the amplifiers into clipping whose
// offset a silenced output stage still lets through.
constexpr double kSilencedDb = 40.0;
constexpr double kPlayingAmplitude = 0.12589254117941673; // -18 dBFS
// Long enough for a supply that starts empty to charge: a shorter run hears
// an amplifier's first milliseconds as silence.
constexpr int kPlayingFrames = 4096;
#ifdef KWX_SANITIZER_BUILD
// The levels are the release build's, bit for bit; under the sanitizers the
// full-scale run alone exercises the same code, and 4096 more frames a record
// took the amplifiers past a quarter of an hour an engine.
constexpr bool kPlayingRun = false;
#else
constexpr bool kPlayingRun = true;
#endif

struct Mutation
{
    const char* label;
    float value;
    bool bounded = true; // false: a setting the controls may give, held to finite output only
};

const Mutation kMutations[] = {
    {"0", 0.0f},
    {"1e-40", 1e-40f},
    {"1e38", 1e38f},
    {"-1e38", -1e38f},
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"inf", std::numeric_limits<float>::infinity()},
    {"-inf", -std::numeric_limits<float>::infinity()},
};

// Controls whose range reaches down to (near) silence: set to 0 there, a quiet
// module is what the player asked for.
struct QuietSetting
{
    const char* type;
    std::size_t recordOffset;
};

const QuietSetting kQuietSettings[] = {
    {"amp_tarvexZephron", offsetof(PRESET_AMP_TARVEXZEPHRON, master)},
};

bool isQuietSetting(const std::string& type, std::size_t recordOffset, float value)
{
    if (std::fpclassify(value) != FP_ZERO && std::fpclassify(value) != FP_SUBNORMAL)
        return false;
    for (const QuietSetting& q : kQuietSettings)
        if (type == q.type && recordOffset == q.recordOffset)
            return true;
    return false;
}

// A word the defaults set to an ordinary number is a circuit constant; it is
// also scaled down and turned round (integers and flags read as denormals).
bool isConstant(float v)
{
    const float a = std::fabs(v);
    return std::isnormal(v) && a > 1e-6f && a < 1e7f;
}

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

// Counts the warnings (and worse) logged while it lives.
class WarningCount
{
public:
    WarningCount()
    {
        m_previous = ulxLogSetObserver([this](const ulxLogRecord& r) {
            if (r.type == ULX_LOG_WARNING || r.type == ULX_LOG_ERROR || r.type == ULX_LOG_BUG)
                ++m_count;
        });
    }
    ~WarningCount() { ulxLogSetObserver(m_previous); }
    WarningCount(const WarningCount&) = delete;
    WarningCount& operator=(const WarningCount&) = delete;
    int count() const { return m_count; }

private:
    ulxLogObserver m_previous;
    int m_count = 0;
};

// A module of the type given the block through the program path and
// prepared; answers the warnings that took.
template <typename T, int Q>
int applyAndPrepare(kwxcModuleCore<T, Q>& m, const std::string& name, const std::vector<char>& block)
{
    kwxProgramModule record;
    record.name = name;
    record.block = block;
    record.storedBlockSize = static_cast<int>(record.block.size());
    WarningCount told;
    kwxApplyProgramModule(&m, record, kwxProgramBlock::kVersionWritten, 1);
    m.prepare();
    return told.count();
}

template <typename T, int Q>
void survey(const MODULE_CORE_INFO& info, bool quality)
{
    kwxFakeModuleEngine engine(kRate, quality);
    const std::string name = info.strName.ToStdString();
    std::vector<char> defaults;
    double defaultsPeak = 0.0;
    double referencePlayingDb = 0.0;
    {
        auto probe = kvnHostileCreate<T, Q>(info, engine);
        ASSERT_TRUE(probe) << name;
        kwxProgramModule record = kwxCollectProgramModule(probe.get());
        defaults = record.block;
        probe->prepare();
        referencePlayingDb = kvnHostileSineLevelDb<T, Q>(*probe, kPlayingFrames, kBlock, kRate, kPlayingAmplitude);
        defaultsPeak = kvnHostileSinePeak<T, Q>(*probe, kFrames, kBlock, kRate);
        probe->unprepare();
    }
    ASSERT_GE(defaults.size(), static_cast<std::size_t>(kFlagBytes)) << name;
    // What the defaults themselves have said (a missing impulse, say) is no
    // word about a changed value.
    int defaultsWarnings = 0;
    {
        auto m = kvnHostileCreate<T, Q>(info, engine);
        defaultsWarnings = applyAndPrepare<T, Q>(*m, name, defaults);
        m->unprepare();
    }
    const auto started = std::chrono::steady_clock::now();
    int failures = 0;
    for (int at = kFlagBytes; at + 4 <= static_cast<int>(defaults.size()); at += 4) {
        float original;
        std::memcpy(&original, defaults.data() + at, sizeof original);
        std::vector<Mutation> mutations(std::begin(kMutations), std::end(kMutations));
        if (isConstant(original)) {
            mutations.push_back({"x/256", original / 256.0f, false});
            mutations.push_back({"-x", -original, false});
        }
        for (const Mutation& mutation : mutations) {
            std::vector<char> block = defaults;
            std::memcpy(block.data() + at, &mutation.value, sizeof mutation.value);
            auto m = kvnHostileCreate<T, Q>(info, engine);
            const bool told = applyAndPrepare<T, Q>(*m, name, block) > defaultsWarnings;
            // The guitar's level first, from rest, then full scale: one
            // preparation serves both.
            double playingDb = referencePlayingDb;
            double peak = 0.0;
            if (kPlayingRun && mutation.bounded && !told) {
                const kvnHostileMeasure playing =
                    kvnHostileSineRun<T, Q>(*m, kPlayingFrames, kBlock, kRate, kPlayingAmplitude);
                playingDb = playing.levelDb;
                peak = playing.peak;
            }
            peak = std::max(peak, kvnHostileSinePeak<T, Q>(*m, kFrames, kBlock, kRate));
            m->unprepare();
            const bool bad = mutation.bounded ? !(peak < kMaxPeak) : !std::isfinite(peak);
            const bool silenced = std::isfinite(playingDb) && playingDb < referencePlayingDb - kSilencedDb &&
                                  !isQuietSetting(name, static_cast<std::size_t>(at - kFlagBytes), mutation.value);
            if (bad && ++failures <= 40)
                ADD_FAILURE() << name << ": the word at record offset " << at - kFlagBytes << " (" << original
                              << ") set to " << mutation.label << " gives a peak of " << peak;
            if (silenced && ++failures <= 40)
                ADD_FAILURE() << name << ": the word at record offset " << at - kFlagBytes << " (" << original
                              << ") set to " << mutation.label << " plays a -18 dBFS sine at " << playingDb
                              << " dBFS without a warning (the defaults " << referencePlayingDb << " dBFS)";
        }
    }
    EXPECT_EQ(failures, 0) << name;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %zu words x %zu values (constants 2 more) in %.1f s (the defaults' peak %.2f, %.1f dBFS "
                "at -18 dBFS)\n",
                name.c_str(), (defaults.size() - kFlagBytes) / 4, std::size(kMutations), seconds, defaultsPeak,
                referencePlayingDb);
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

namespace {

// The reported presets: the factory defaults with one float changed. Each must
// load as the template's value (or be refused) and keep a -18 dBFS tone near
// the level the defaults give.
struct NamedFixture
{
    const char* type;
    const char* field;
    std::size_t recordOffset;
    std::vector<float> values;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// What a corner frequency of the transformer was seen to silence with.
const std::vector<float> kCornerValues = {0.0f, 1e-42f, kNaN, kInf, -kInf, -1e38f, 1e38f};

const NamedFixture kNamedFixtures[] = {
    {"amp_tarvexZephron", "diodeGate.loadGainDb",
     offsetof(PRESET_AMP_TARVEXZEPHRON, diodeGate) + offsetof(DIODEGATE_SET, loadGainDb), {800.0f}},
    {"power_tarvexGlowcrest", "tubeOutputStage.plateLoad",
     offsetof(PRESET_TARVEXGLOWCREST, tubeOutputStage) + offsetof(TUBE_SET, plateLoad), {1.8e-38f}},
    {"power_01", "rectifierSet.chargeSpeed",
     offsetof(PRESET_POWER_01, rectifierSet) + offsetof(RECTIFIER_SET, chargeSpeed), {6.8e34f}},
    {"pre_tarvexGlowcrest", "signalIO.inputLevel",
     offsetof(PRESET_TARVEXGLOWCREST, signalIO) + offsetof(SIGNALIO_SET, inputLevel), {6.8e36f}},
    // The output transformer's corners, in every amplifier that has one.
    {"amp_tarvexGlowcrest", "transformer.secondaryLowPass",
     offsetof(PRESET_TARVEXGLOWCREST, transformer) + offsetof(TRANSFORMER_SET, secondaryLowPass), kCornerValues},
    {"amp_tarvexGlowcrest", "transformer.primaryHighPass",
     offsetof(PRESET_TARVEXGLOWCREST, transformer) + offsetof(TRANSFORMER_SET, primaryHighPass), kCornerValues},
    {"power_tarvexGlowcrest", "transformer.secondaryLowPass",
     offsetof(PRESET_TARVEXGLOWCREST, transformer) + offsetof(TRANSFORMER_SET, secondaryLowPass), kCornerValues},
    {"amp_tarvexZephron", "transformer.secondaryLowPass",
     offsetof(PRESET_AMP_TARVEXZEPHRON, transformer) + offsetof(TRANSFORMER_SET, secondaryLowPass), kCornerValues},
    {"amp_tarvexZephron", "transformer.primaryHighPass",
     offsetof(PRESET_AMP_TARVEXZEPHRON, transformer) + offsetof(TRANSFORMER_SET, primaryHighPass), kCornerValues},
    {"power_01", "transformerSet.secondaryLowPass",
     offsetof(PRESET_POWER_01, transformerSet) + offsetof(TRANSFORMER_SET, secondaryLowPass), kCornerValues},
    {"power_01", "transformerSet.primaryHighPass",
     offsetof(PRESET_POWER_01, transformerSet) + offsetof(TRANSFORMER_SET, primaryHighPass), kCornerValues},
    // Output levels far below their controls' bottom.
    {"amp_tarvexGlowcrest", "outputAdjust", offsetof(PRESET_TARVEXGLOWCREST, outputAdjust), {-1e38f}},
    {"power_tarvexGlowcrest", "outputAdjust", offsetof(PRESET_TARVEXGLOWCREST, outputAdjust), {-1e38f}},
    {"amp_tarvexZephron", "outputAdjust", offsetof(PRESET_AMP_TARVEXZEPHRON, outputAdjust), {-1e38f}},
    {"amp_tarvexZephron", "master", offsetof(PRESET_AMP_TARVEXZEPHRON, master), {-1e38f}},
    {"power_01", "outputAdjust", offsetof(PRESET_POWER_01, outputAdjust), {-1e38f}},
    {"ped_overdrive", "volume", offsetof(PRESET_PED_OVERDRIVE, volume), {-1e38f}},
    {"compressor_simple", "outputLevelDb", offsetof(PRESET_COMPRESSOR_SIMPLE, outputLevelDb), {-1e38f}},
    {"utl_levels", "levelDb", offsetof(PRESET_UTL_LEVELS, levelDb), {-1e38f}},
    // Amounts far beyond their controls' top.
    {"convolver", "speaker.amountA", offsetof(PRESET_CONVOLVER, speaker) + offsetof(SPEAKER_DIST_SET, amountA),
     {1e38f}},
    {"convolver", "speaker.amountB", offsetof(PRESET_CONVOLVER, speaker) + offsetof(SPEAKER_DIST_SET, amountB),
     {1e38f}},
    {"reverb_2", "wet", offsetof(PRESET_REVERB_2, wet), {1e38f}},
};

constexpr double kToneAmplitude = 0.12589254117941673; // -18 dBFS
constexpr int kToneFrames = 16384;
constexpr double kLevelTolerance = 12.0; // dB either side of the defaults' level

template <typename T, int Q>
void playNamedFixture(const NamedFixture& fixture, bool quality)
{
    const MODULE_CORE_INFO* info = typeNamed(fixture.type);
    ASSERT_NE(info, nullptr) << fixture.type;
    kwxFakeModuleEngine engine(kRate, quality);
    auto reference = kvnHostileCreate<T, Q>(*info, engine);
    ASSERT_TRUE(reference);
    const int size = reference->getPresetSize(10);
    std::unique_ptr<char[]> defaults(reference->getPreset(10));
    ASSERT_TRUE(defaults);
    ASSERT_LE(fixture.recordOffset + kFlagBytes + 4, static_cast<std::size_t>(size));
    reference->prepare();
    const double expected = kvnHostileSineLevelDb<T, Q>(*reference, kToneFrames, kBlock, kRate, kToneAmplitude);
    reference->unprepare();
    ASSERT_TRUE(std::isfinite(expected)) << fixture.type << ": the defaults themselves";

    for (const float value : fixture.values) {
        std::vector<char> block(defaults.get(), defaults.get() + size);
        std::memcpy(block.data() + kFlagBytes + fixture.recordOffset, &value, sizeof value);
        auto m = kvnHostileCreate<T, Q>(*info, engine);
        const bool used = m->setPreset(block.data(), size, 10);
        m->prepare();
        const double level = kvnHostileSineLevelDb<T, Q>(*m, kToneFrames, kBlock, kRate, kToneAmplitude);
        m->unprepare();
        EXPECT_TRUE(std::isfinite(level)) << fixture.type << " " << fixture.field << " = " << value
                                          << ": the output is not finite";
        EXPECT_NEAR(level, expected, kLevelTolerance)
            << fixture.type << " " << fixture.field << " = " << value << " (preset " << (used ? "used" : "refused")
            << "): the defaults give " << expected << " dBFS";
    }
}

} // namespace

TEST(HostilePresetFixtures, OneChangedFloatKeepsTheToneNearTheDefaultsRealTime)
{
    for (const NamedFixture& fixture : kNamedFixtures)
        playNamedFixture<float, 0>(fixture, false);
}

TEST(HostilePresetFixtures, OneChangedFloatKeepsTheToneNearTheDefaultsQuality)
{
    for (const NamedFixture& fixture : kNamedFixtures)
        playNamedFixture<double, 1>(fixture, true);
}

namespace {

// Prepares every stock module on its factory defaults and answers the log
// lines of records repaired on the way (a range that cuts a default off).
template <typename T, int Q>
std::vector<std::string> repairsOfTheDefaults(bool quality)
{
    std::vector<std::string> seen;
    ulxLogObserver previous = ulxLogSetObserver([&seen](const ulxLogRecord& r) {
        const std::string message = r.message != nullptr ? r.message : "";
        if (message.find("out of range") != std::string::npos || message.find("is unknown") != std::string::npos)
            seen.push_back(message);
    });
    kwxFakeModuleEngine engine(kRate, quality);
    for (const std::string& name : stockNames()) {
        const MODULE_CORE_INFO* info = typeNamed(name);
        if (info == nullptr || (Q == 0 ? info->pfnCreateFloat == nullptr : info->pfnCreateDouble == nullptr))
            continue;
        const std::size_t before = seen.size();
        auto m = kvnHostileCreate<T, Q>(*info, engine);
        m->prepare();
        m->unprepare();
        for (std::size_t k = before; k < seen.size(); ++k)
            seen[k] = name + ": " + seen[k];
    }
    ulxLogSetObserver(previous);
    return seen;
}

} // namespace

TEST(HostilePresetRanges, NoFactoryDefaultLiesOutsideItsRange)
{
    for (const std::string& line : repairsOfTheDefaults<float, 0>(false))
        ADD_FAILURE() << "real-time engine: " << line;
    for (const std::string& line : repairsOfTheDefaults<double, 1>(true))
        ADD_FAILURE() << "quality engine: " << line;
}
