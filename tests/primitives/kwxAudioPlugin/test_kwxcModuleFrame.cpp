// The processing frame: fades, outside buffers, the 2:1 decimator and the
// aligned storage the frame is built on.
#include "kwxAllocCounter.h"
#include "kwxFakeModuleEngine.h"
#include "kwxSafeStorage.h"
#include "kwxTestModule.h"
#include "kwxcHalfBandFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Runs the two steps in the order the tests rely on: postCtor, then prepare. Engine settings such
// as maxBlock are set before this call, and both fades come back armed, with a zero carry for the
// decimator.
template <typename T, int Q>
std::unique_ptr<kwxTestModule<T, Q>> preparedModule(kwxFakeModuleEngine& engine)
{
    auto m = std::make_unique<kwxTestModule<T, Q>>(&engine);
    m->postCtor();
    m->prepare();
    return m;
}

// Counts the frames a fresh fade scales, feeding ones through blocks of 64.
template <typename T, int Q>
int fadeLength(kwxFakeModuleEngine& engine, int channelCount, bool input, std::vector<T>* firstBlock = nullptr)
{
    auto m = preparedModule<T, Q>(engine);
    kwxSafeStorage<T> ch[2];
    ch[0].reset(64);
    ch[1].reset(64);
    int scaled = 0;
    // The cap of 1562 blocks makes a fade that never ends fail the check after the loop instead of
    // hanging. A fade of 4410 frames needs 69 blocks: 68 cover 4352 and the last one covers the
    // remaining 58.
    for (int block = 0; block < 100000 / 64; ++block) {
        for (int i = 0; i < 64; ++i)
            ch[0].data[i] = ch[1].data[i] = T(1);
        m->fadeInStreamIfNeeded(ch, 64, channelCount, input);
        if (block == 0 && firstBlock != nullptr)
            firstBlock->assign(ch[0].data, ch[0].data + 64);
        for (int i = 0; i < 64; ++i) {
            // A frame multiplied by exactly 1 looks untouched and is not counted, so a ramp whose
            // last step lands on 1 counts one frame short.
            if (ch[0].data[i] != T(1))
                ++scaled;
            if (channelCount == 2)
                EXPECT_EQ(ch[0].data[i], ch[1].data[i]) << "both channels get the same gain";
            else
                EXPECT_EQ(ch[1].data[i], T(1)) << "mono leaves the second buffer alone";
        }
        if (!(input ? m->inputFading() : m->outputFading()))
            break;
    }
    EXPECT_FALSE(input ? m->inputFading() : m->outputFading());
    return scaled;
}

} // namespace

// Input and output fades are each measured once in mono and once in stereo. 44100 Hz gives 4410
// frames; the double-precision module on the other engine gives 17639, one short of 4 * 4410 =
// 17640.
TEST(ModuleFrame, FadeLastsATenthOfASecond)
{
    kwxFakeModuleEngine rt(44100.0f, false);
    kwxFakeModuleEngine quality(44100.0f, true);
    EXPECT_EQ((fadeLength<float, 0>(rt, 2, true)), 4410);
    EXPECT_EQ((fadeLength<float, 0>(rt, 1, false)), 4410);
    EXPECT_EQ((fadeLength<double, 1>(quality, 2, false)), 17639);
    EXPECT_EQ((fadeLength<double, 1>(quality, 1, true)), 17639);

    // The ramp is linear and its first frame is scaled by one step, not by 0.
    std::vector<float> first;
    // Only the first block is kept: frame 0 should hold 1/4410, about 0.000227, and frame 63
    // should hold 64/4410, about 0.0145.
    fadeLength<float, 0>(rt, 1, true, &first);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(first[i], (i + 1) / 4410.0, 1e-6) << i;
}

// Three channels is a count the fade does not scale, but its position must still advance. One call
// of 5000 frames is longer than the 4410-frame ramp, so the fade has to be over when it returns.
TEST(ModuleFrame, FadeWithThreeChannelsChangesNothingButEnds)
{
    kwxFakeModuleEngine rt(44100.0f, false);
    auto m = preparedModule<float, 0>(rt);
    kwxSafeStorage<float> ch[2];
    ch[0].reset(5000);
    ch[1].reset(5000);
    for (int i = 0; i < 5000; ++i)
        ch[0].data[i] = ch[1].data[i] = 0.5f;
    m->fadeInStreamIfNeeded(ch, 5000, 3, true);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(ch[0].data[i], 0.5f);
    EXPECT_FALSE(m->inputFading());
    EXPECT_TRUE(m->outputFading()) << "the two fades are independent";
}

// 4801 is one frame more than a tenth of a second at 48000 Hz, so a single call finishes each
// fade. Neither toggling parameter 114 nor a preset reset may start them again.
TEST(ModuleFrame, OnlyPrepareRearmsTheFades)
{
    kwxFakeModuleEngine rt(48000.0f, false);
    auto m = preparedModule<float, 0>(rt);
    kwxSafeStorage<float> ch[2];
    ch[0].reset(4801);
    ch[1].reset(4801);
    m->fadeInStreamIfNeeded(ch, 4801, 2, true);
    m->fadeInStreamIfNeeded(ch, 4801, 2, false);
    EXPECT_FALSE(m->inputFading());
    m->paramToCore(114, false);
    m->paramToCore(114, true);
    m->resetPreset();
    EXPECT_FALSE(m->inputFading());
    EXPECT_FALSE(m->outputFading());
    m->prepare(); // already prepared: nothing changes
    EXPECT_FALSE(m->inputFading());
    m->unprepare();
    m->prepare();
    EXPECT_TRUE(m->inputFading());
    EXPECT_TRUE(m->outputFading());
}

// Covers both conversions: double buffers into the float module, then float buffers into the
// double module. Results are written back into the caller's arrays.
TEST(ModuleFrame, OutsideBuffersConvertAndClampChannels)
{
    kwxFakeModuleEngine rt;
    rt.maxBlock = 1024; // one piece: the slicing has its own test
    auto m = preparedModule<float, 0>(rt);
    std::vector<double> left(700), right(700), third(700, 9.0);
    for (int i = 0; i < 700; ++i) {
        left[i] = 0.1 * i;
        right[i] = -0.1 * i;
    }
    double* chans[3] = {left.data(), right.data(), third.data()};
    m->processSamples64bit(chans, 700, 3);
    EXPECT_EQ(m->lastChannels, 2) << "clamped to the two buffers";
    EXPECT_EQ(m->lastFrames, 700);
    for (int i = 0; i < 700; ++i) {
        // Through float and back: the module doubles and adds the channel index.
        ASSERT_EQ(left[i], static_cast<double>(static_cast<float>(0.1 * i) * 2.0f));
        ASSERT_EQ(right[i], static_cast<double>(static_cast<float>(-0.1 * i) * 2.0f + 1.0f));
        ASSERT_EQ(third[i], 9.0);
    }

    auto q = preparedModule<double, 1>(rt);
    std::vector<float> mono(100, 0.25f);
    float* one[1] = {mono.data()};
    q->processSamples32bit(one, 100, 1);
    EXPECT_EQ(q->lastChannels, 1);
    EXPECT_EQ(mono[99], 0.5f);
    q->processSamples32bit(one, 0, 1);
    q->processSamples32bit(nullptr, 100, 1);
    EXPECT_EQ(q->processCalls, 1) << "empty calls do nothing";
}

namespace {

// Records the length of every piece the module is handed.
template <typename T, int Q>
class kwxPieceModule : public kwxTestModule<T, Q>
{
public:
    using kwxTestModule<T, Q>::kwxTestModule;
    // The length is noted before the call goes on to the base class, whose doubling and channel
    // offset still happen, so one run checks both the slicing and the samples.
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override
    {
        pieces.push_back(frames);
        kwxTestModule<T, Q>::processSamples(channels, frames, channelCount);
    }
    std::vector<int> pieces;
};

} // namespace

// For a limit M and N frames, N / M full pieces are expected and then the remainder, if there is
// one: 700 with 512 gives 512 and 188, while 1024 with 1024 gives one piece and no empty one at
// the end.
TEST(ModuleFrame, OutsideBlocksOfAnyLengthArriveInPiecesOfAtMostTheLargestBlock)
{
    struct Case
    {
        int maxBlock;
        int frames;
        std::vector<int> pieces;
    };
    const Case cases[] = {
        {1024, 8192, {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024}},
        {512, 1024, {512, 512}},
        {512, 700, {512, 188}},
        {4096, 441000, {}}, // filled below: 107 full pieces and 2728
        {1024, 1024, {1024}},
        {1024, 300, {300}},
        {0, 5000, {5000}}, // no figure from the engine: one piece
    };
    for (const Case& c : cases) {
        kwxFakeModuleEngine rt;
        rt.maxBlock = c.maxBlock;
        auto m = std::make_unique<kwxPieceModule<float, 0>>(&rt);
        m->postCtor();
        m->prepare();
        std::vector<int> expected = c.pieces;
        if (c.frames == 441000) {
            expected.assign(107, 4096);
            expected.push_back(441000 - 107 * 4096);
        }
        std::vector<float> left(static_cast<std::size_t>(c.frames)), right(static_cast<std::size_t>(c.frames));
        // The ramp repeats every 1000 frames, which matches none of the block limits, so a piece
        // shifted by one limit shows up. A piece handled twice would show as x * 4 on the left.
        for (int i = 0; i < c.frames; ++i) {
            left[i] = static_cast<float>(i % 1000) * 0.001f;
            right[i] = -left[i];
        }
        float* chans[2] = {left.data(), right.data()};
        m->processSamples32bit(chans, c.frames, 2);
        EXPECT_EQ(m->pieces, expected) << c.maxBlock << " / " << c.frames;
        // Every frame went through once, in place: the module doubles and adds the channel index.
        for (int i = 0; i < c.frames; ++i) {
            const float x = static_cast<float>(i % 1000) * 0.001f;
            ASSERT_EQ(left[i], x * 2.0f) << i;
            ASSERT_EQ(right[i], -x * 2.0f + 1.0f) << i;
        }
        EXPECT_LE(m->storage(0).size, c.maxBlock > 0 ? std::max(c.maxBlock, 1) : c.frames)
            << "the buffers never grow past the largest block";
    }
}

TEST(ModuleFrame, ProcessingAfterPrepareDoesNotAllocate)
{
    kwxFakeModuleEngine rt;
    rt.maxBlock = 1024;
    auto m = preparedModule<float, 0>(rt);
    std::vector<float> a(8192, 0.5f), b(8192, 0.5f);
    float* chans[2] = {a.data(), b.data()};
    kwxSafeStorage<float> st[2];
    st[0].reset(1024);
    st[1].reset(1024);
    // Created after the vectors and the storage, so their own allocations are not counted; setup
    // that allocates must stay above this line.
    kwxtest::AllocationCounter counter;
    m->processSamples32bit(chans, 8192, 2); // longer than the largest block: in pieces
    for (int frames : {1, 64, 1024, 333}) {
        m->processSamples32bit(chans, frames, 2);
        m->fadeInStreamIfNeeded(st, frames, 2, true);
        m->fadeInStreamIfNeeded(st, frames, 2, false);
        m->sampleDown2(st[0].data, frames, 0);
        m->paramToCore(7, 0.5f);
        m->paramToCore(114, true);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// ---- sampleDown2 ------------------------------------------------------------------

namespace {

// The half-band of order 4 (not steep), written out as difference equations
// over a whole signal: h[k] = 0.5 (A(x)[k] + B(x)[k-1]).
template <typename T>
std::vector<T> referenceHalfBand(const std::vector<T>& x)
{
    const double* ca = nullptr;
    const double* cb = nullptr;
    int n = 0;
    // The coefficients come from the filter class itself, so this reference checks the recurrence,
    // the branch order and the delay, not the coefficient values. They are doubles, cut to T
    // before use.
    kwxcHalfBandFilter<float, 0>::coefficientSet(4, false, &ca, &cb, &n);
    // One branch: n all-pass sections in series, each reading two samples back. With a = 0.5 and
    // the input 1, 0, 0, 0, 0 a section gives 0.5, 0, 0.75, 0, -0.375. Samples before the start
    // count as 0, as in a freshly prepared module.
    auto cascade = [&](const double* coeff, std::vector<T> v) {
        for (int s = 0; s < n; ++s) {
            const T a = static_cast<T>(coeff[s]);
            std::vector<T> y(v.size());
            for (std::size_t k = 0; k < v.size(); ++k) {
                const T x2 = k >= 2 ? v[k - 2] : T(0);
                const T y2 = k >= 2 ? y[k - 2] : T(0);
                y[k] = (v[k] - y2) * a + x2;
            }
            v = y;
        }
        return v;
    };
    const std::vector<T> A = cascade(ca, x);
    const std::vector<T> B = cascade(cb, x);
    std::vector<T> h(x.size());
    for (std::size_t k = 0; k < x.size(); ++k)
        h[k] = (A[k] + (k >= 1 ? B[k - 1] : T(0))) * T(0.5);
    return h;
}

// Compares the decimator with the reference run over the whole signal at once. Two filtered
// samples make one output, their mean, so output j comes from h[2j] and h[2j + 1], and the pairs
// start at the carried zero, not at the first stream sample.
template <typename T, int Q>
void checkAgainstReference()
{
    kwxFakeModuleEngine engine;
    auto m = preparedModule<T, Q>(engine);
    // A stream cut into uneven blocks, with the zero that prepare carries in front.
    std::vector<T> stream;
    for (int k = 0; k < 301; ++k)
        stream.push_back(static_cast<T>(std::sin(0.05 * k) + 0.3 * std::cos(1.3 * k)));
    std::vector<T> withCarry(1, T(0));
    withCarry.insert(withCarry.end(), stream.begin(), stream.end());
    const std::vector<T> h = referenceHalfBand(withCarry);

    std::vector<T> out;
    std::size_t pos = 0;
    // The lengths add up to 301, and odd ones flip the carry: 4 samples plus the carried one make
    // 2 outputs and leave 1, the next 3 then make 2 and leave none. The lone sample after that
    // gives no output.
    for (int len : {4, 3, 1, 2, 7, 64, 5, 100, 115}) {
        std::vector<T> block(stream.begin() + pos, stream.begin() + pos + len);
        const int produced = m->sampleDown2(block.data(), len, 1);
        out.insert(out.end(), block.begin(), block.begin() + produced);
        pos += len;
    }
    ASSERT_EQ(pos, stream.size());
    ASSERT_EQ(out.size(), withCarry.size() / 2);
    for (std::size_t j = 0; j < out.size(); ++j)
        ASSERT_NEAR(out[j], (h[2 * j] + h[2 * j + 1]) * T(0.5), sizeof(T) == 4 ? 1e-6 : 1e-14) << j;
}

} // namespace

// The count is (length + carry) / 2 rounded down, and the remainder is the next carry. Prepare
// leaves a carry of 1, so lengths 4, 3, 1 and 2 give 2, 2, 0 and 1.
TEST(ModuleFrame, SampleDown2CountsAfterPrepare)
{
    kwxFakeModuleEngine engine;
    auto m = preparedModule<float, 0>(engine);
    float s[4] = {1, 2, 3, 4};
    EXPECT_EQ(m->sampleDown2(s, 4, 0), 2);
    EXPECT_TRUE(m->downPendingOf(0));
    EXPECT_EQ(m->sampleDown2(s, 3, 0), 2);
    EXPECT_FALSE(m->downPendingOf(0));
    EXPECT_EQ(m->sampleDown2(s, 1, 0), 0);
    EXPECT_TRUE(m->downPendingOf(0));
    EXPECT_EQ(m->sampleDown2(s, 2, 0), 1);
    EXPECT_TRUE(m->downPendingOf(0));
    EXPECT_TRUE(m->downPendingOf(1)) << "channels are independent";

    // Prepare resets the carries on both channels.
    m->sampleDown2(s, 3, 1);
    m->unprepare();
    m->prepare();
    EXPECT_TRUE(m->downPendingOf(0));
    EXPECT_TRUE(m->downPendingOf(1));
    EXPECT_FALSE(m->upPendingOf(0));
    EXPECT_EQ(m->sampleDown2(s, 0, 0), 0);
    EXPECT_EQ(m->sampleDown2(s, 4, 2), 0) << "no third channel";
}

TEST(ModuleFrame, SampleDown2MatchesTheHalfBandDifferenceEquations)
{
    checkAgainstReference<float, 0>();
    checkAgainstReference<double, 1>();
}

// At 0 Hz both branches pass the signal with gain 1 and their half sum is 1. For +1, -1, +1 the
// one-sample delay of the second branch turns its sign, and the halves cancel.
TEST(ModuleFrame, SampleDown2PassesDcAndStopsNyquist)
{
    kwxFakeModuleEngine engine;
    auto m = preparedModule<double, 1>(engine);
    std::vector<double> dc(4000, 1.0);
    const int n = m->sampleDown2(dc.data(), 4000, 0);
    EXPECT_NEAR(dc[n - 1], 1.0, 1e-9);
    auto m2 = preparedModule<double, 1>(engine);
    std::vector<double> alt(4000);
    for (int i = 0; i < 4000; ++i)
        alt[i] = (i % 2 == 0) ? 1.0 : -1.0;
    const int n2 = m2->sampleDown2(alt.data(), 4000, 0);
    EXPECT_NEAR(alt[n2 - 1], 0.0, 1e-9);
}

// ---- aligned storage ----------------------------------------------------------------

TEST(SafeStorage, GrowsAlignedAndKeepsContent)
{
    kwxSafeStorage<float> s(10);
    EXPECT_EQ(s.size, 10);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.data) % 32, 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.data[i], 0.0f);
    for (int i = 0; i < 10; ++i)
        s.data[i] = float(i + 1);
    s.enlarge(5);
    EXPECT_EQ(s.size, 10);
    s.enlarge(20);
    EXPECT_EQ(s.size, 20);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.data) % 32, 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.data[i], float(i + 1));
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(s.data[i], 0.0f);
    const float src[4] = {7, 8, 9, 10};
    // Four values placed from index 18 need 22 slots, so copy itself has to grow the storage from
    // 20.
    s.copy(src, 4, 0, 18);
    EXPECT_EQ(s.size, 22);
    EXPECT_EQ(s.data[21], 10.0f);

    kwxSafeStorage<double> m(4);
    for (int i = 0; i < 4; ++i)
        m.data[i] = i + 1;
    // Source and target overlap: a plain forward loop would repeat the first value and give 1, 1,
    // 1, 1.
    m.move(0, 1, 3);
    EXPECT_EQ((std::vector<double>(m.data, m.data + 4)), (std::vector<double>{1, 1, 2, 3}));
}
