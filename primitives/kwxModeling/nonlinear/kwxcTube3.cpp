/*
 * Fills tube records with defaults per tube type, works out a stage's operating point and supplies
 * the tube curve for its look-up table. The steps depend on each other through members:
 * calcIdleCurrent() sets supplyVoltage and idleCurrent for the current lutChannel,
 * calcVoltageOnPlate() turns them into plateVoltage, and transferFunction() reads that voltage.
 * They must therefore run in this order, and again for each table channel, since channel 1 has a
 * lower supply. The getters at the end report stored results as single-precision values.
 */
#include "kwxcTube3.h"

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "kwxNonlinearMath.h"

namespace {

// Per-tube constants: mu, ex, kg1, kp, kvb, plate resistance (kOhm),
// grid-cathode and grid-plate capacitance (F).
struct TubeConstants
{
    float mu, ex, kg1, kp, kvb, rp, cgk, cgp;
};

// The row index is the tube type, which isTriode() also switches on. Inserting a row in the middle
// would change the tube of stored records and break that switch.
constexpr TubeConstants kTubes[18] = {
    {28.0f, 1.3f, 330.0f, 320.0f, 300.0f, 5.0f, 2.3e-12f, 2.4e-12f},         //  0 6DJ8
    {100.0f, 1.325f, 1613.1f, 774.41f, 322.5f, 62.5f, 2.3e-12f, 2.4e-12f},   //  1 12AX7 (Std)
    {19.82f, 1.191f, 1044.6f, 89.34f, 514.8f, 7.0f, 2.1e-12f, 2.1e-12f},     //  2 12AU7
    {7.9f, 1.35f, 890.0f, 60.0f, 24.0f, 1.5f, 15e-12f, 1.5e-12f},            //  3 6550
    {103.44f, 1.1245f, 1515.0f, 903.0f, 99.2f, 62.5f, 2.3e-12f, 2.4e-12f},   //  4 7025
    {67.49f, 1.234f, 419.1f, 213.96f, 300.0f, 12.0f, 2.3e-12f, 2.9e-12f},    //  5 12AT7
    {19.3f, 1.247f, 1263.8f, 112.98f, 300.0f, 7.0f, 2.3e-12f, 2.3e-12f},     //  6 12AU7A
    {9.11f, 1.067f, 290.9f, 41.51f, 33.5f, 1.2f, 16.5e-12f, 1.9e-12f},       //  7 KT88
    {19.21f, 1.35f, 570.0f, 50.17f, 46.6f, 3.0f, 6.5e-12f, 1.4e-12f},        //  8 EL84
    {8.77f, 1.265f, 1210.3f, 47.5f, 11.6f, 2.0f, 12.5e-12f, 1.6e-12f},       //  9 6L6GB
    {9.32f, 1.019f, 518.0f, 48.57f, 24.2f, 2.0f, 11.5e-12f, 1.6e-12f},       // 10 6L6GC / 5881
    {20.9f, 1.108f, 1044.6f, 192.86f, 300.0f, 7.0f, 4.1e-12f, 4.1e-12f},     // 11 6J5 / 6C5
    {8.49f, 1.463f, 1585.3f, 69.37f, 540.4f, 2.0f, 8e-12f, 9e-12f},          // 12 KT66 triode
    {14.9f, 1.35f, 754.4f, 27.32f, 33.5f, 2.2f, 16e-12f, 2e-12f},            // 13 KT66 pentode
    {19.53f, 1.336f, 773.6f, 97.11f, 15.4f, 3.0f, 11.5e-12f, 1.6e-12f},      // 14 6V6GT
    {11.0f, 1.336f, 773.6f, 97.11f, 15.4f, 1.7f, 11.5e-12f, 1.6e-12f},       // 15 EL34
    {100.0f, 1.4f, 1060.0f, 600.0f, 300.0f, 62.5f, 2.3e-12f, 2.4e-12f},      // 16 12AX7 (Alt)
    {90.0f, 1.325f, 1613.1f, 774.41f, 322.5f, 62.5f, 2.3e-12f, 2.4e-12f},    // 17 12AX7 (Custom)
};

} // namespace

template <typename T, int n>
kwxcTube3<T, n>::kwxcTube3()
{
    // A fixed seed: the corner still moves with every setup, but the same
    // program always renders the same output, whatever the stage's address.
    random.seed(0x2F6E2B1u);
    spareFilter.setupNONE(false);
}

template <typename T, int n>
kwxcTube3<T, n>::~kwxcTube3() = default;

template <typename T, int n>
bool kwxcTube3<T, n>::isTriode(int n_)
{
    // Types 3, 7 to 10 and 13 to 15 are not triodes, and neither is a number outside the table.
    // loadTemplate() therefore gives an unknown type the push-pull defaults.
    switch (n_) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 11: case 12: case 16: case 17:
        return true;
    default:
        return false;
    }
}

template <typename T, int n>
void kwxcTube3<T, n>::loadTemplate(int n_, TUBE_SET& set)
{
    // Cleared first, so that a type without a template ends up with zero tube constants instead of
    // whatever the caller's record held.
    std::memset(static_cast<void*>(&set), 0, sizeof(TUBE_SET));
    set.tubeType = n_;
    set.couplingFrequency = 10.0f;
    set.toneCharacter = 5;
    set.sagSupplyRatio = 0.85f;
    set.vpp = 250.0f;
    set.reserved64 = 0.99f;
    set.reserved68 = 0.02f;
    set.classAB = 0.5f;
    set.dynamicBiasAmount = 1.0f;
    set.cathodeTrebleBoost = 1.0f;
    set.clipLimit = 1.0f;
    set.cathodeCapacitor = 1.0f;
    set.attenuationDB = 0.0f;
    set.plateGridFeedbackDB = -6.0f;
    set.reserved136 = 22.0f;
    set.biasShiftFrequency = 25.0f;
    set.forceBias = false;
    set.disabled = false;
    set.noCathodeCapacitor = false;
    set.normaliseGain = false;

    const bool tri = isTriode(n_);
    const int config = tri ? kPlateFollower : kPushPull;
    set.configuration = config;
    set.clipSoftness = config == kPushPull ? 1.0f : 0.0f;
    set.cathodeResistor = config == kPushPull ? 0.0f : (config == kSingleEnded ? 0.13f : 1.0f);
    set.gridResistor = tri ? 68.0f : 2.0f;
    float plateLoad = tri ? 100.0f : 4.0f;
    // Resistances are in kOhm: a push-pull stage gets 4 * 0.25 = 1, a triode keeps 100.
    if (config == kPushPull)
        plateLoad *= 0.25f;
    set.plateLoad = plateLoad;

    if (n_ >= 0 && n_ < kTemplates) {
        const TubeConstants& k = kTubes[n_];
        set.mu = k.mu;
        set.ex = k.ex;
        set.kg1 = k.kg1;
        set.kp = k.kp;
        set.kvb = k.kvb;
        set.plateResistance = k.rp;
        set.gridCathodeCapacitance = k.cgk;
        set.gridPlateCapacitance = k.cgp;
    }
}

template <typename T, int n>
T kwxcTube3<T, n>::transferFunction(T x)
{
    using namespace kwxNonlinearMath;
    const T mu = rec<T>(tubeSet.mu);
    const T ex = rec<T>(tubeSet.ex);
    const T kg1 = rec<T>(tubeSet.kg1);
    const T kp = rec<T>(tubeSet.kp);
    const T kvb = rec<T>(tubeSet.kvb);
    const T vp = plateVoltage;
    if (isTriode()) {
        // The log of 1 + exp() fades smoothly towards 0 for strongly negative grid voltages and
        // grows almost linearly for high ones. Type 1 at vp = 250 and x = -2 has arg of about 1.56
        // and e1 of about 0.566, which gives a result near 0.00029.
        const T arg = kp * (T(1) / mu + x / std::sqrt(kvb + vp * vp));
        const T e1 = (vp / kp) * logD(T(1) + expD(arg));
        // e1 is rounded to single precision before the power in the double engine too; without the
        // cast that engine's curve would change.
        T r = powD(T(static_cast<float>(e1)), ex) / kg1;
        if (r < T(-10))
            r = T(-10);
        return r;
    }
    // For the other tubes 95 % of the plate voltage drives the exponential part, and the plate
    // itself acts through the arctangent, which is nearly flat once vp is far above kvb. With kvb
    // = 15.4 and vp = 245 it is about 1.51, close to its limit of pi / 2.
    const T vs = T(0.95f) * vp;
    const T arg = kp * (T(1) / mu + x / vs);
    const T e1 = (vs / kp) * logD(T(1) + expD(arg));
    T r = (powD(T(static_cast<float>(e1)), ex) / kg1) * atanD(vp / kvb);
    if (r <= T(0))
        r = T(0);
    return r;
}

template <typename T, int n>
void kwxcTube3<T, n>::calcIdleCurrent()
{
    using namespace kwxNonlinearMath;
    const T mu = rec<T>(tubeSet.mu);
    const T rk = rec<T>(tubeSet.cathodeResistor);
    const T rl = rec<T>(tubeSet.plateLoad);
    const T rp = rec<T>(tubeSet.plateResistance);
    const T clipLimit = rec<T>(tubeSet.clipLimit);
    const int config = tubeSet.configuration;
    const bool forced = bool(tubeSet.forceBias);

    supplyVoltage = rec<T>(tubeSet.vpp);
    // Table channel 1 holds the curve for a sagging supply: 250 V at a ratio of 0.85 becomes 212.5
    // V. lutChannel must be set before this call.
    if (lutChannel == 1)
        supplyVoltage *= rec<T>(tubeSet.sagSupplyRatio);

    // The unit depends on the tube: a triode's threshold is a voltage, the others' is a voltage
    // divided by ohms, so a current. The push-pull defaults give 2 * 250 / (1000 + 100), about
    // 0.45.
    if (isTriode())
        clipThreshold = supplyVoltage * clipLimit;
    else if (config == kSingleEnded)
        clipThreshold = T(2) * supplyVoltage * clipLimit /
                        guardDivisor((mu + T(1)) * rk * T(1000) + T(100), T(100), "clip threshold");
    else
        clipThreshold = T(2) * supplyVoltage * clipLimit /
                        guardDivisor(((mu + T(1)) * rk + rl) * T(1000) + T(100), T(100), "clip threshold");

    // This value stays for a forced bias in push-pull or single-ended stages and for an unknown
    // configuration. A plate follower computes its current even when the bias is forced.
    idleCurrent = T(1000);
    if (config == kPlateFollower)
        idleCurrent = supplyVoltage / guardDivisor((rp + rl + (mu + T(1)) * rk) * T(1000), T(1000), "idle current");
    else if (config == kSingleEnded && !forced)
        idleCurrent = supplyVoltage / guardDivisor((rp + (mu + T(1)) * rk) * T(1000), T(1000), "idle current");
    else if (config == kPushPull && !forced)
        idleCurrent = T(1001);
}

template <typename T, int n>
void kwxcTube3<T, n>::calcVoltageOnPlate()
{
    using namespace kwxNonlinearMath;
    const int config = tubeSet.configuration;
    // Only the plate follower loses voltage across its load, so only here does idleCurrent matter.
    // Type 1 with its defaults draws 250 / 263500, about 0.00095 A, which leaves about 155 V of
    // 250 V at the plate.
    if (config == kPlateFollower)
        plateVoltage = supplyVoltage - rec<T>(tubeSet.plateLoad) * idleCurrent * T(1000);
    else if (config == kPushPull || config == kSingleEnded)
        plateVoltage = supplyVoltage * T(0.98f);
    else
        plateVoltage = T(1000);
}

template <typename T, int n>
T kwxcTube3<T, n>::measureAmplificationOfLUT(int)
{
    // The argument is ignored: the table measured is that of lutChannel.
    const T* t = lut.getTable(lutChannel);
    if (t == nullptr)
        return T(0);
    T best = T(-1);
    for (int i = 0; i < kBins - 1; ++i) {
        const T r = t[i + 1] - t[i];
        if (r > best)
            best = r;
    }
    const T width = lutInputMax - lutInputMin;
    // Converts the steepest rise between neighbouring bins into a slope per unit of input: a rise
    // of 0.01 over a bin 0.005 wide gives 2. An empty or reversed input range yields 0 instead of
    // a division by zero.
    return width > T(0) ? best * (T(kBins) / width) : T(0);
}

template <typename T, int n>
float kwxcTube3<T, n>::getFinalStageGain() const
{
    if (bool(tubeSet.normaliseGain))
        return 1.0f;
    return static_cast<float>(stageGain * attenuationGain);
}

template <typename T, int n>
float kwxcTube3<T, n>::getMillerFrequency()
{
    return static_cast<float>(millerFrequency);
}

template <typename T, int n>
float kwxcTube3<T, n>::getBypassFrequency()
{
    // -1 means there is no cathode capacitor and so no corner; callers must test for it before
    // using the result as a frequency.
    return bool(tubeSet.noCathodeCapacitor) ? -1.0f : static_cast<float>(bypassFrequency);
}

template <typename T, int n>
float kwxcTube3<T, n>::getBypassDB()
{
    return bool(tubeSet.noCathodeCapacitor) ? 0.0f : static_cast<float>(bypassDB);
}

template class kwxcTube3<float, 0>;
template class kwxcTube3<double, 1>;
