#pragma once
// Stored preset record of the generic power amplifier: 992 bytes, written
// whole into programs and module preset files.
#include <cstddef>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxTubeSet.h"
#include "kwxcGenfilter.h"
#include "kwxcPowerSupply.h"
#include "kwxcSimpleCompressor.h"
#include "kwxcTransformer.h"

struct PRESET_POWER_01
{
    float32le drive;                     // parameter 23, 0..10
    float32le outputAdjust;              // dB, parameters 248 and 28
    float32le spare8;                    // stored only
    float32le spare12;                   // stored only
    int32le spare16;                     // stored only
    int32le spare20;                     // never written by the module
    int32le reserved1[16];
    TUBE_SET inputStageSet;              // "Input stage"
    TUBE_SET triodeStageSet;             // "Triode"
    TUBE_SET outputStageSet;             // "Output stage", push-pull pentode
    SIMPLECOMPRESSOR_SET compressorSet;  // input leveller, both channels
    RECTIFIER_SET rectifierSet;
    TRANSFORMER_SET transformerSet;
    GENFILTER_SET characterAfterSet;     // after the transformer
    GENFILTER_SET characterBeforeSet;    // between output stage and transformer
    int32le reserved2[23];

    PRESET_POWER_01() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(PRESET_POWER_01) == 992);
static_assert(offsetof(PRESET_POWER_01, spare20) == 20 && offsetof(PRESET_POWER_01, reserved1) == 24 &&
              offsetof(PRESET_POWER_01, inputStageSet) == 88 && offsetof(PRESET_POWER_01, triodeStageSet) == 268 &&
              offsetof(PRESET_POWER_01, outputStageSet) == 448 && offsetof(PRESET_POWER_01, compressorSet) == 628 &&
              offsetof(PRESET_POWER_01, rectifierSet) == 672 && offsetof(PRESET_POWER_01, transformerSet) == 752 &&
              offsetof(PRESET_POWER_01, characterAfterSet) == 828 &&
              offsetof(PRESET_POWER_01, characterBeforeSet) == 864 && offsetof(PRESET_POWER_01, reserved2) == 900);
