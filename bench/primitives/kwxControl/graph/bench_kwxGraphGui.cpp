// A zoom step of the graph window as the rubber band's release does it: the
// eight 16384-sample curves rebuilt for the new range, the template with its
// grid and labels composed again and the 800 x 400 face composed over it
// (goal 5 ms, so that the band keeps up with the pointer). Alternates between
// two zoom rectangles. Needs a display (run under xvfb-run).
#include "kwxControlTestSupport.h"
#include "kwxGraph.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

bool gui()
{
    static const bool up = kwxcontroltest::startGui("bench_kwxGraphGui", [](const wxString&, int, const wxString&,
                                                                              const wxString& cond, const wxString&) {
        std::fprintf(stderr, "wx assert: %s\n", static_cast<const char*>(cond.utf8_str()));
    });
    return up;
}

void BM_GraphZoomAndCompose(benchmark::State& state)
{
    if (!gui()) {
        state.SkipWithError("no display");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
    frame->SetClientSize(820, 420);
    auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(820, 420));
    auto* graph = new kwxGraph(panel, wxID_ANY, wxPoint(10, 10), wxSize(800, 400), wxNO_BORDER);
    const int n = 16384;
    for (int i = 0; i < 2; ++i) {
        graph->xMin[i] = 0.0f;
        graph->xMax[i] = 22050.0f;
        graph->alinearityX[i] = 8.0f;
        graph->yMin[i] = -1.5f;
        graph->yMax[i] = 1.5f;
    }
    graph->setUnitX("Hz", 0);
    graph->setUnitY("dB", 0);
    graph->setUnitY("Radians", 1);
    std::vector<float> data(n);
    for (int c = 0; c < 8; ++c) {
        for (int k = 0; k < n; ++k)
            data[static_cast<std::size_t>(k)] = std::sin(0.001f * static_cast<float>(k * (c + 1)));
        graph->setData(data.data(), n, REFRESH_NONE, c, wxColour(30 * c, 40, 200 - 20 * c), c % 2);
    }
    graph->annotate(1000.0f, 0.5f, "Mark", false, 0);
    frame->Show();
    graph->composeNow();
    bool in = true;
    for (auto _ : state) {
        if (in) {
            graph->pressAt(200, 100);
            graph->dragTo(500, 300);
            graph->releaseZoom();
        } else {
            graph->zoomOutFull();
        }
        in = !in;
        graph->refreshControl(false);
        benchmark::DoNotOptimize(graph->composeNow());
    }
    frame->Destroy();
}
BENCHMARK(BM_GraphZoomAndCompose)->Unit(benchmark::kMillisecond);

} // namespace
