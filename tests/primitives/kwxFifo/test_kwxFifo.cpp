/*
 * Exercises a growable FIFO through its public calls: put appends at the fill level, take removes
 * from the front, and getData exposes the storage itself. The expected numbers fix the growth
 * rule: a put that does not fit raises the capacity to the new fill plus 1024, while resetFilled
 * makes it exactly the requested fill. Some tests write through getData beyond the fill level, so
 * that stale storage would show up in later reads.
 */
#include "kwxFifo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Consecutive values make a lost, repeated or shifted element visible: ramp<float>(3, 6) gives 6,
// 7, 8.
template <typename T>
std::vector<T> ramp(int n, int start = 1)
{
    std::vector<T> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<T>(start + i);
    return v;
}

bool aligned32(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 32 == 0; }

} // namespace

template <typename T>
class FifoTyped : public ::testing::Test
{
};
using FifoTypes = ::testing::Types<float, double, unsigned char>;
TYPED_TEST_SUITE(FifoTyped, FifoTypes);

TYPED_TEST(FifoTyped, FirstPutGrowsWithHeadroom)
{
    kwxFifo<TypeParam> f;
    EXPECT_EQ(f.getCapacity(), 0);
    EXPECT_EQ(f.getFilled(), 0);
    const auto src = ramp<TypeParam>(10);
    EXPECT_TRUE(f.put(src.data(), 10));
    EXPECT_EQ(f.getFilled(), 10);
    // 10 elements plus 1024 of headroom.
    EXPECT_EQ(f.getCapacity(), 1034);
    EXPECT_TRUE(aligned32(f.getData()));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.getData()[i], src[static_cast<std::size_t>(i)]);
    for (int i = 10; i < 1034; ++i)
        ASSERT_EQ(f.getData()[i], TypeParam(0)) << i;
}

TEST(Fifo, NullSourceAppendsZeros)
{
    kwxFifo<float> f;
    const auto src = ramp<float>(10);
    f.put(src.data(), 10);
    f.getData()[10] = 99.0f; // stale value past the fill level
    // Slot 10 now holds 99, so put has to write the zeros itself; zeros left from the allocation
    // would not be enough.
    f.put(nullptr, 5);
    EXPECT_EQ(f.getFilled(), 15);
    for (int i = 10; i < 15; ++i)
        EXPECT_EQ(f.getData()[i], 0.0f);

    kwxFifo<float> g;
    g.put(src.data(), 10);
    g.getData()[500] = 7.0f;
    // Without a source, -1 fills the existing capacity and does not grow it: 1034 - 10 = 1024
    // zeros are appended, which also wipes the 7 at index 500.
    EXPECT_TRUE(g.put(nullptr, -1));
    EXPECT_EQ(g.getCapacity(), 1034);
    EXPECT_EQ(g.getFilled(), 1034);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g.getData()[i], src[static_cast<std::size_t>(i)]);
    for (int i = 10; i < 1034; ++i)
        ASSERT_EQ(g.getData()[i], 0.0f) << i;
}

TEST(Fifo, GrowthKeepsContentAndHeadroom)
{
    kwxFifo<double> f;
    const auto a = ramp<double>(1000);
    f.put(a.data(), 1000);
    EXPECT_EQ(f.getCapacity(), 2024);
    const auto b = ramp<double>(1100, 5000);
    f.put(b.data(), 1100); // 2100 > 2024: grows to 2100 + 1024
    EXPECT_EQ(f.getCapacity(), 3124);
    EXPECT_EQ(f.getFilled(), 2100);
    EXPECT_TRUE(aligned32(f.getData()));
    // The seam between the two puts: the first ends at index 999 with 1000, the second starts at
    // 1000 with 5000 and ends at 2099 with 5000 + 1099.
    EXPECT_EQ(f.getData()[999], 1000.0);
    EXPECT_EQ(f.getData()[1000], 5000.0);
    EXPECT_EQ(f.getData()[2099], 6099.0);
    // An exact fit does not grow.
    f.put(nullptr, 3124 - 2100);
    EXPECT_EQ(f.getCapacity(), 3124);
}

TEST(Fifo, TakeNeedsEnoughElements)
{
    kwxFifo<float> f;
    const auto src = ramp<float>(5);
    f.put(src.data(), 5);
    // No ramp value is -1, so even a partial copy by the refused take would be noticed.
    float dst[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    f.take(dst, 8);
    EXPECT_EQ(f.getFilled(), 5);
    for (float v : dst)
        EXPECT_EQ(v, -1.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.getData()[i], src[static_cast<std::size_t>(i)]);

    // Brings the fill from 5 to exactly 8, the smallest fill at which the same take succeeds.
    const auto more = ramp<float>(3, 6);
    f.put(more.data(), 3);
    f.take(dst, 8);
    EXPECT_EQ(f.getFilled(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dst[i], float(i + 1));
}

TEST(Fifo, TakeMovesTheRestToTheFront)
{
    kwxFifo<float> f;
    const auto src = ramp<float>(300, 0);
    f.put(src.data(), 300);
    // A null destination drops the elements. As values equal their indices here, the 44 left must
    // start at 256.
    f.take(nullptr, 256);
    EXPECT_EQ(f.getFilled(), 44);
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(f.getData()[i], float(256 + i));
}

TEST(Fifo, ResetFilledGivesZerosToTake)
{
    kwxFifo<float> f;
    const auto src = ramp<float>(100);
    f.put(src.data(), 100);
    f.resetFilled(768);
    EXPECT_EQ(f.getFilled(), 768);
    // The first put had made the capacity 1124, so resetFilled also shrinks the storage.
    EXPECT_EQ(f.getCapacity(), 768);
    EXPECT_TRUE(aligned32(f.getData()));
    std::vector<float> out(256, 3.0f);
    f.take(out.data(), 256);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(f.getFilled(), 512);
}

TEST(Fifo, SilenceZeroesStorageKeepsFill)
{
    kwxFifo<float> f;
    const auto src = ramp<float>(20);
    f.put(src.data(), 20);
    // Index 1000 is beyond the fill of 20 but inside the capacity of 1044, so clearing just the
    // filled part would fail.
    f.getData()[1000] = 4.0f;
    f.silence();
    EXPECT_EQ(f.getFilled(), 20);
    for (int i = 0; i < f.getCapacity(); ++i)
        ASSERT_EQ(f.getData()[i], 0.0f) << i;
}

TEST(Fifo, BadCountsChangeNothing)
{
    kwxFifo<unsigned char> f;
    const unsigned char src[4] = {1, 2, 3, 4};
    f.put(src, 4);
    EXPECT_FALSE(f.put(src, -1)); // -1 only means "fill up" without a source
    EXPECT_FALSE(f.put(nullptr, -7));
    EXPECT_FALSE(f.put(src, 0x7FFFFFFF)); // would overflow the capacity
    EXPECT_EQ(f.getFilled(), 4);
    EXPECT_EQ(f.getCapacity(), 1028);
    f.take(nullptr, -3);
    f.take(nullptr, 0);
    EXPECT_EQ(f.getFilled(), 4);
    // A negative count is treated as empty and gives up the capacity too, unlike the rejected puts
    // and takes above.
    f.resetFilled(-5);
    EXPECT_EQ(f.getFilled(), 0);
    EXPECT_EQ(f.getCapacity(), 0);
}

TEST(Fifo, ConvolverStyleOverlapAdd)
{
    // The convolver's pattern: output FIFO primed with latency, a block of zeros
    // appended, a result added into its last elements, then as many taken as came in.
    constexpr int N = 8;
    kwxFifo<double> out;
    out.resetFilled(3 * N / 2);
    out.put(nullptr, N / 2);
    // Read after the put, since the block moves the end: 12 + 4 = 16, and the ones go to indices 8
    // to 15.
    const int f = out.getFilled();
    for (int k = 0; k < N; ++k)
        out.getData()[f - N + k] += 1.0;
    std::vector<double> buf(N / 2);
    out.take(buf.data(), N / 2);
    EXPECT_EQ(out.getFilled(), 3 * N / 2);
    for (double v : buf)
        EXPECT_EQ(v, 0.0);
    // Taking 4 shifts the rest forward, so the ones now sit at 4 to 11, behind 4 zeros.
    for (int i = 0; i < out.getFilled(); ++i)
        EXPECT_EQ(out.getData()[i], i < N / 2 ? 0.0 : 1.0) << i;
}
