// The cost of one host parameter set, one host read and one mapped MIDI
// controller, with the parameter held by the last of N modules (the walk
// through the chain is the variable part).
#include "kwxTestControlEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using kwxtest::ControlEngine;

template <typename T, int Q>
std::unique_ptr<ControlEngine<T, Q>> chainOf(int modules)
{
    auto e = std::make_unique<ControlEngine<T, Q>>();
    for (int i = 0; i + 1 < modules; ++i)
        e->addParamModule({kwxtest::kSwitch});
    e->addParamModule({kwxtest::kGain});
    e->createNewMidiMap(modules - 1, kwxtest::kGain, 0xB0, 1);
    return e;
}

template <typename T, int Q>
void hostSet(benchmark::State& state)
{
    auto e = chainOf<T, Q>(static_cast<int>(state.range(0)));
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e->setPluginAutomationFloat_0_1(3, x));
        x = x < 1.0f ? x + 0.001f : 0.0f;
    }
}

template <typename T, int Q>
void hostRead(benchmark::State& state)
{
    auto e = chainOf<T, Q>(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(e->getHostAutomationFloat_0_1_Now(3));
}

template <typename T, int Q>
void midiController(benchmark::State& state)
{
    auto e = chainOf<T, Q>(static_cast<int>(state.range(0)));
    unsigned char v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e->processMidiMessage(0xB0, 1, v));
        v = static_cast<unsigned char>((v + 1) & 0x7F);
    }
}

} // namespace

BENCHMARK_TEMPLATE(hostSet, float, 0)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(hostSet, double, 1)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(hostRead, float, 0)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(midiController, float, 0)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(midiController, double, 1)->Arg(1)->Arg(16);
