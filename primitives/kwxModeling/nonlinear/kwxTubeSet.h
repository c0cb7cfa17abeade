#pragma once
// Stored parameter record of one tube stage: 45 little-endian words inside the
// module preset records (programs, banks, preset files); never aligned.
#include <cstddef>

#include "kwxCrackers.h"

struct TUBE_SET
{
    int32le tubeType;                 //   0 template 0..17; decides triode or pentode law
    float32le mu;                     //   4 amplification factor
    float32le ex;                     //   8 exponent of the current law
    float32le kg1;                    //  12 current divisor
    float32le kp;                     //  16 knee constant
    float32le kvb;                    //  20 plate-voltage constant
    float32le couplingFrequency;      //  24 Hz, output coupling high-pass
    int32le toneCharacter;            //  28 row 0..15 of the tone-character table
    float32le forcedBias;             //  32 V, used when forceBias is set
    float32le sagSupplyRatio;         //  36 supply of table channel 1 as a fraction of vpp
    float32le vpp;                    //  40 V, supply
    boolxe forceBias;                 //  44
    boolxe disabled;                  //  48 the stage passes its input
    float32le biasAdjust;             //  52 V added to the computed bias
    float32le classAB;                //  56 push-pull idle point
    int32le configuration;            //  60 0 plate follower, 2 push-pull, 3 single-ended
    float32le reserved64;             //  64 stored and copied only
    float32le reserved68;             //  68 stored and copied only
    float32le dynamicBiasAmount;      //  72
    float32le cathodeTrebleBoost;     //  76 1 = physical
    float32le clipLimit;              //  80 clip threshold factor
    float32le clipSoftness;           //  84 0 hard .. 1 softest
    float32le cathodeResistor;        //  88 kOhm
    float32le cathodeCapacitor;       //  92 uF
    float32le plateLoad;              //  96 kOhm (pentode: transformer impedance)
    float32le plateResistance;        // 100 kOhm
    float32le gridCathodeCapacitance; // 104 F
    float32le gridPlateCapacitance;   // 108 F
    float32le gridResistor;           // 112 kOhm
    float32le attenuationDB;          // 116 dB
    float32le reserved120;            // 120
    boolxe noCathodeCapacitor;        // 124 no bypass capacitor across Rk
    float32le extraHeadroom;          // 128 dB off the input
    float32le plateGridFeedbackDB;    // 132 stored, no effect on the signal
    float32le reserved136;            // 136
    float32le biasShiftFrequency;     // 140 Hz
    boolxe normaliseGain;             // 144 scale the stage to unity gain
    float32le auxHighPassFrequency;   // 148 Hz; 0 or less means 125
    float32le reserved152;            // 152
    float32le reserved156[6];         // 156..179
};
static_assert(sizeof(TUBE_SET) == 180);
static_assert(offsetof(TUBE_SET, couplingFrequency) == 24 && offsetof(TUBE_SET, configuration) == 60 &&
              offsetof(TUBE_SET, plateLoad) == 96 && offsetof(TUBE_SET, noCathodeCapacitor) == 124 &&
              offsetof(TUBE_SET, biasShiftFrequency) == 140 && offsetof(TUBE_SET, normaliseGain) == 144 &&
              offsetof(TUBE_SET, reserved156) == 156);
