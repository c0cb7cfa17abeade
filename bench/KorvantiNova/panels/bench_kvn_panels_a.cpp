// Speed of the effects' and amplifiers' panels on the real-time engine (run
// under xvfb-run). Goals: every knob handler (one paramToCore with its host
// report) within 0.13 ms, a tenth of a 64-frame block at 48 kHz, since it
// holds the engine lock the audio thread needs every block (the delay knob's
// tempo tip, drawn after the lock is let go, is timed apart); a channel switch
// with its re-read within 1 ms; a panel's reflection within 5 ms.
#include "kvnGuiBenchMain.h"
#include "kvnGuiRack.h"

#include "kwxGuiThreadPost.h"
#include "kwxKnob.h"
#include "kwxPushButton.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <wx/xrc/xmlres.h>

namespace {

void pump()
{
    for (int i = 0; i < 4; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

const char* const kModules[] = {"chorus", "compressor_simple", "fx_03", "ped_overdrive", "delay2", "wah",
                                "amp_tarvexZephron", "amp_tarvexGlowcrest", "pre_tarvexGlowcrest",
                                "power_tarvexGlowcrest", "power_01"};

// One module's panel on the real engine, every parameter with a host index.
struct PanelBench
{
    explicit PanelBench(const char* module) : rack(8, 5)
    {
        std::string name = module;
        rack.engine->insertModuleLast(rack.engine->findFirstFromStock(name.data()));
        pump();
        core = rack.engine->getModuleChain()[0];
        panel = rack.engine->getModuleGUI(0, rack.gui);
        panel->setUpPanel();
        for (int id = 0; id < 300; ++id)
            rack.engine->getParamKindTable().makeAutomatable(id);
    }
    std::vector<kwxControl*> knobs()
    {
        std::vector<kwxControl*> out;
        for (wxWindow* child : panel->GetChildren())
            if (auto* k = wxDynamicCast(child, kwxKnob))
                out.push_back(k);
        return out;
    }
    void fireKnob(kwxControl* knob)
    {
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, knob->GetId(), 0, 0);
        event.SetEventObject(knob);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    kvngui::Rack rack;
    II_miscCoreAccess* core = nullptr;
    kwxModulePanel* panel = nullptr;
};

// One knob of the panel, set a third of its travel up; the wrapper's record
// is cleared outside the timing now and then.
void BM_KnobHandler(benchmark::State& state, const char* module, int index)
{
    PanelBench bench(module);
    kwxControl* knob = bench.knobs()[static_cast<std::size_t>(index)];
    knob->setValue(knob->getValueFromCoeff(0.33f));
    for (auto _ : state) {
        bench.fireKnob(knob);
        if (bench.rack.wrapper.events.size() > 4096) {
            state.PauseTiming();
            bench.rack.wrapper.events.clear();
            state.ResumeTiming();
        }
    }
    state.SetLabel(knob->GetName().utf8_string());
}

// The slowest knobs measured alone: the wah's frequencies and Qs, moved
// between two settings, so that every call designs a new sweep (the module
// keeps what an unchanged end leaves as it was).
void BM_WahFilterKnob(benchmark::State& state, const char* xrc)
{
    PanelBench bench("wah");
    auto* knob = dynamic_cast<kwxControl*>(bench.panel->FindWindow(wxXmlResource::GetXRCID(xrc)));
    const float settings[2] = {knob->getValueFromCoeff(0.6f), knob->getValueFromCoeff(0.4f)};
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        knob->setValue(settings[which]);
        if (bench.rack.wrapper.events.size() > 4096)
            bench.rack.wrapper.events.clear();
        state.ResumeTiming();
        bench.fireKnob(knob);
    }
}

// The delay knob: its handler also shows the tempo tip at once. The goal
// guards the engine lock, which only the paramToCore with its host report
// holds ("lock"); the whole handler, tip included, is timed apart
// ("handler"). The knob moves between two settings, so the tip's text changes
// on every call, as in a drag.
void BM_DelayKnob(benchmark::State& state, bool wholeHandler)
{
    PanelBench bench("delay2");
    auto* knob = dynamic_cast<kwxControl*>(bench.panel->FindWindow(wxXmlResource::GetXRCID("IDS_DELAY")));
    const float settings[2] = {knob->getValueFromCoeff(0.6f), knob->getValueFromCoeff(0.4f)};
    int which = 0;
    if (wholeHandler)
        bench.fireKnob(knob); // the tip window exists from the first move on
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        knob->setValue(settings[which]);
        if (bench.rack.wrapper.events.size() > 4096)
            bench.rack.wrapper.events.clear();
        state.ResumeTiming();
        if (wholeHandler)
            bench.fireKnob(knob);
        else
            bench.panel->paramToCore(190, knob->getValue(), true);
    }
}

void BM_ZephronChannelSwitch(benchmark::State& state)
{
    PanelBench bench("amp_tarvexZephron");
    auto* channel = dynamic_cast<kwxControl*>(bench.panel->FindWindow(wxXmlResource::GetXRCID("IDS_CHANNEL")));
    int position = 0;
    for (auto _ : state) {
        state.PauseTiming();
        channel->setValue(static_cast<float>(position++ % 3) + 0.5f);
        bench.rack.wrapper.events.clear();
        state.ResumeTiming();
        bench.fireKnob(channel);
    }
}

void BM_GlowcrestChannelSwitch(benchmark::State& state)
{
    PanelBench bench("amp_tarvexGlowcrest");
    auto* channel = dynamic_cast<kwxPushButton*>(bench.panel->FindWindow(wxXmlResource::GetXRCID("IDS_CHANNEL")));
    for (auto _ : state) {
        state.PauseTiming();
        channel->press(!channel->isButtonPressed(), false);
        state.ResumeTiming();
        wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, channel->GetId());
        click.SetEventObject(channel);
        bench.panel->GetEventHandler()->ProcessEvent(click);
    }
}

// Showing a loaded preset: the panel alternates between the factory preset
// and one with every knob a third of its travel elsewhere, so every control
// changes on every reflection.
void BM_Reflect(benchmark::State& state, const char* module)
{
    PanelBench bench(module);
    bench.core->resetPreset();
    auto block = [&] {
        char* raw = bench.core->getPreset(0);
        std::vector<char> out(raw, raw + bench.core->getPresetSize(0));
        delete[] raw;
        return out;
    };
    std::vector<char> presets[2];
    presets[0] = block();
    for (kwxControl* k : bench.knobs()) {
        const float c = k->getValueCoeff();
        k->setValue(k->getValueFromCoeff(c < 0.5f ? c + 0.33f : c - 0.33f));
        bench.fireKnob(k);
    }
    presets[1] = block();
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        which ^= 1;
        bench.core->setPreset(presets[which].data(), static_cast<int>(presets[which].size()), 0);
        state.ResumeTiming();
        bench.panel->reflectPresetOnGUI(true);
    }
}

// Registered once the toolkit runs: the knobs to time are read off each panel.
void registerPanelBenchmarks()
{
    for (const char* module : kModules) {
        // The channel knob's handler is a channel switch, timed on its own.
        std::vector<int> knobs;
        {
            PanelBench probe(module);
            const std::vector<kwxControl*> all = probe.knobs();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (!all[i]->isIntegerLocked())
                    knobs.push_back(static_cast<int>(i));
        }
        for (int i : knobs)
            benchmark::RegisterBenchmark((std::string("BM_KnobHandler/") + module + "/" + std::to_string(i)).c_str(),
                                         BM_KnobHandler, module, i)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_Reflect/") + module).c_str(), BM_Reflect, module)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* xrc : {"IDS_MIN_FREQ", "IDS_MAX_FREQ", "IDS_MIN_Q", "IDS_MAX_Q"})
        benchmark::RegisterBenchmark((std::string("BM_WahFilterKnob/") + xrc).c_str(), BM_WahFilterKnob, xrc)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DelayKnob/lock", BM_DelayKnob, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DelayKnob/handler", BM_DelayKnob, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ZephronChannelSwitch", BM_ZephronChannelSwitch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_GlowcrestChannelSwitch", BM_GlowcrestChannelSwitch)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return kvnbench::runGuiBenchmarks(argc, argv, "bench_kvn_panels_a", registerPanelBenchmarks);
}
