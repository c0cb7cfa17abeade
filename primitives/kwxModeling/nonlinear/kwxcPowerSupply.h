#pragma once
// Rectifier supply of a tube amplifier: per channel a reservoir level between 0
// (empty) and 1 (full) that the output stage's current drains and the
// rectifier recharges, plus three RC taps (10 kOhm and the tap capacitor) that
// feed the preamp stages. The level is the sag the power tubes and the output
// transformer see.
//
// Per sample and channel the owner reads the level, runs its output stage,
// drain()s with the stage's output (scaled, 0.25 in the amplifiers), then
// recharge()s; preamp taps run getTap(1), getTap(2), getTap(3) in that order.
#include "II_kwxcPowerSupply.h"
#include "kwxCrackers.h"
#include "kwxcGenfilter.h"

struct RECTIFIER_SET
{
    int32le type;            // template 0..5; 0 is the ideal supply (no sag)
    boolxe reservedFlag;     // start charged: the sag level starts at 1, else at 0
    float32le drain;         // how strongly the drawn current empties the reservoir
    float32le chargeSpeed;   // recharge fraction per sample at 44100 Hz
    float32le tapCapacitor;  // uF; below 1 is replaced by 15
    boolxe enabled;          // false: fixed fallback dip and effectiveness
    float32le influence;     // 0..1, how much a voltage drop affects the amplifier
    int32le reserved[13];
};
static_assert(sizeof(RECTIFIER_SET) == 80);

template <typename T, int n>
class kwxcPowerSupply : public II_kwxcPowerSupply
{
public:
    using Filter = kwxcGenfilter<T, n>;
    static constexpr int kTemplates = 6;
    static constexpr int kStages = 4;

    kwxcPowerSupply();
    virtual ~kwxcPowerSupply();

    float getStatus() override;
    float getDipVoltage() override;
    float getEffectivness() override;

    static void loadTemplate(int type, RECTIFIER_SET& set);

    // Copies the record (a tap capacitor below 1 uF is corrected to 15 in the
    // caller's record too) and empties the supply, or fills its level when the
    // record says it starts charged.
    void setup(T sampleRate, RECTIFIER_SET* set);

    // RT
    void drain(T current, int channel)
    {
        const T x = kwxFlushDenormal(current < T(0) ? -current : current);
        const T y1 = currentFilterA.inline_process_1st_denorm(x, channel);
        const T y2 = currentFilterB.inline_process_2nd_denorm(y1, channel);
        T& level = taps[0][channel];
        level = clamp01(level - c2 * level * y2);
    }

    // RT
    void recharge(int channel)
    {
        T& level = taps[0][channel];
        level = clamp01(level + (T(1) - level) * c1);
    }

    // RT: stage 0 is the level; stages 1..3 advance their RC filter by one sample.
    T getTap(int stage, int channel)
    {
        if (stage < 1)
            return taps[0][channel];
        if (stage >= kStages)
            stage = kStages - 1;
        const T y = tapFilter[stage - 1].inline_process_1st_denorm(taps[stage - 1][channel], channel);
        taps[stage][channel] = y;
        return y;
    }

    RECTIFIER_SET rectifierSet{}; // copy of the last record
    T c2 = 0;                     // RT: drain coefficient
    T c1 = 0;                     // RT: charge coefficient
    Filter currentFilterA;        // 15 Hz low-pass on the drawn current (first order)
    Filter currentFilterB;        // 50 Hz low-pass after it (second order)
    Filter tapFilter[3];          // RC low-passes of the preamp taps
    T tapFrequency = 0;           // their corner, Hz (the filter floors it at 0.5 Hz)
    T taps[kStages][2] = {};      // RT: [stage][channel]; stage 0 is the level

private:
    float influence() const;
    static T clamp01(T v) { return v < T(0) ? T(0) : (v > T(1) ? T(1) : v); }
};
