// The two-lane steps against the scalar steps they stand for, bit for bit:
// the flush on every lane and a biquad on a stereo pair decaying through the
// flush range.
#include "kwxDynTestTypes.h"
#include "kwxFlushDenormal.h"
#include "kwxcStereoLanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

template <typename E>
class StereoLanesTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(StereoLanesTest, BothEngines);

namespace {

template <typename T>
std::vector<T> edgeValues()
{
    using L = std::numeric_limits<T>;
    std::vector<T> v = {T(0),
                        -T(0),
                        L::denorm_min(),
                        -L::denorm_min(),
                        L::min() - L::denorm_min(), // largest denormal
                        L::min(),
                        -L::min(),
                        std::nextafter(L::min() * T(2), T(0)),
                        L::min() * T(2),
                        -L::min() * T(2),
                        std::nextafter(L::min() * T(2), T(1)),
                        T(1),
                        T(-0.5),
                        L::max(),
                        L::infinity(),
                        -L::infinity(),
                        L::quiet_NaN(),
                        -L::quiet_NaN()};
    // Random bit patterns, half of them with small exponents.
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 4000; ++i) {
        Bits b = static_cast<Bits>(rng());
        if (i % 2 == 0)
            b &= sizeof(T) == 4 ? Bits(0x80FFFFFFu) : Bits(0x803FFFFFFFFFFFFFull);
        v.push_back(std::bit_cast<T>(b));
    }
    return v;
}

} // namespace

TYPED_TEST(StereoLanesTest, FlushOfEveryLaneIsTheScalarFlush)
{
    using T = typename TypeParam::T;
    using L = kwxStereoLanes<T>;
    const std::vector<T> v = edgeValues<T>();
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const typename L::V y = L::flush(L::pair(v[i], v[i + 1]));
        const T a = y[0], b = y[1];
        const T ea = kwxFlushDenormal(v[i]), eb = kwxFlushDenormal(v[i + 1]);
        ASSERT_EQ(std::memcmp(&a, &ea, sizeof a), 0) << i;
        ASSERT_EQ(std::memcmp(&b, &eb, sizeof b), 0) << i + 1;
    }
}

TYPED_TEST(StereoLanesTest, BiquadPairIsTwoScalarChannels)
{
    using T = typename TypeParam::T;
    using L = kwxStereoLanes<T>;
    kwxcGenfilter<T, TypeParam::Q> lanes, scalar;
    for (auto* f : {&lanes, &scalar})
        f->setupLP(T(48000), T(3000), T(0.7));
    typename L::template Biquad<TypeParam::Q> b;
    const int total = 30000;
    int at = 0;
    // Pieces of several lengths, each a take/give round as the callers do.
    for (int len = 1; at < total; len = len * 7 % 97 + 1) {
        const int n = std::min(len, total - at);
        b.take(lanes);
        for (int i = at; i < at + n; ++i) {
            // A burst, then silence: the tails pass through the flush range.
            const T x0 = i < 300 ? T(std::sin(0.05 * i)) : (i < 320 ? std::numeric_limits<T>::denorm_min() : T(0));
            const T x1 = i < 200 ? T(-0.6 * std::cos(0.11 * i)) : (i == 250 ? -std::numeric_limits<T>::min() : T(0));
            const typename L::V y = b.step(L::pair(x0, x1));
            const T e0 = scalar.inline_process_2nd_denorm(x0, 0);
            const T e1 = scalar.inline_process_2nd_denorm(x1, 1);
            const T y0 = y[0], y1 = y[1];
            ASSERT_EQ(std::memcmp(&y0, &e0, sizeof y0), 0) << i;
            ASSERT_EQ(std::memcmp(&y1, &e1, sizeof y1), 0) << i;
        }
        b.give(lanes);
        at += n;
    }
    // The tails were flushed to zero, not left as denormals.
    EXPECT_EQ(lanes.y1[0], T(0));
    EXPECT_EQ(lanes.y1[1], T(0));
}
