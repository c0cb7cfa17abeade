/*
 * Tests a detector that high-passes each sample and reports the peak over a sliding window of 100
 * ms. setup must come before process, as it gives the windows their memory and designs the filter
 * for the rate. One test reads the sizes and coefficients after several setups of one object, the
 * other follows the peak of a tone and its decay.
 */
#include "kwxAllocCounter.h"
#include "kwxDynTestTypes.h"
#include "kwxcTransientDetector.h"

#include <cmath>
#include <memory>

template <typename E>
class TransientDetectorTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(TransientDetectorTest, BothEngines);

TYPED_TEST(TransientDetectorTest, SetupSizesWindowsAndFilters)
{
    using T = typename TypeParam::T;
    {
        kwxtest::AllocationCounter counter;
        kwxcTransientDetector<T, TypeParam::Q> unused; // constructs without allocating
        EXPECT_EQ(counter.count(), 0u);
    }
    auto d = std::make_unique<kwxcTransientDetector<T, TypeParam::Q>>();
    EXPECT_EQ(d->highPass.type, 1);
    EXPECT_EQ(d->maximum[0].window, nullptr);

    d->setup(T(44100));
    EXPECT_EQ(d->maximum[0].windowLength, 4410);
    EXPECT_EQ(d->highPass.type, 5);
    EXPECT_NEAR(d->highPass.freq, 50.0, 1e-9);
    EXPECT_NEAR(d->highPass.q, 0.5, 1e-7);
    EXPECT_NEAR(d->diffint.diffGain, 1.0, 1e-9);

    d->setup(T(4 * 44100));
    // A second setup has to leave both windows empty, not only resized.
    for (auto& m : d->maximum) {
        EXPECT_EQ(m.windowLength, 17640);
        EXPECT_EQ(m.position, 0);
        EXPECT_EQ(m.maximum, T(0));
        EXPECT_EQ(m.indexOfMaximum, -1);
    }

    d->setup(T(100));
    // Designed at the cap, 49 Hz; the 50 Hz set stays stored.
    EXPECT_EQ(d->highPass.w0, T(0.49f) * T(100) * T(6.283f) / T(100));
    EXPECT_EQ(d->highPass.freq, T(50));
    // A tenth of a second at 5 Hz is half a sample, which truncates to a window of none.
    d->setup(T(5));
    EXPECT_EQ(d->maximum[1].windowLength, 0);
}

TYPED_TEST(TransientDetectorTest, PeakOfTheHighPassedSignal)
{
    using T = typename TypeParam::T;
    auto d = std::make_unique<kwxcTransientDetector<T, TypeParam::Q>>();
    d->setup(T(44100));
    T peak = 0;
    for (int n = 0; n < 44100; ++n)
        peak = d->process(static_cast<T>(0.8 * std::sin(2 * M_PI * 1000 * n / 44100.0)), 0);
    EXPECT_NEAR(peak, 0.8, 0.01); // 1 kHz passes the 50 Hz high-pass
    // Three window lengths: the ringing has to fade first, and then its last peaks have to leave
    // the window.
    for (int n = 0; n < 3 * 4410; ++n) // the high-pass rings briefly after the stop
        peak = d->process(T(0), 0);
    EXPECT_LT(peak, 1e-3); // the window forgets after 100 ms
    EXPECT_EQ(d->maximum[1].maximum, T(0));
}
