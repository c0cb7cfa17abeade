// Speed goals of the graph and the Bode tools: a presenter update at N = 32768
// with smoothing (goal 20 ms), the tube editor's logger run of 20 N steps with
// a reference and one probe (goal 50 ms), and rebuilding eight 16384-sample
// curves after a zoom (the curve half of the 5 ms that a rubber band may take).
#include "kwxBodeFlogger.h"
#include "kwxGraphModel.h"
#include "kwxMultipleBodeModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v)
        x = u(rng);
    return v;
}

} // namespace

static void BM_UpdateBodeSmoothed(benchmark::State& state)
{
    const int n = 32768;
    const std::vector<double> ref = noise(n, 1), probe = noise(n, 2);
    kwxMultipleBodeModel model;
    model.add(ref.data(), n, 44100.0f, "Reference", "Hz", 22050.0f);
    model.add(probe.data(), n, 44100.0f, "Probe at line: 100", "Hz", 22050.0f);
    kwxGraphModel graph;
    graph.setSize(800, 400);
    kwxBodeUpdateInputs in;
    in.test = 1;
    in.smooth = true;
    in.displayMode = static_cast<int>(state.range(0));
    in.filters.type[0] = 1;
    in.filters.type[1] = 5;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.updateBode(graph, in));
}
BENCHMARK(BM_UpdateBodeSmoothed)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

static void BM_SmoothingOnly(benchmark::State& state)
{
    const std::vector<double> in = noise(16384, 3);
    std::vector<double> out(16384);
    for (auto _ : state) {
        if (state.range(0) == 0)
            kwxBodeSmooth(in.data(), out.data(), 16384);
        else
            kwxBodeSmoothDirect(in.data(), out.data(), 16384);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SmoothingOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_LoggerTubeEditorRun(benchmark::State& state)
{
    const int n = 32768;
    for (auto _ : state) {
        kwxBodeFlogger<double, 1> logger;
        logger.setupSweep(n);
        double y1 = 0.0;
        for (int step = 0; step < 20 * n; ++step) {
            double x = 0.0;
            logger.probe_line(x, true, -1, nullptr);
            y1 = 0.1 * x + 0.9 * y1;
            double y = y1;
            logger.probe_line(y, true, 1234, "out");
        }
        benchmark::DoNotOptimize(logger.sweepAmplitude);
    }
}
BENCHMARK(BM_LoggerTubeEditorRun)->Unit(benchmark::kMillisecond);

static void BM_RebuildEightCurvesAfterZoom(benchmark::State& state)
{
    kwxGraphModel graph;
    graph.setSize(800, 400);
    graph.xMax[0] = graph.xMax[1] = 22050.0f;
    graph.alinearityX[0] = graph.alinearityX[1] = 8.0f;
    graph.yMin[0] = graph.yMin[1] = -1.0f;
    for (int c = 0; c < 8; ++c) {
        const std::vector<double> v = noise(16384, 10 + c);
        graph.setData(v.data(), 16384, REFRESH_NONE, c, kwxGraphColour{}, c % 2);
    }
    if (state.range(0) != 0)
        graph.annotate(1000.0f, 0.5f, "peak", 0); // peaks kept between columns
    int flip = 0;
    for (auto _ : state) {
        // Alternate two zooms so that each pass really changes the ranges.
        graph.pressAt(100 + (flip & 1), 80);
        graph.dragTo(600, 300);
        graph.releaseZoom();
        graph.zoomOutFull();
        ++flip;
        graph.pressAt(60 + (flip & 1), 60);
        graph.dragTo(700, 330);
        graph.releaseZoom();
        for (int c = 0; c < 8; ++c)
            graph.buildPoints(c);
        benchmark::DoNotOptimize(graph.curves[7].pointCount);
        graph.zoomOutFull();
    }
}
BENCHMARK(BM_RebuildEightCurvesAfterZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
