/*
 * Runs the cabinet module `convolver` in single and double precision against a fake engine,
 * checking its preset bytes, impulse loading, parameters and audio output. A typical test creates
 * a shared directory, writes impulses into it, builds the module with `makeCabinet`, edits
 * `preset` directly, then calls `prepare()`, which repairs settings and loads the named impulse.
 * Parameter changes and `processSamples` follow, and `unprepare()` ends the run. The shared
 * directory is a global that each call of `kvnTestSharedDir` replaces, so it has to be set before
 * the module looks for a file. Several tests compare the pointer from `getFir()` to tell a kept
 * impulse from a newly installed one.
 */
#include "kwxOverviewChecks.h"
#include "kwxTweakOverview.h"
#include "KvnRegister_cabinet.h"
#include "MODULE_CORE_INFO.h"
#include "cabinetTestKit.h"
#include "convolver.h"
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "kwxPref.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <wx/file.h>

namespace {

// Holds no state on purpose: each test makes its own engine and module, because many need several
// modules or a different sample rate.
template <typename E>
class CabinetTest : public ::testing::Test
{
};
// Pairs the sample type with the second template argument the module expects: 0 goes with float, 1
// with double. `CabinetRegister` relies on the same pairs for the two create functions.
struct F32
{
    using T = float;
    static constexpr int Q = 0;
};
struct F64
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<F32, F64>;
TYPED_TEST_SUITE(CabinetTest, Engines);

// Builds the module in two steps, allocation and then `postCtor()`, and hands ownership to the
// caller. `prepare()` is left out so that a test can alter the record first. The module is given
// the engine's address, so callers declare the engine before the module, which makes the module go
// first at scope end.
template <typename T, int Q>
std::unique_ptr<convolver<T, Q>> makeCabinet(kwxFakeModuleEngine& engine)
{
    auto m = std::unique_ptr<convolver<T, Q>>(
        static_cast<convolver<T, Q>*>(convolver<T, Q>::allocator(&engine)));
    m->postCtor();
    return m;
}

// Copies the bytes instead of casting the pointer, since a char block promises neither float
// alignment nor legal access through a float pointer. The value is read in the machine's own byte
// order, unlike the characters of the name.
float floatAt(const char* block, int offset)
{
    float f;
    std::memcpy(&f, block + offset, 4);
    return f;
}

std::int32_t wordAt(const char* block, int offset)
{
    std::int32_t w;
    std::memcpy(&w, block + offset, 4);
    return w;
}

// Ignores the success flag of `paramFromCore`. A name that can't be decoded therefore shows up as
// an empty string.
wxString storedName(II_miscCoreAccess& m)
{
    wxString s;
    m.paramFromCore(KVN_CAB_NAME, s);
    return s;
}

// A short cabinet-like impulse, written as a library file.
void writeImpulse(const wxString& path, int rate = 48000)
{
    // The impulse starts at its peak of 1 and decays by a factor of e every 8 samples, so the tail
    // is quiet enough for the module to trim. `RefusedImpulseKeepsThePreviousOne` depends on this
    // exact shape for its expected length.
    std::vector<float> ir(64);
    for (int i = 0; i < 64; ++i)
        ir[i] = static_cast<float>(std::exp(-i / 8.0) * std::cos(i * 0.7));
    // A failed assertion here leaves only this helper, so the calling test carries on and fails
    // later for want of the file.
    ASSERT_TRUE(kvnWriteWave(path, ir, 1, rate, 3));
}

} // namespace

// Pins the saved layout of an untouched module byte for byte. Presets already stored depend on
// these offsets, so a field that moves or changes size must make this fail.
TYPED_TEST(CabinetTest, NewPresetIsTheDefaultRecord)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    EXPECT_STREQ(m->getName(), "convolver");
    EXPECT_EQ(m->getCategory(), 3);
    EXPECT_EQ(m->getCurrentProcessingChannels(), 1);
    EXPECT_TRUE(m->doesAcceptDefaultCabinets());
    ASSERT_EQ(m->OnGetPresetSize(), 1132);
    std::unique_ptr<char[]> p(m->OnGetPreset());
    char expected[1132] = {};
    const char* name = "Default 4x12.ewav";
    // Each character takes four bytes with its value in the last one: the "D" at index 0 lands in
    // byte 3, the "e" at index 1 in byte 7. This works because the name is plain ASCII.
    for (int i = 0; name[i] != 0; ++i)
        expected[4 * i + 3] = name[i]; // UTF-32 big-endian
    const std::int32_t yes = 2006;
    std::memcpy(expected + 1024, &yes, 4);
    // These numbers are copied in native byte order, so the block mixes two orders: big-endian for
    // the name, native for the values.
    const std::pair<int, float> floats[] = {{1044, 1.2f}, {1048, 2.4f}, {1076, 80.0f},
                                            {1080, 4150.0f}, {1084, 7000.0f}, {1088, 80.0f}};
    for (const auto& [offset, value] : floats)
        std::memcpy(expected + offset, &value, 4);
    // Comparing the whole block also demands that every byte not filled in above is zero, reserved
    // words included.
    EXPECT_EQ(std::memcmp(p.get(), expected, 1132), 0);
    EXPECT_EQ(storedName(*m), "Default 4x12.ewav");
    // The size for version 10 is 8 bytes more than the current 1132, and one byte beyond it is
    // already refused.
    EXPECT_EQ(m->getPresetSize(10), 1140);
    EXPECT_TRUE(m->acceptsPresetWithSize(1140, 10));
    EXPECT_FALSE(m->acceptsPresetWithSize(1141, 10));
}

// Fills the record with a recognisable byte, then loads a null preset to see which fields return
// to their defaults and which survive.
TYPED_TEST(CabinetTest, NullPresetKeepsReservedWordsAndLargeBlocksAreCut)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    // 1200 bytes is 68 more than the record holds, so the first load must succeed while ignoring
    // the surplus.
    std::vector<char> block(1200, 0x11);
    EXPECT_TRUE(m->OnSetPreset(block.data(), 1200));
    EXPECT_TRUE(m->OnSetPreset(nullptr, 0));
    std::unique_ptr<char[]> p(m->OnGetPreset());
    EXPECT_EQ(wordAt(p.get(), 1052), 0x11111111);
    EXPECT_EQ(wordAt(p.get(), 1128), 0x11111111);
    EXPECT_EQ(wordAt(p.get(), 1068), 0);
    EXPECT_EQ(floatAt(p.get(), 1044), 1.2f);
    EXPECT_EQ(storedName(*m), "Default 4x12.ewav");
    // The default name has 17 characters, indices 0 to 16, so unit 17 is the first one after it.
    // Left-over 0x11 bytes there would lengthen the name.
    EXPECT_EQ(wordAt(p.get(), 4 * 17), 0); // name zero-filled past its end
}

// `prepare()` replaces a frequency below 10 Hz with that field's own default, and 10 Hz itself is
// kept. NaN counts as too low as well, which a plain "less than 10" test would miss because
// comparisons with NaN are false.
TYPED_TEST(CabinetTest, PrepareRestoresLowFrequencies)
{
    using T = typename TypeParam::T;
    kvnTestSharedDir();
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    m->preset.bassHz = 0.0f;
    m->preset.trebleHz = 9.9f;
    m->preset.spareHz1 = std::numeric_limits<float>::quiet_NaN();
    m->preset.spareHz2 = 10.0f;
    m->prepare();
    EXPECT_EQ(m->preset.bassHz.getRaw(), 80.0f);
    EXPECT_EQ(m->preset.trebleHz.getRaw(), 4150.0f);
    EXPECT_EQ(m->preset.spareHz1.getRaw(), 7000.0f);
    EXPECT_EQ(m->preset.spareHz2.getRaw(), 10.0f);
    m->unprepare();
}

// When the stored file is missing, other microphone spellings are tried. A hit rewrites the name
// in the record, and a miss leaves it as it was.
TYPED_TEST(CabinetTest, MicrophoneNamesAreSubstituted)
{
    using T = typename TypeParam::T;
    const wxString dir = kvnTestSharedDir();
    const wxString lib = dir + "/impulses/";
    writeImpulse(lib + "Sub/dx10 front.wav");
    writeImpulse(lib + "Sub/dx10 and dx10.wav");
    // Would match "dyn10 dyn20" only if two substitutions were applied together, so its presence
    // proves that they are not.
    writeImpulse(lib + "Sub/dx10 dx20.wav");
    writeImpulse(lib + "Sub/dx20 rib30.wav");
    // Competes with "dx20 rib30.wav" for the stored name "dyn20 rib30.wav"; both files exist, so
    // the result shows which substitution is tried first.
    writeImpulse(lib + "Sub/dyn20 rx30.wav");
    struct Case
    {
        const char* stored;
        const char* kept; // the record's name afterwards
        bool loaded;
    };
    const Case cases[] = {
        {"Sub/DYN10 front.wav", "Sub/dx10 front.wav", true},
        {"Sub\\dyn10 front.wav", "Sub\\dx10 front.wav", true},    // separators cleaned in the path only
        {"Sub/dyn10 and dyn10.wav", "Sub/dx10 and dx10.wav", true}, // replace-all
        {"Sub/dyn10 dyn20.wav", "Sub/dyn10 dyn20.wav", false},      // rows never combine
        {"Sub/dx10 front.wav", "Sub/dx10 front.wav", true},         // exists: nothing tried
        {"Sub/dyn20 rib30.wav", "Sub/dx20 rib30.wav", true},        // the earlier row wins
    };
    kwxFakeModuleEngine engine(48000.0f);
    for (const Case& c : cases) {
        auto m = makeCabinet<T, TypeParam::Q>(engine);
        m->prepare();
        // Capture begins after `prepare()`, which leaves messages about the absent default cabinet
        // out of the log.
        kwxLogAndMessageCapture log;
        EXPECT_TRUE(m->paramToCore(KVN_CAB_NAME, wxString(c.stored)));
        EXPECT_EQ(storedName(*m), c.kept) << c.stored;
        // A failed load still installs a FIR object, of length 0. Null is seen only when the
        // module is not prepared.
        ASSERT_NE(m->getFir(), nullptr);
        EXPECT_EQ(m->getFir()->getLength() > 0, c.loaded) << c.stored;
        const std::string path = std::string((lib).utf8_str()) + c.stored;
        // One warning is due whenever the stored name itself has no file, whether or not a
        // substitute turns up. "Sub/dx10 front.wav" exists and gives 0; "Sub/dyn10 dyn20.wav"
        // keeps its name but loads nothing and gives 1.
        const int missing = std::string(c.stored) != c.kept || !c.loaded ? 1 : 0;
        std::string cleaned = path;
        // Messages show the path with forward slashes, while the record keeps its backslashes.
        // Letter case is left alone in both.
        for (char& ch : cleaned)
            if (ch == '\\')
                ch = '/';
        EXPECT_EQ(log.count(ULX_LOG_WARNING, "Speaker IR file does not exist: " + cleaned), missing) << c.stored;
        if (std::string(c.stored) != c.kept) {
            std::string found = std::string(lib.utf8_str()) + c.kept;
            for (char& ch : found)
                if (ch == '\\')
                    ch = '/';
            EXPECT_EQ(log.count(ULX_LOG_WARNING, "Found file: " + found), 1) << c.stored;
        }
        m->unprepare();
    }
}

// Changing the flag takes effect at the next load, not at once, so a caller can set the flag first
// and the name second without an extra load in between.
TYPED_TEST(CabinetTest, RelativeFlagAloneReloadsNothing)
{
    using T = typename TypeParam::T;
    const wxString dir = kvnTestSharedDir();
    writeImpulse(dir + "/impulses/a.wav");
    writeImpulse(dir + "/abs.wav");
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    m->prepare();
    m->paramToCore(KVN_CAB_NAME, wxString("a.wav"));
    const auto* before = m->getFir();
    EXPECT_GT(before->getLength(), 0);
    EXPECT_TRUE(m->paramToCore(KVN_CAB_RELATIVE, false));
    EXPECT_EQ(m->getFir(), before);
    bool rel = true;
    EXPECT_TRUE(m->paramFromCore(KVN_CAB_RELATIVE, rel));
    EXPECT_FALSE(rel);
    // Absolute now: the library name is not found, the full path is.
    m->paramToCore(KVN_CAB_NAME, wxString("a.wav"));
    EXPECT_EQ(m->getFir()->getLength(), 0);
    m->paramToCore(KVN_CAB_NAME, dir + "/abs.wav");
    EXPECT_GT(m->getFir()->getLength(), 0);
    // loadDefaultCabinet sets the flag again and loads from the library.
    m->loadDefaultCabinet("a.wav");
    EXPECT_TRUE(m->preset.relative);
    EXPECT_EQ(storedName(*m), "a.wav");
    EXPECT_GT(m->getFir()->getLength(), 0);
    m->unprepare();
    // The FIR belongs to the prepared state, so pointers taken from `getFir()` must not be used
    // after this call.
    EXPECT_EQ(m->getFir(), nullptr);
}

// A file the convolver refuses (samples that overflow in conversion, a rate
// below 8 kHz) leaves the impulse that was playing, and the output finite.
TYPED_TEST(CabinetTest, RefusedImpulseKeepsThePreviousOne)
{
    using T = typename TypeParam::T;
    const wxString dir = kvnTestSharedDir();
    writeImpulse(dir + "/impulses/good.wav");
    std::vector<float> huge(64), plain(23);
    // The peaks lie close to the float maximum of about 3.4e38. The file's 44100 Hz differs from
    // the engine's 48000 Hz and forces a conversion, where 3.0e38 times 1.39 is about 4.2e38:
    // infinite as a float, ordinary as a double.
    for (int i = 0; i < 64; ++i)
        huge[i] = i % 3 == 1 ? 3.0e38f : -3.0e38f; // overshoots by 39 % between equal neighbours
    for (int i = 0; i < 23; ++i)
        plain[i] = static_cast<float>(std::exp(-i / 4.0));
    ASSERT_TRUE(kvnWriteWave(dir + "/impulses/huge.wav", huge, 1, 44100));
    ASSERT_TRUE(kvnWriteWave(dir + "/impulses/1hz.wav", plain, 1, 1));
    {
        wxFile text(dir + "/impulses/text.wav", wxFile::write);
        ASSERT_TRUE(text.IsOpened());
        text.Write(wxString("A shopping list, not an impulse response.\n"));
    }
    struct Case
    {
        const char* name;
        bool kept; // the previous impulse stays
    };
    const Case cases[] = {
        {"huge.wav", sizeof(T) == sizeof(float)}, // a double converts it finely
        {"1hz.wav", true},
        {"text.wav", true}, // not a RIFF file at all
        {"missing.wav", false}, // no file at all: no impulse, as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kwxFakeModuleEngine engine(48000.0f);
        auto m = makeCabinet<T, TypeParam::Q>(engine);
        m->prepare();
        m->paramToCore(KVN_CAB_NAME, wxString("good.wav"));
        const auto* before = m->getFir();
        // -32 dB is a factor of about 0.025. Sample 27 is still about 0.034 and sample 28 about
        // 0.022, with the later ones smaller still, so samples 0 to 27 remain.
        ASSERT_EQ(before->getLength(), 28); // trimmed at -32 dB
        m->paramToCore(KVN_CAB_NAME, wxString(c.name));
        EXPECT_EQ(m->getFir() == before, c.kept);
        // The record takes the new name even when its file is refused, so name and playing impulse
        // can differ.
        EXPECT_EQ(storedName(*m), c.name);
        kwxSafeStorage<T> ch[2];
        ch[0].reset(256);
        ch[1].reset(256);
        for (int i = 0; i < 256; ++i)
            ch[0].data[i] = ch[1].data[i] = T(std::sin(0.05 * i) * 0.5);
        m->processSamples(ch, 256, 2);
        double energy = 0.0;
        for (int i = 0; i < 256; ++i) {
            ASSERT_TRUE(std::isfinite(double(ch[0].data[i]))) << i;
            energy += double(ch[0].data[i]) * double(ch[0].data[i]);
        }
        // Guards against passing on silence, which would be finite too. It holds for the missing
        // file as well, because the signal still runs through the remaining stages.
        EXPECT_GT(energy, 1.0);
        m->unprepare();
    }
}

// Reading a parameter turns NaN into 0.5 but does not clamp: 3.0 comes back unchanged. An unknown
// id is refused in both directions.
TYPED_TEST(CabinetTest, ParametersAnswerAndSanitise)
{
    using T = typename TypeParam::T;
    kvnTestSharedDir();
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    m->prepare();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int id : {KVN_CAB_BASS, KVN_CAB_TREBLE, KVN_CAB_STRESS_A, KVN_CAB_STRESS_B}) {
        EXPECT_TRUE(m->paramToCore(id, nan));
        float f = 0;
        EXPECT_TRUE(m->paramFromCore(id, f));
        EXPECT_EQ(f, 0.5f) << id;
        EXPECT_TRUE(m->paramToCore(id, 3.0f));
        EXPECT_TRUE(m->paramFromCore(id, f));
        EXPECT_EQ(f, 3.0f) << id;
    }
    EXPECT_FALSE(m->paramToCore(151, 1.0f));
    float f = 0;
    EXPECT_FALSE(m->paramFromCore(151, f));
    // A stored value stays as it came.
    m->paramToCore(KVN_CAB_BASS, nan);
    std::unique_ptr<char[]> p(m->OnGetPreset());
    // The NaN is still in the saved block, so the replacement happens on reading and not on
    // storing.
    EXPECT_TRUE(std::isnan(floatAt(p.get(), 1036)));
    m->unprepare();
}

TYPED_TEST(CabinetTest, DamagedNameIsRefused)
{
    using T = typename TypeParam::T;
    kvnTestSharedDir();
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    // Only the upper two bytes are overwritten. The last byte still holds the "D" of the default
    // name, so the unit reads 0x110044, past the last code point 0x10FFFF.
    m->preset.name[0] = 0x00;
    m->preset.name[1] = 0x11; // U+110000: not a code point
    // Starts non-empty so that the check below proves the refused call clears the string.
    wxString s = "x";
    EXPECT_FALSE(m->paramFromCore(KVN_CAB_NAME, s));
    EXPECT_TRUE(s.empty());
    m->prepare();
    ASSERT_NE(m->getFir(), nullptr);
    EXPECT_EQ(m->getFir()->getLength(), 0);
    m->unprepare();
}

// The up-sampled stream does not depend on how it is cut into blocks.
TYPED_TEST(CabinetTest, HalfRateStreamIsIndependentOfBlockSizes)
{
    using T = typename TypeParam::T;
    kvnTestSharedDir();
    const std::vector<double> x = kvnNoise(126, 5);
    // Each run gets a new module, so no filter history or odd-sample state passes from one split
    // to the next. The two resampling steps are called directly, without the impulse or the other
    // stages.
    auto run = [&](std::vector<int> blocks, std::vector<int>* halfCounts) {
        kwxFakeModuleEngine engine(48000.0f);
        auto m = makeCabinet<T, TypeParam::Q>(engine);
        m->preset.halfRate = true;
        m->prepare();
        std::vector<T> out;
        int at = 0;
        for (int n : blocks) {
            std::vector<T> b(x.begin() + at, x.begin() + at + n);
            // Works in place and returns how many half-rate samples it left in the buffer.
            // `upSample` needs that count together with n to restore the original length.
            const int a = m->sampleDown2(b.data(), n, 0);
            if (halfCounts != nullptr)
                halfCounts->push_back(a);
            m->upSample(b.data(), a, n, 0);
            out.insert(out.end(), b.begin(), b.end());
            at += n;
        }
        m->unprepare();
        return out;
    };
    std::vector<int> halves;
    const std::vector<T> whole = run({126}, nullptr);
    const std::vector<T> odd = run({63, 63}, &halves);
    ASSERT_EQ(halves.size(), 2u);
    // Every second sample is kept by its position in the stream, not in the block. The first 63
    // samples hold even positions 0 to 62, which is 32; the next block starts at odd position 63
    // and holds 64 to 124, which is 31.
    EXPECT_EQ(halves[0], 32);
    EXPECT_EQ(halves[1], 31);
    EXPECT_EQ(odd.size(), 126u);
    EXPECT_EQ(odd, whole);
    // Every split adds up to 126. In the last one the single-sample block sits at odd position 63
    // and holds no even position, the smallest case the carried state must survive.
    for (const std::vector<int>& split : {std::vector<int>{63, 62, 1}, std::vector<int>{1, 2, 3, 64, 56},
                                          std::vector<int>{64, 62}, std::vector<int>{63, 1, 62}})
        EXPECT_EQ(run(split, nullptr), whole);
}

TYPED_TEST(CabinetTest, HalfRateBlocksKeepTheirLength)
{
    using T = typename TypeParam::T;
    const wxString dir = kvnTestSharedDir();
    writeImpulse(dir + "/impulses/Default 4x12.ewav");
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    m->prepare();
    const int fullLength = m->getFir()->getLength();
    // Switched on while streaming: the impulse is reloaded for half the rate.
    EXPECT_TRUE(m->paramToCore(KVN_CAB_HALF_RATE, true));
    EXPECT_TRUE(m->isHalfRate());
    // The impulse now covers the same time at half the rate, so 28 samples become 14.
    EXPECT_EQ(m->getFir()->getLength(), fullLength / 2);
    kwxSafeStorage<T> ch[2];
    ch[0].reset(64);
    ch[1].reset(64);
    for (int block = 0; block < 2; ++block) {
        for (int i = 0; i < 64; ++i)
            ch[0].data[i] = ch[1].data[i] = T(1e6); // a marker past the block
        // An odd length makes the second block begin at an odd stream position. Sample 63 keeps
        // the marker: reading it would push the output far above 10, and writing it would fail the
        // check after the loop.
        for (int i = 0; i < 63; ++i)
            ch[0].data[i] = T(std::sin(0.05 * (i + 63 * block)));
        m->processSamples(ch, 63, 1);
        for (int i = 0; i < 63; ++i)
            EXPECT_TRUE(std::fabs(double(ch[0].data[i])) < 10.0) << i;
        EXPECT_EQ(ch[0].data[63], T(1e6));
    }
    m->unprepare();
}

// Rebuilds the expected chain by hand and compares bit for bit, so it fixes the order speaker,
// bass, treble as well as the filter settings.
TYPED_TEST(CabinetTest, WithoutImpulseOnlySpeakerAndShelvesRun)
{
    using T = typename TypeParam::T;
    kvnTestSharedDir(); // empty library: the default cabinet is missing
    kwxFakeModuleEngine engine(44100.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    m->preset.bassDb = 4.0f;
    m->preset.trebleDb = -3.0f;
    m->prepare();
    ASSERT_EQ(m->getFir()->getLength(), 0);
    // The same stages built by hand.
    SPEAKER_DIST_SET set{};
    // The amounts and the two frequencies below are the defaults of a new record. Only the two
    // gains are changed, since they give the shelves something to do.
    set.amountA = 1.2f;
    set.amountB = 2.4f;
    speaker_dist<T, TypeParam::Q> sp;
    sp.setupA(T(44100), &set);
    sp.setupB(T(44100), &set);
    kwxcGenfilter<T, TypeParam::Q> bass(1, T(44100)), treble(1, T(44100));
    bass.setSamplerate(T(44100));
    bass.setFreq(T(80));
    bass.setType(2);
    bass.setQ(T(0.25));
    bass.setDB(T(4));
    treble.setSamplerate(T(44100));
    treble.setFreq(T(4150));
    treble.setType(3);
    treble.setQ(T(0.25));
    treble.setDB(T(-3));
    kwxSafeStorage<T> ch[2];
    ch[0].reset(256);
    ch[1].reset(256);
    const std::vector<double> x = kvnNoise(256, 3);
    for (int i = 0; i < 256; ++i)
        ch[0].data[i] = ch[1].data[i] = T(x[i] * 0.5);
    m->processSamples(ch, 256, 2);
    for (int i = 0; i < 256; ++i) {
        // Each stage keeps its history per channel index, so one object serves both channels as
        // long as c is passed correctly.
        for (int c = 0; c < 2; ++c) {
            T s = sp.inline_process(T(x[i] * 0.5), c);
            s = bass.inline_process_1st_denorm(s, c);
            s = treble.inline_process_1st_denorm(s, c);
            EXPECT_EQ(ch[c].data[i], s) << i;
        }
    }
    m->unprepare();
}

TYPED_TEST(CabinetTest, ExtremeRecordsGiveFiniteOutputWithoutAllocation)
{
    using T = typename TypeParam::T;
    const wxString dir = kvnTestSharedDir();
    // Written at 44100 Hz so that loading also has to convert the rate, here to the halved rate of
    // the 48000 Hz engine.
    writeImpulse(dir + "/impulses/Default 4x12.ewav", 44100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f, 16.0f, -16.0f};
    for (float v : values) {
        kwxFakeModuleEngine engine(48000.0f);
        auto m = makeCabinet<T, TypeParam::Q>(engine);
        m->preset.bassDb = v;
        m->preset.trebleDb = v;
        m->preset.speaker.amountA = v;
        m->preset.speaker.amountB = v;
        m->preset.bassHz = v;
        m->preset.trebleHz = v;
        m->preset.halfRate = true;
        m->prepare();
        EXPECT_GT(m->getFir()->getLength(), 0);
        kwxSafeStorage<T> ch[2];
        ch[0].reset(512);
        ch[1].reset(512);
        // Created after `prepare()` and the buffers, so the count covers only the streaming loop.
        // `processSamples` runs on the audio path and must not allocate.
        kwxtest::AllocationCounter counter;
        for (int block = 0; block < 8; ++block) {
            // 511 is odd, so the half-rate stage alternates between 256 and 255 samples.
            for (int i = 0; i < 511; ++i)
                ch[0].data[i] = ch[1].data[i] = T(std::sin(0.03 * i) * 0.8);
            m->processSamples(ch, 511, 2);
        }
        EXPECT_EQ(counter.count(), 0u);
        for (int i = 0; i < 511; ++i)
            ASSERT_TRUE(std::isfinite(double(ch[0].data[i])) && std::isfinite(double(ch[1].data[i]))) << v;
        m->unprepare();
    }
}

// Both create functions return objects the caller owns. The name can be asked for before
// `postCtor()` has run.
TEST(CabinetRegister, AppendsOneEntry)
{
    kwxModuleCoreInfoList stock;
    kvnRegister_convolver(stock);
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0].strName, "convolver");
    EXPECT_EQ(stock[0].iCategory, 3);
    EXPECT_TRUE(stock[0].bAvailable);
    kwxFakeModuleEngine engine(44100.0f);
    std::unique_ptr<kwxcModuleCore<float, 0>> f(stock[0].pfnCreateFloat(&engine));
    std::unique_ptr<kwxcModuleCore<double, 1>> d(stock[0].pfnCreateDouble(&engine));
    EXPECT_STREQ(f->getName(), "convolver");
    EXPECT_STREQ(d->getName(), "convolver");
}

TYPED_TEST(CabinetTest, TheOverviewShowsNoComponent)
{
    using T = typename TypeParam::T;
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet<T, TypeParam::Q>(engine);
    int token = 0;
    kwxTweakList overview;
    kwxFillTweakOverview(overview, m.get(), kwxTestDialog(&token));
    kwxExpectOverviewEmpty(overview);
}
