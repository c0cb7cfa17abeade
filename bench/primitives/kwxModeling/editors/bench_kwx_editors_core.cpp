// The headless share of opening each circuit-part editor (binding its record;
// for the transformer also the loop of its picture). Opening a whole editor,
// window to first paint, should feel immediate (within 100 ms); this part
// should be a small fraction of that.
#include <benchmark/benchmark.h>

#include <cstring>

#include "TweakModuleCabinetBoxCore.h"
#include "TweakModuleDBCore.h"
#include "TweakModuleMikingCore.h"
#include "TweakModuleNFBCore.h"
#include "TweakModulePowerSupplyCore.h"
#include "TweakModuleSpeakersCore.h"
#include "TweakModuleTonestackCore.h"
#include "TweakModuleTransformerCore.h"
#include "kwxcTonestack.h"

namespace {

void BM_OpenTransformerWithPicture(benchmark::State& state)
{
    TRANSFORMER_SET set;
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    kwxcTransformer<float, 0>::loadTemplate(3, set);
    for (auto _ : state) {
        TweakModuleTransformerCore core;
        core.setStruct(&set);
        benchmark::DoNotOptimize(core.picture());
    }
}
BENCHMARK(BM_OpenTransformerWithPicture)->Unit(benchmark::kMillisecond);

void BM_OpenEveryOtherEditor(benchmark::State& state)
{
    float32le coefficient(1.0f), level(6.0f);
    float gain[2], compensation[2];
    RECTIFIER_SET supply;
    std::memset(static_cast<void*>(&supply), 0, sizeof supply);
    kwxcPowerSupply<float, 0>::loadTemplate(1, supply);
    TONESTACK_SET tone;
    tone.type = 7;
    CABINETBOX_SET cabinet{0.5f, 0.5f, 0.25f, 2};
    SPEAKER_MODEL_SET model{3};
    MIKING_SET mike{1.0f, 0.25f, 1.0f, 1, 7};
    for (auto _ : state) {
        TweakModuleNFBCore nfb;
        nfb.setStruct(&coefficient, nullptr);
        TweakModulePowerSupplyCore ps;
        ps.setStruct(&supply);
        TweakModuleTonestackCore ts;
        ts.setStruct(&tone);
        TweakModuleDBCore db;
        db.setStruct(&level, gain, compensation, 2);
        TweakModuleCabinetBoxCore cab;
        cab.setStruct(&cabinet);
        TweakModuleSpeakersCore sp;
        sp.setStruct(&cabinet, &model);
        TweakModuleMikingCore mk;
        mk.setStruct(&mike);
        benchmark::DoNotOptimize(mk.selection());
    }
}
BENCHMARK(BM_OpenEveryOtherEditor)->Unit(benchmark::kMicrosecond);

} // namespace
