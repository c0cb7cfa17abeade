#pragma once
// Stored preset record of the three-channel Zephron amplifier: 2696 bytes,
// written whole into programs and module preset files.
#include <cstddef>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxTubeSet.h"
#include "kwxcDiodeGate.h"
#include "kwxcPowerSupply.h"
#include "kwxcSignalIO.h"
#include "kwxcTonestack.h"
#include "kwxcTransformer.h"

struct PRESET_AMP_TARVEXZEPHRON
{
    boolxe presetMarker;             // written true; nothing reads it
    TUBE_SET tubeV1A;                // second stage of every channel
    TUBE_SET tubeV1B;                // first stage of the chain
    TUBE_SET tubeV2A;                // crunch and ultra, after the gate
    TUBE_SET tubeV2B;                // crunch and ultra, before the gate
    TUBE_SET tubeV3A;                // driver after the channel merge
    TUBE_SET tubeV3B;                // crunch and ultra, before their tone stacks
    TUBE_SET tubeLtpPositive;        // phase inverter, positive input
    TUBE_SET tubeLtpNegative;        // phase inverter, negative input
    TUBE_SET tubeOutputStage;        // push-pull pentode
    TONESTACK_SET tonestackClean;
    TONESTACK_SET tonestackCrunch;
    TONESTACK_SET tonestackLead;     // the ultra channel's stack
    float32le cleanVolume;           // 0..10, parameter 106 on clean
    float32le crunchGain;            // 0..10, parameter 106 on crunch
    float32le ultraGain;             // 0..10, parameter 106 on ultra
    float32le ultraVolume;           // 0..10, parameter 107 on ultra
    float32le crunchVolume;          // 0..10, parameter 107 on crunch
    float32le master;                // 0..10, parameter 23
    float32le spareKnobA;            // stored only
    float32le spareKnobB;            // stored only
    RECTIFIER_SET rectifier;
    float32le feedbackAmount;        // negative-feedback amount
    float32le outputAdjust;          // dB + 32, parameter 248
    TRANSFORMER_SET transformer;
    boolxe ultraChannel;             // parameter 180
    boolxe crunchChannel;            // parameter 181
    boolxe cleanChannel;             // parameter 182
    DIODEGATE_SET diodeGate;
    SIGNALIO_SET signalIO;
    int32le reserved[32];            // zero after construction, never touched

    PRESET_AMP_TARVEXZEPHRON() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(PRESET_AMP_TARVEXZEPHRON) == 2696);
static_assert(offsetof(PRESET_AMP_TARVEXZEPHRON, tubeV1A) == 4 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, tubeOutputStage) == 1444 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, tonestackClean) == 1624 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, tonestackLead) == 1920 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, cleanVolume) == 2068 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, master) == 2088 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, rectifier) == 2100 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, feedbackAmount) == 2180 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, transformer) == 2188 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, ultraChannel) == 2264 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, cleanChannel) == 2272 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, diodeGate) == 2276 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, signalIO) == 2324 &&
              offsetof(PRESET_AMP_TARVEXZEPHRON, reserved) == 2568);
