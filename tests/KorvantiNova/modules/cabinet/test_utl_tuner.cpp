#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "kwxWaitLimit.h"
#include "utl_tuner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

template <typename E>
class TunerTest : public ::testing::Test
{
};
struct F32
{
    using T = float;
    static constexpr int Q = 0;
    static constexpr bool quality = false;
};
struct F64
{
    using T = double;
    static constexpr int Q = 1;
    static constexpr bool quality = true;
};
using Engines = ::testing::Types<F32, F64>;
TYPED_TEST_SUITE(TunerTest, Engines);

// The tuner measures only while its panel exists; this one pretends to have one.
template <typename T, int Q>
class TunerWithPanel : public utl_tuner<T, Q>
{
public:
    using utl_tuner<T, Q>::utl_tuner;
    void showPanel(bool on) { this->panel = on ? reinterpret_cast<kwxModulePanel*>(&stand_in) : nullptr; }

private:
    char stand_in = 0;
};

template <typename P>
std::unique_ptr<TunerWithPanel<typename P::T, P::Q>> makeTuner(kwxFakeModuleEngine& engine)
{
    auto m = std::make_unique<TunerWithPanel<typename P::T, P::Q>>(&engine);
    m->postCtor();
    return m;
}

// Feeds a sine of hz at the engine rate for the given seconds in blocks of 512.
template <typename T, typename M>
void feedSine(M& m, double hz, double rate, double seconds, int channels = 1)
{
    kwxSafeStorage<T> ch[2];
    ch[0].reset(512);
    ch[1].reset(512);
    const int total = static_cast<int>(seconds * rate);
    for (int at = 0; at < total; at += 512) {
        for (int i = 0; i < 512; ++i)
            ch[0].data[i] = ch[1].data[i] = T(0.5 * std::sin(2 * M_PI * hz * (at + i) / rate));
        m.processSamples(ch, 512, channels);
    }
}

} // namespace

TYPED_TEST(TunerTest, NoteTableAndNames)
{
    kwxFakeModuleEngine engine(44100.0f, TypeParam::quality);
    auto m = makeTuner<TypeParam>(engine);
    m->prepare();
    struct Case
    {
        int index;
        double hz;
        const char* name;
    };
    const Case cases[] = {{0, 27.5, "A 0"}, {3, 32.7031956626, "C 0"}, {48, 440.0, "A 4"},
                          {51, 523.251130601, "C 4"}, {95, 6644.875, "G# 7"}};
    for (const Case& c : cases) {
        EXPECT_NEAR(m->note(c.index).frequency, c.hz, 1e-3) << c.index;
        EXPECT_STREQ(m->note(c.index).name, c.name);
        EXPECT_TRUE(m->paramToCore(KVN_TUNER_SELECT, c.index));
        wxString name;
        EXPECT_TRUE(m->paramFromCore(KVN_TUNER_NAME, name));
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(m->paramFromCore(KVN_TUNER_NAME, name)); // the selection is gone
        EXPECT_EQ(name, "");
    }
    for (int bad : {-1, 96, 1000}) {
        m->paramToCore(KVN_TUNER_SELECT, bad);
        wxString name = "x";
        EXPECT_TRUE(m->paramFromCore(KVN_TUNER_NAME, name));
        EXPECT_EQ(name, "");
    }
    // A new reference rebuilds the table at once.
    EXPECT_TRUE(m->paramToCore(KVN_TUNER_A, 442.0f));
    EXPECT_NEAR(m->note(48).frequency, 442.0, 1e-9);
    m->unprepare();
}

TYPED_TEST(TunerTest, NearestNoteAndCents)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(44100.0f, TypeParam::quality);
    auto m = makeTuner<TypeParam>(engine);
    m->prepare();
    T c = 0;
    EXPECT_EQ(m->nearestNote(T(446), c), 48);
    EXPECT_NEAR(double(c), 23.45, 0.005);
    EXPECT_EQ(m->nearestNote(T(430), c), 48);
    EXPECT_NEAR(double(c), 1200 * std::log2(430.0 / 440.0), 1e-3);
    const double half = (440.0 + m->note(49).frequency) / 2; // halfway in Hz: the lower note
    EXPECT_EQ(m->nearestNote(T(half), c), sizeof(T) == 4 && float(half) > half ? 49 : 48);
    EXPECT_EQ(m->nearestNote(T(20), c), 0);
    EXPECT_EQ(m->nearestNote(T(9000), c), 95); // above the table: the top note
    m->unprepare();
}

TYPED_TEST(TunerTest, ReadsATone)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(44100.0f, TypeParam::quality);
    const double rate = engine.getInternalSampleRate();
    for (const auto& [hz, expectedCents] : {std::pair<double, double>{440.0, 0.0}, {446.0, 23.45}, {110.0, 0.0}}) {
        auto m = makeTuner<TypeParam>(engine);
        m->showPanel(true);
        m->prepare();
        feedSine<T>(*m, hz, rate, 2.0);
        int note = -1;
        float cents = 99, confidence = -1;
        EXPECT_TRUE(m->paramFromCore(KVN_TUNER_NOTE, note));
        EXPECT_TRUE(m->paramFromCore(KVN_TUNER_CENTS, cents));
        EXPECT_TRUE(m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence));
        EXPECT_EQ(note, hz == 110.0 ? 24 : 48) << hz;
        EXPECT_NEAR(cents, expectedCents, 0.05) << hz;
        EXPECT_GT(confidence, 0.5f) << hz;
        EXPECT_NEAR(double(m->bandPassHz), hz, 0.5 * rate / 16384) << hz; // within a bin
        m->unprepare();
        m->showPanel(false);
    }
}

TYPED_TEST(TunerTest, SilenceMuteAndPanel)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(44100.0f, TypeParam::quality);
    auto m = makeTuner<TypeParam>(engine);
    m->preset.mute = true;
    m->prepare();
    bool muted = false;
    EXPECT_TRUE(m->paramFromCore(KVN_TUNER_MUTE, muted));
    EXPECT_TRUE(muted);
    kwxSafeStorage<T> ch[2];
    ch[0].reset(256);
    ch[1].reset(256);
    for (int i = 0; i < 256; ++i)
        ch[0].data[i] = ch[1].data[i] = T(0.25);
    m->processSamples(ch, 256, 2); // no panel: passes, measures nothing
    EXPECT_EQ(ch[0].data[100], T(0.25));
    EXPECT_EQ(ch[1].data[100], T(0.25));
    m->showPanel(true);
    m->processSamples(ch, 256, 2);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(ch[0].data[i] == T(0) && ch[1].data[i] == T(0));
    // Silence from a fresh start: no retuning, no confidence; the FFT block
    // does not allocate.
    EXPECT_TRUE(m->paramToCore(KVN_TUNER_MUTE, false));
    m->unprepare();
    m->prepare();
    kwxtest::AllocationCounter counter;
    for (int block = 0; block < 80; ++block) {
        std::memset(ch[0].data, 0, sizeof(T) * 256);
        m->processSamples(ch, 256, 1);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(m->bandPassHz, T(10));
    float confidence = -1;
    m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence);
    EXPECT_EQ(confidence, 0.0f);
    m->unprepare();
    m->showPanel(false);
}

// In silence the engine adds its anti-denormal table (about 5e-18) from the
// start of every block, so blocks of 1024 repeat at 46.875 Hz at 48 kHz: no
// note may be shown for it (the panel names a note above confidence 1.5).
// A quiet but real tone at -60 dBFS is still read.
TYPED_TEST(TunerTest, SilenceBelowTheLevelFloorShowsNoNote)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(48000.0f, TypeParam::quality);
    const double rate = engine.getInternalSampleRate();
    // A table like the engine's: ((r mod 1024) - 512) * 1e-20, r pseudo-random.
    std::vector<T> noise(1024);
    std::uint32_t r = 0x2545F491u;
    for (T& v : noise) {
        r = r * 1664525u + 1013904223u;
        v = static_cast<T>((static_cast<int>((r >> 8) % 1024) - 512) * 1e-20);
    }
    auto m = makeTuner<TypeParam>(engine);
    m->showPanel(true);
    m->prepare();
    kwxSafeStorage<T> ch[2];
    ch[0].reset(1024);
    ch[1].reset(1024);
    for (int block = 0; block < static_cast<int>(3 * rate / 1024); ++block) {
        std::memcpy(ch[0].data, noise.data(), sizeof(T) * 1024);
        std::memcpy(ch[1].data, noise.data(), sizeof(T) * 1024);
        m->processSamples(ch, 1024, 2);
    }
    float confidence = -1;
    EXPECT_TRUE(m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence));
    EXPECT_EQ(confidence, 0.0f);
    EXPECT_EQ(m->bandPassHz, T(10));
    m->unprepare();

    m->prepare();
    kwxSafeStorage<T> tone[2];
    tone[0].reset(512);
    tone[1].reset(512);
    for (int at = 0; at < static_cast<int>(2 * rate); at += 512) {
        for (int i = 0; i < 512; ++i)
            tone[0].data[i] = tone[1].data[i] = T(0.001 * std::sin(2 * M_PI * 110.0 * (at + i) / rate));
        m->processSamples(tone, 512, 1);
    }
    int note = -1;
    EXPECT_TRUE(m->paramFromCore(KVN_TUNER_NOTE, note));
    EXPECT_TRUE(m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence));
    EXPECT_EQ(note, 24);
    EXPECT_GT(confidence, 1.5f);
    m->unprepare();
    m->showPanel(false);
}

// In silence the engine stops calling its modules (input and output below
// -80 dB), so the analysis block that held the tone's end is the last one the
// tuner sees. Its reading must not stand: once no sample has come for a
// second, the queries give confidence 0 and cents 0 (no note shown, needle
// centred). A quiet analysis block that does arrive reads the same at once.
TYPED_TEST(TunerTest, ReadingOfAToneFadesWhenNoMoreSamplesCome)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(48000.0f, TypeParam::quality);
    const double rate = engine.getInternalSampleRate();
    auto m = makeTuner<TypeParam>(engine);
    m->showPanel(true);
    for (const bool quietBlockFollows : {false, true}) {
        SCOPED_TRACE(quietBlockFollows ? "a quiet block follows" : "nothing follows");
        m->prepare();
        // 110 Hz a little sharp, ending 3000 samples into an analysis block
        // that is then completed with silence: that block still holds the tone.
        const int block = utl_tuner<T, TypeParam::Q>::kBlock;
        const int blocks = static_cast<int>(2.5 * rate / block) + 1;
        const int toneLength = (blocks - 1) * block + 13000;
        kwxSafeStorage<T> ch[1];
        ch[0].reset(1000);
        for (int at = 0; at < blocks * block; at += 1000) {
            const int n = std::min(1000, blocks * block - at);
            for (int i = 0; i < n; ++i)
                ch[0].data[i] = at + i < toneLength ? T(0.5 * std::sin(2 * M_PI * 111.0 * (at + i) / rate)) : T(0);
            m->processSamples(ch, n, 1);
        }
        float confidence = 0, cents = 0;
        int note = -1;
        ASSERT_TRUE(m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence));
        ASSERT_TRUE(m->paramFromCore(KVN_TUNER_CENTS, cents));
        ASSERT_TRUE(m->paramFromCore(KVN_TUNER_NOTE, note));
        EXPECT_EQ(note, 24);
        EXPECT_GT(confidence, 1.5f) << "the last block holds the tone";
        EXPECT_NE(cents, 0.0f);
        if (quietBlockFollows) {
            // The first block still holds the filters' ring-out; the second is quiet.
            std::memset(ch[0].data, 0, sizeof(T) * 1000);
            for (int at = 0; at < 2 * block; at += 1000)
                m->processSamples(ch, 1000, 1);
            ASSERT_TRUE(m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence));
            ASSERT_TRUE(m->paramFromCore(KVN_TUNER_CENTS, cents));
            EXPECT_EQ(confidence, 0.0f);
            EXPECT_EQ(cents, 0.0f);
            m->unprepare();
            continue;
        }
        // The panel's queries go on every 100 ms; nothing more is processed,
        // until the reading has ended (up to the shared limit).
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kwxWaitLimitMs())) {
            m->paramFromCore(KVN_TUNER_NOTE, note);
            m->paramFromCore(KVN_TUNER_CENTS, cents);
            m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence);
            if (confidence == 0.0f && cents == 0.0f)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the panel's query period
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
            << "a reading lasts while blocks may still come";
        EXPECT_EQ(confidence, 0.0f);
        EXPECT_EQ(cents, 0.0f);
        EXPECT_EQ(note, 24) << "the note index keeps its last value";
        // A new tone is read again.
        feedSine<T>(*m, 110.0, rate, 2.0);
        ASSERT_TRUE(m->paramFromCore(KVN_TUNER_CONFIDENCE, confidence));
        EXPECT_GT(confidence, 1.5f);
        m->unprepare();
    }
    m->showPanel(false);
}

TYPED_TEST(TunerTest, PresetRecord)
{
    kwxFakeModuleEngine engine(44100.0f, TypeParam::quality);
    auto m = makeTuner<TypeParam>(engine);
    EXPECT_STREQ(m->getName(), "utl_tuner");
    EXPECT_EQ(m->getCategory(), 6);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
    ASSERT_EQ(m->OnGetPresetSize(), 44);
    std::unique_ptr<char[]> p(m->OnGetPreset());
    char expected[44] = {};
    const double a = 440.0;
    std::memcpy(expected, &a, 8);
    EXPECT_EQ(std::memcmp(p.get(), expected, 44), 0);
    EXPECT_TRUE(m->OnAcceptsPresetWithSize(48));
    EXPECT_FALSE(m->OnAcceptsPresetWithSize(49));
    std::vector<char> block(48, 0x22);
    EXPECT_TRUE(m->OnSetPreset(block.data(), 48));
    EXPECT_TRUE(m->OnSetPreset(nullptr, 0));
    std::unique_ptr<char[]> q(m->OnGetPreset());
    EXPECT_EQ(q[12], 0x22); // reserved words kept
    EXPECT_EQ(q[43], 0x22);
    // A reference that is no frequency: the table uses 440, the record keeps it.
    m->preset.aReference = std::numeric_limits<double>::quiet_NaN();
    m->prepare();
    EXPECT_NEAR(m->note(48).frequency, 440.0, 1e-9);
    float f = 0;
    EXPECT_TRUE(m->paramFromCore(KVN_TUNER_A, f));
    EXPECT_TRUE(std::isnan(f));
    bool b = true;
    EXPECT_TRUE(m->paramFromCore(KVN_TUNER_NOISE, b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(m->paramToCore(KVN_TUNER_NOISE, true));
    EXPECT_FALSE(m->paramToCore(KVN_TUNER_CENTS, 1.0f));
    m->unprepare();
}
