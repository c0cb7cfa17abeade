// Raster operations beside pixman doing the same work in the same binary, at
// 128 x 128 and 1024 x 1024 destination pixels. Prints the time ratio
// kwx / pixman per pair (medians when run with --benchmark_repetitions).
//
//     bench_kwxBitmap --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "kwxBitmap.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Fills all four bytes of each pixel, alpha included, from a linear congruential generator. The
// same seed and size give the same bytes, which is how both sides of a pair get equal input. Rows
// are reached through at(), so nothing is assumed about how they follow each other in memory.
void pattern(kwxBitmap& b, unsigned seed)
{
    unsigned s = seed * 2654435761u + 1u;
    for (int y = 0; y < b.GetHeight(); ++y) {
        unsigned char* p = b.at(0, y);
        for (int x = 0; x < b.GetWidth() * 4; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after a few
            // steps; the lowest one merely alternates.
            p[x] = static_cast<unsigned char>(s >> 24);
        }
    }
}

// A pixman image over its own premultiplied copy of the raster's pixels.
struct PixmanImage
{
    // Pixman does not copy these pixels but works on them in place, so the vector must keep its
    // size and outlive the image. The destructor's body releases the image before the members go.
    std::vector<uint32_t> bits;
    pixman_image_t* image = nullptr;
    PixmanImage(const kwxBitmap& b)
    {
        const int w = b.GetWidth(), h = b.GetHeight();
        bits.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = b.at(x, y);
                const uint32_t a = p[0];
                // Byte 0 is alpha, and the three colours after it are scaled by it, as pixman's
                // operators expect. The division rounds down: colour 200 at alpha 128 gives 25600
                // / 255 = 100. No result passes 255, so none spills into the neighbouring channel.
                bits[static_cast<std::size_t>(y) * w + x] =
                    (a << 24) | ((p[1] * a / 255) << 16) | ((p[2] * a / 255) << 8) | (p[3] * a / 255);
            }
        // The last argument is the row length in bytes, not in pixels.
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
    }
    ~PixmanImage() { pixman_image_unref(image); }
    // A copy would release the same image twice and draw into the other object's pixels.
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

// Call it after the timed loop, when the iteration count is final. The counter is pixels times
// iterations over time, then inverted: 128 x 128 is 0.016384 Mpx, so 16.384 us per iteration shows
// as 0.001 s.
void perPixel(benchmark::State& state, long long pixels)
{
    state.SetItemsProcessed(state.iterations() * pixels);
    // Seconds per megapixel of destination.
    state.counters["time/Mpx"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- normal with opacity / OVER with a constant mask -------------------------

void kwx_normal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap src(n, n), dst(n, n), fresh(n, n);
    pattern(src, 1);
    pattern(fresh, 2);
    // Only the starting pixels are fixed. Each later iteration blends over the result of the one
    // before, as the pixman side does too.
    dst.copyDirect(&fresh);
    for (auto _ : state) {
        dst.normal(&src, 0, 0, 0.6f);
        // Makes the compiler treat the pixels as read, so that it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

void pixman_over_mask(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap a(n, n), b(n, n);
    pattern(a, 1);
    pattern(b, 2);
    PixmanImage src(a), dst(b);
    // The 0.6 opacity as 16-bit alpha, 39321 of 65535. The colour channels may stay 0, since a
    // mask without component alpha uses its alpha alone.
    const pixman_color_t c{0, 0, 0, static_cast<uint16_t>(0.6 * 0xFFFF)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, mask, dst.image, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    perPixel(state, static_cast<long long>(n) * n);
}

// ---- fastBlit2 / SRC -----------------------------------------------------------

void kwx_fastBlit2(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap src(n, n), dst(n, n);
    pattern(src, 3);
    for (auto _ : state) {
        dst.fastBlit2(&src, 0, 0, n, n, 0, 0);
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

void pixman_src(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // b gets no pattern, because SRC without a mask replaces the destination whatever it held.
    kwxBitmap a(n, n), b(n, n);
    pattern(a, 3);
    PixmanImage src(a), dst(b);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

// ---- replicateFromLarger / bilinear half scale -------------------------------

void kwx_replicateFromLarger(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // Four source pixels stand behind each destination pixel, but the figures count destination
    // pixels only.
    kwxBitmap src(2 * n, 2 * n), dst(n, n);
    pattern(src, 4);
    for (auto _ : state) {
        dst.replicateFromLarger(&src);
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

void pixman_bilinear_half(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap a(2 * n, 2 * n), b(n, n);
    pattern(a, 4);
    PixmanImage src(a), dst(b);
    pixman_transform_t t;
    // The transform leads from destination to source, so drawing at half size takes a factor of 2.
    // The centre of destination pixel 10, at 10.5, lands on 21.0, midway between the centres of
    // source pixels 20 and 21; the bilinear filter thus averages a 2 x 2 group.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

// ---- knob face rotation / OVER through a rotating bilinear transform ------------

void kwx_BlitRotatedOverlayBackground(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap src(2 * n, 2 * n), overlay(n, n), background(n, n), fresh(n, n), dst(n, n);
    pattern(src, 5);
    pattern(overlay, 6);
    pattern(background, 7);
    pattern(fresh, 8);
    dst.copyDirect(&fresh);
    float angle = 0.1f;
    for (auto _ : state) {
        dst.BlitRotatedOverlayBackground(&src, &overlay, &background, angle, 0.9f);
        // Turns a little each time, so that the figure does not rest on one angle; a full turn
        // takes about 628 iterations. The pixman side starts at the same angle and takes the same
        // step.
        angle += 0.01f;
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

void pixman_over_rotated(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap a(2 * n, 2 * n), b(n, n);
    pattern(a, 5);
    pattern(b, 8);
    PixmanImage src(a), dst(b);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    double angle = 0.1;
    for (auto _ : state) {
        // Destination to source: about the centre, turned and scaled by 2.
        pixman_f_transform_t f;
        // Each call adds its step after those already in f. With n = 128 the destination centre
        // (64, 64) moves to (0, 0), stays there through the turn and the scaling, and ends at
        // (128, 128), the centre of the 256-pixel source. The order matters: turning before the
        // first shift would swing the image about its corner.
        pixman_f_transform_init_translate(&f, -0.5 * n, -0.5 * n);
        pixman_f_transform_rotate(&f, nullptr, std::cos(angle), std::sin(angle));
        pixman_f_transform_scale(&f, nullptr, 2.0, 2.0);
        pixman_f_transform_translate(&f, nullptr, static_cast<double>(n), static_cast<double>(n));
        pixman_transform_t t;
        // Converts to 16.16 fixed point, which holds values below 32768; the largest offset here,
        // at n = 1024, stays under 2500.
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(src.image, &t);
        // At a slant the corners map outside the source. Without a repeat mode pixman reads
        // transparent pixels there, and OVER leaves the destination as it was.
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, n, n);
        angle += 0.01;
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

// ---- modulateHSL / HSL_HUE ------------------------------------------------------

void kwx_modulateHSL(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap dst(n, n);
    pattern(dst, 9);
    for (auto _ : state) {
        // Works in place, so each iteration starts from the pixels the last one left.
        dst.modulateHSL(0.01f, 0.0f, 0.0f, 1.0f);
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

void pixman_hsl_hue(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    kwxBitmap a(n, n), b(n, n);
    pattern(a, 9);
    // HSL_HUE takes the hue from the source and the rest from the destination, so this side needs
    // a second raster where the kwx call needs only numbers.
    pattern(b, 10);
    PixmanImage src(a), dst(b);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_HSL_HUE, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    perPixel(state, static_cast<long long>(n) * n);
}

// These two sizes must match those main looks up, and both sides of a pair need the same time unit
// for their ratio to hold.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(128)->Arg(1024)->Unit(benchmark::kMicrosecond);
}

// The function names are also the keys main uses: renaming one here without changing its entry in
// pairs silently drops that row.
BENCHMARK(kwx_normal)->Apply(sizes);
BENCHMARK(pixman_over_mask)->Apply(sizes);
BENCHMARK(kwx_fastBlit2)->Apply(sizes);
BENCHMARK(pixman_src)->Apply(sizes);
BENCHMARK(kwx_replicateFromLarger)->Apply(sizes);
BENCHMARK(pixman_bilinear_half)->Apply(sizes);
BENCHMARK(kwx_BlitRotatedOverlayBackground)->Apply(sizes);
BENCHMARK(pixman_over_rotated)->Apply(sizes);
BENCHMARK(kwx_modulateHSL)->Apply(sizes);
BENCHMARK(pixman_hsl_hue)->Apply(sizes);

// Real time per iteration by name: the median when repeated, else the run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Notes the times, then hands the same runs to the base class, which prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            // Built from the function name and argument alone, as in kwx_normal/128, so that
            // repetition settings and aggregate suffixes do not get into the key.
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                single[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Prefers the median. Without one it gives the last single run recorded, and 0 when the
    // benchmark failed or was filtered out.
    double time(const std::string& name) const
    {
        if (auto m = median.find(name); m != median.end())
            return m->second;
        if (auto s = single.find(name); s != single.end())
            return s->second;
        return 0.0;
    }
    // Times are in the unit each benchmark was registered with.
    std::map<std::string, double> median, single;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair
    {
        const char* ours;
        const char* theirs;
        // Printed beside the ratio for the reader; missing it does not change the exit code.
        double target;
    };
    const Pair pairs[] = {
        {"kwx_normal", "pixman_over_mask", 2.0},
        {"kwx_fastBlit2", "pixman_src", 1.3},
        {"kwx_replicateFromLarger", "pixman_bilinear_half", 1.0},
        {"kwx_BlitRotatedOverlayBackground", "pixman_over_rotated", 2.5},
        {"kwx_modulateHSL", "pixman_hsl_hue", 1.0},
    };
    std::printf("\nTime ratio kwx / pixman (same destination pixels; median of repetitions when given)\n");
    for (const Pair& p : pairs)
        for (int n : {128, 1024}) {
            const std::string arg = "/" + std::to_string(n);
            const double a = reporter.time(p.ours + arg), b = reporter.time(p.theirs + arg);
            // Skips a pair when either side has no time, as under a filter that names only one of
            // them; this also keeps the division below from meeting a zero.
            if (a <= 0.0 || b <= 0.0)
                continue;
            // Below 1 kwx is the faster one: 30 us against 20 us prints 1.50.
            std::printf("%-34s %4d^2: %5.2f x %-22s (target <= %.1f)\n", p.ours, n, a / b, p.theirs, p.target);
        }
    benchmark::Shutdown();
    return 0;
}
