// The cost of one host parameter set, one host read and one mapped MIDI
// controller, with the parameter held by the last of N modules (the walk
// through the chain is the variable part); and blocks of 128 MIDI messages
// through the engine alone against a map of 44 entries.
#include "kwxTestControlEngine.h"

#include <benchmark/benchmark.h>

#include <array>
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

// 128 messages per block, as a host delivers them, against 11 modules of four
// mappable parameters each with two controllers assigned. Argument 0: every
// message is an unassigned controller; 1: one in eight moves a mapped float.
template <typename T, int Q>
void midiBlock128(benchmark::State& state)
{
    auto e = std::make_unique<ControlEngine<T, Q>>();
    for (int i = 0; i < 11; ++i)
        e->addParamModule({kwxtest::kIntKnob, kwxtest::kSwitch, kwxtest::kVolume, kwxtest::kGain});
    e->createNewMidiMap(10, kwxtest::kGain, 0xB0, 1);
    e->createNewMidiMap(3, kwxtest::kVolume, 0xB0, 2);
    const bool assigned = state.range(0) != 0;
    std::array<unsigned char, 128> controller{};
    for (int i = 0; i < 128; ++i)
        controller[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(assigned && i % 8 == 0 ? 1 + (i / 8) % 2 : 20 + i % 8);
    for (auto _ : state) {
        for (int i = 0; i < 128; ++i)
            benchmark::DoNotOptimize(
                e->processMidiMessage(0xB0, controller[static_cast<std::size_t>(i)], static_cast<unsigned char>(i)));
    }
    state.counters["map_entries"] = static_cast<double>(e->map().size());
    state.counters["per_message"] = benchmark::Counter(static_cast<double>(state.iterations()) * 128.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_TEMPLATE(midiBlock128, float, 0)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(midiBlock128, double, 1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(hostSet, float, 0)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(hostSet, double, 1)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(hostRead, float, 0)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(midiController, float, 0)->Arg(1)->Arg(16);
BENCHMARK_TEMPLATE(midiController, double, 1)->Arg(1)->Arg(16);
