// Speed of editing the rack on the real engine (run under xvfb-run): one move
// of a drag, with the feedback composed and shown (goal: 8 ms, half a 60 Hz
// frame), and switching the module chooser to another category (goal: 100 ms,
// a click answer that feels immediate).
#include "kvnGuiBenchMain.h"
#include "kvnGuiRack.h"
#include "kvnRackEditFixture.h"

#include "chooseModuleDialog.h"
#include "kwxGuiThreadPost.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void pump()
{
    for (int i = 0; i < 4; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

// The chorus dragged up and down over a rack of four modules, 16 units high,
// in turn moving and deleting; each move composed, shown and painted.
void BM_DragFeedbackPerMove(benchmark::State& state)
{
    kvnedit::EditRack rack(16);
    rack.chain({"ped_overdrive", "amp_tarvexZephron", "chorus", "delay2"});
    pump();
    kwxModulePanel* chorus = rack.panel(2);
    chorus->dragPress(wxPoint(8, 40));
    int y = 40;
    int step = -24;
    for (auto _ : state) {
        y += step;
        if (y < -400 || y > 300)
            step = -step;
        chorus->dragMove(wxPoint((y & 64) != 0 ? 8 : 780, y));
        // The toolkit paints the band on its next frame: that is part of the move.
        wxTheApp->Yield(true);
    }
    chorus->dragMove(wxPoint(8, 40));
    chorus->dragRelease();
}
BENCHMARK(BM_DragFeedbackPerMove)->Unit(benchmark::kMillisecond);

// The chooser shown, switching between the amplifiers and the stomp boxes.
void BM_ChooserCategorySwitch(benchmark::State& state)
{
    kvnedit::EditRack rack(8);
    chooseModuleDialog chooser(rack.gui, 10004, "Modules", wxDefaultPosition, wxSize(-1, 512),
                               wxDEFAULT_DIALOG_STYLE);
    chooser.loadCategoriesAndModules(*rack.engine->getAvailableCategories(), *rack.engine->getAvailableCores(), 4);
    chooser.Show();
    wxTheApp->Yield(true);
    int category = 5;
    for (auto _ : state) {
        wxCommandEvent pick(wxEVT_BUTTON, chooseModuleDialog::kCategoryBase + category);
        chooser.GetEventHandler()->ProcessEvent(pick);
        category = category == 5 ? 4 : 5;
    }
    chooser.Hide();
}
BENCHMARK(BM_ChooserCategorySwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kvnbench::runGuiBenchmarks(argc, argv, "bench_kvn_rack_edit");
}
