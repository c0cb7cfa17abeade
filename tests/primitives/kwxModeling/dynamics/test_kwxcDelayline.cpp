/*
 * Checks that the delay line returns its input exactly the set number of samples late, with zeros
 * before that. setLength fixes the ring size, clears the history and sets the delay to the full
 * length; setDelay then shortens the delay by moving the read position only. Processing works on
 * that ring without allocating.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcDelayline.h"

#include <vector>

template <typename E>
class DelaylineTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(DelaylineTest, BothEngines);

// Reference: output k equals input k - d, zeros before.
template <typename T, int Q>
static void expectDelay(kwxcDelayline<T, Q>& line, int d, int count)
{
    // The line must be freshly cleared, or old samples would come out where zeros are expected.
    // The inputs are distinct, non-zero multiples of 0.25, exact in float, so a shift by one
    // sample cannot pass.
    std::vector<T> in(count);
    for (int k = 0; k < count; ++k)
        in[k] = static_cast<T>(k + 1) * T(0.25);
    for (int k = 0; k < count; ++k) {
        const T y = line.inline_process(in[k]);
        const T expected = k >= d ? in[k - d] : T(0);
        ASSERT_EQ(y, expected) << "delay " << d << " sample " << k;
    }
}

TYPED_TEST(DelaylineTest, LengthsDelayExactly)
{
    using T = typename TypeParam::T;
    constexpr int Q = TypeParam::Q;
    struct Case
    {
        int n;
        int delay;
        int allocated;
    };
    // A negative length counts by its magnitude, zero passes the input through, and even the
    // shortest lengths have at least four cleared elements.
    const Case cases[] = {{1, 1, 4}, {0, 0, 4}, {-5, 5, 5}, {3, 3, 4}, {5, 5, 5}, {64, 64, 64}};
    for (const Case& c : cases) {
        kwxcDelayline<T, Q> line;
        line.setLength(c.n);
        EXPECT_EQ(line.length, c.delay);
        EXPECT_EQ(line.readPosition, 0);
        EXPECT_EQ(line.writePosition, 0);
        ASSERT_NE(line.buffer, nullptr);
        for (int i = 0; i < c.allocated; ++i)
            EXPECT_EQ(line.buffer[i], T(0));
        expectDelay<T, TypeParam::Q>(line, c.delay, 3 * c.delay + 7);
    }
}

TYPED_TEST(DelaylineTest, LengthOneGivesPreviousInput)
{
    using T = typename TypeParam::T;
    kwxcDelayline<T, TypeParam::Q> line(1);
    EXPECT_EQ(line.inline_process(T(3)), T(0));
    EXPECT_EQ(line.inline_process(T(4)), T(3));
    EXPECT_EQ(line.inline_process(T(5)), T(4));
}

TYPED_TEST(DelaylineTest, ShorterDelayAndClearingByNewLength)
{
    using T = typename TypeParam::T;
    kwxcDelayline<T, TypeParam::Q> line(10);
    line.setDelay(3);
    // The read position sits 3 behind write position 0, which wraps to 7 in the ring of 10.
    EXPECT_EQ(line.readPosition, 7);
    expectDelay<T, TypeParam::Q>(line, 3, 40);

    line.setLength(10); // same length: history cleared
    expectDelay<T, TypeParam::Q>(line, 10, 40);

    line.setDelay(0); // limited to one sample
    line.inline_process(T(9));
    EXPECT_EQ(line.inline_process(T(1)), T(9));
    line.setDelay(25); // limited to the length: read and write positions meet
    // Equal positions mean a delay of the full ring length, which works because the old sample is
    // read before the new one overwrites it.
    EXPECT_EQ(line.readPosition, line.writePosition);
}

TYPED_TEST(DelaylineTest, ProcessDoesNotAllocateAndDefaultIsPassThrough)
{
    using T = typename TypeParam::T;
    kwxcDelayline<T, TypeParam::Q> empty; // destroying it frees nothing
    EXPECT_EQ(empty.inline_process(T(2)), T(2));

    kwxcDelayline<T, TypeParam::Q> line(100);
    kwxtest::AllocationCounter counter;
    T sum = 0;
    for (int k = 0; k < 1000; ++k)
        sum += line.inline_process(T(k));
    EXPECT_EQ(counter.count(), 0u);
    // The outputs are 100 zeros and then 0 to 899, so a positive sum shows that delayed samples
    // came through.
    EXPECT_GT(sum, T(0));
}
