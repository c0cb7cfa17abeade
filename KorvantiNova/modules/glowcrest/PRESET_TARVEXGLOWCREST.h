#pragma once
// Stored preset record of the Glowcrest family: one 2696-byte layout shared by
// the amplifier, the preamp and the power amp, written whole into programs and
// module preset files. Each module reads only the fields of its own sections.
#include <cstddef>
#include <cstring>

#include "FFT_CONVOLVER_SET.h"
#include "kwxCrackers.h"
#include "kwxTubeSet.h"
#include "kwxcDiodeGate.h"
#include "kwxcPowerSupply.h"
#include "kwxcSignalIO.h"
#include "kwxcTonestack.h"
#include "kwxcTransformer.h"

struct PRESET_TARVEXGLOWCREST
{
    TUBE_SET tubeV1A;          // input triode
    TUBE_SET tubeV1BNoCap;     // second triode: clean, and lead without gain boost
    TUBE_SET tubeV1BCap;       // second triode: lead with gain boost
    TUBE_SET tubeV2A;          // lead triode before the diode gate
    TUBE_SET tubeV2B;          // lead triode after the diode gate
    TUBE_SET tubeV3A;          // driver, fed by the preamp plus the feedback
    TUBE_SET tubeV3B;          // second driver
    TUBE_SET tubeOutputStage;  // push-pull pentode
    boolxe cleanChannel;       // 2006: clean channel (parameter 4)
    TONESTACK_SET tonestackClean;
    boolxe bright;             // parameter 19
    float32le cleanGain;       // 0..10, parameter 106 on clean
    TONESTACK_SET tonestackLead;
    float32le leadGain;        // 0..10, parameter 106 on lead
    float32le secondGain;      // 0..10, parameter 107
    boolxe gainBoost;          // parameter 21
    boolxe volumeBoost;        // parameter 20
    float32le presence;        // 0..10, parameter 247
    float32le resonance;       // 0..10, parameter 261
    RECTIFIER_SET rectifier;
    float32le feedbackAmount;  // negative feedback, edited in the tweak overview
    float32le feedbackTrim;    // feedback normalisation enters as (1 + value)
    float32le outputAdjust;    // parameter 248 (alias 28)
    TRANSFORMER_SET transformer;
    DIODEGATE_SET diodeGate;
    SIGNALIO_SET signalIO;
    FFT_CONVOLVER_SET reverb;  // built-in reverb; wet holds a tenth of parameter 162
    int32le reserved[32];      // zero, never read

    PRESET_TARVEXGLOWCREST() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// One layout under the three names the modules use.
using PRESET_AMP_TARVEXGLOWCREST = PRESET_TARVEXGLOWCREST;
using PRESET_PRE_TARVEXGLOWCREST = PRESET_TARVEXGLOWCREST;
using PRESET_POWER_TARVEXGLOWCREST = PRESET_TARVEXGLOWCREST;

static_assert(sizeof(PRESET_TARVEXGLOWCREST) == 2696);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeV1BNoCap) == 180);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeV1BCap) == 360);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeV2A) == 540);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeV2B) == 720);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeV3A) == 900);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeV3B) == 1080);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tubeOutputStage) == 1260);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, cleanChannel) == 1440);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tonestackClean) == 1444);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, bright) == 1592);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, cleanGain) == 1596);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, tonestackLead) == 1600);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, leadGain) == 1748);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, secondGain) == 1752);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, gainBoost) == 1756);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, volumeBoost) == 1760);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, presence) == 1764);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, resonance) == 1768);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, rectifier) == 1772);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, feedbackAmount) == 1852);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, feedbackTrim) == 1856);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, outputAdjust) == 1860);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, transformer) == 1864);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, diodeGate) == 1940);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, signalIO) == 1988);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, reverb) == 2232);
static_assert(offsetof(PRESET_TARVEXGLOWCREST, reserved) == 2568);
// Words of the model records the family reads and writes.
static_assert(offsetof(TUBE_SET, sagSupplyRatio) == 36 && offsetof(TUBE_SET, vpp) == 40 &&
              offsetof(TUBE_SET, classAB) == 56 && offsetof(TUBE_SET, cathodeResistor) == 88 &&
              offsetof(TUBE_SET, cathodeCapacitor) == 92 && offsetof(TUBE_SET, gridResistor) == 112);
static_assert(offsetof(TONESTACK_SET, treble) == 8 && offsetof(TONESTACK_SET, type) == 16);
static_assert(offsetof(RECTIFIER_SET, enabled) == 20 && offsetof(RECTIFIER_SET, influence) == 24);
static_assert(offsetof(FFT_CONVOLVER_SET, nameIsRelative) == 256 && offsetof(FFT_CONVOLVER_SET, halfRate) == 260 &&
              offsetof(FFT_CONVOLVER_SET, wet) == 264 && offsetof(FFT_CONVOLVER_SET, reservedWord) == 268);
static_assert(offsetof(DIODEGATE_SET, potPosition) == 8 && offsetof(DIODEGATE_SET, controlGainDb) == 16 &&
              offsetof(DIODEGATE_SET, loadGainDb) == 28);

// Factory defaults of the three modules; each writes only its listed fields.
void glowcrestWriteAmpDefaults(PRESET_TARVEXGLOWCREST& r);
void glowcrestWritePreDefaults(PRESET_TARVEXGLOWCREST& r);
void glowcrestWritePowerDefaults(PRESET_TARVEXGLOWCREST& r);
