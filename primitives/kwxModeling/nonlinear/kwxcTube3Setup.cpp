// kwxcTube3::setup: record to configured stage (gains, table range, the two
// transfer tables, every filter). Runs while the owner is prepared: it
// allocates the tables and draws a random number.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "kwxFilterMath.h"
#include "kwxNonlinearMath.h"
#include "kwxcTube3.h"

#include <limits>

namespace {

// Curves the tube law gave for the same constants, plate voltage and range:
// every program load sets up the same stages again, and tabulating the law
// was most of a load. The answers are replayed in the order the table asked
// for them, so the table comes out bit for bit as computed.
template <typename T, int n>
class TubeCurveMemo
{
public:
    using Key = std::array<T, 9>;

    // Function-local static, so construction is thread-safe, and there is one memo per <T, n>
    // pair: float and double curves are kept apart.
    static TubeCurveMemo& instance()
    {
        static TubeCurveMemo memo;
        return memo;
    }

    using Values = std::shared_ptr<const std::vector<T>>;

    // The kept answers (shared, not copied), or none.
    Values find(const Key& key)
    {
        // The lock covers the search and the copy of the shared pointer. A caller may go on
        // reading its curve after store() has dropped that entry, because its own pointer keeps
        // the vector alive.
        std::lock_guard<std::mutex> lock(m_mutex);
        // A bitwise compare treats 0 and -0 as different keys and lets identical NaN patterns
        // match; a mismatch merely costs a recomputation.
        for (const Entry& e : m_entries)
            if (std::memcmp(e.key.data(), key.data(), sizeof(Key)) == 0)
                return e.values;
        return nullptr;
    }

    void store(const Key& key, std::vector<T> values)
    {
        // The vector is moved to the heap before the lock is taken, so other threads do not wait
        // for that allocation.
        auto kept = std::make_shared<const std::vector<T>>(std::move(values));
        std::lock_guard<std::mutex> lock(m_mutex);
        // First in, first out: at 128 entries the oldest goes, and a hit in find() does not renew
        // an entry. Two threads that miss on the same key both store it; find() then returns the
        // earlier copy, which holds the same answers.
        if (m_entries.size() >= kEntries)
            m_entries.pop_front();
        m_entries.push_back({key, std::move(kept)});
    }

private:
    struct Entry
    {
        Key key;
        Values values;
    };
    static constexpr std::size_t kEntries = 128;
    std::mutex m_mutex;
    std::deque<Entry> m_entries;
};

// Asks the stage and keeps its answers.
template <typename T, int n>
class RecordingCurve : public kwxcLutTransferFunction<T, n>
{
public:
    // The curve is borrowed, not owned; buildChannel passes the stage itself, which outlives the
    // recorder.
    explicit RecordingCurve(kwxcLutTransferFunction<T, n>* curve) : m_curve(curve) {}
    T transferFunction(T x) override
    {
        const T y = m_curve->transferFunction(x);
        values.push_back(y);
        return y;
    }
    std::vector<T> values;

private:
    kwxcLutTransferFunction<T, n>* m_curve;
};

// Gives kept answers back in their order.
template <typename T, int n>
class ReplayedCurve : public kwxcLutTransferFunction<T, n>
{
public:
    explicit ReplayedCurve(const std::vector<T>& values) : m_values(values) {}
    // The argument is ignored: the n-th call gets the n-th recorded answer. This holds only while
    // setupLut asks for the same points in the same order, which is why the table range is part of
    // the key. Asking past the end yields NaN rather than an out-of-bounds read.
    T transferFunction(T) override
    {
        return m_next < m_values.size() ? m_values[m_next++] : std::numeric_limits<T>::quiet_NaN();
    }

private:
    // A reference, so the vector must outlive this object; buildChannel holds the shared pointer
    // during the replay.
    const std::vector<T>& m_values;
    std::size_t m_next = 0;
};

} // namespace

// Order of work: the gains give the upper table limit, the idle point and the tube law give the
// lower one, buildChannel needs both limits, and configureFilters needs the gains and bias that
// buildChannel derives. A null record returns before anything in the stage is touched.
template <typename T, int n>
void kwxcTube3<T, n>::setup(float sr, TUBE_SET* set)
{
    using namespace kwxNonlinearMath;
    if (set == nullptr) {
        KWX_LOG(ULX_LOG_BUG, "kwxcTube3::setup without a record");
        return;
    }
    // Written as a negated comparison so that NaN is caught along with zero and negative rates;
    // isfinite catches infinity.
    if (!(sr > 0.0f) || !std::isfinite(sr)) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcTube3::setup: sample rate %g replaced by 44100", double(sr));
        sr = 44100.0f;
    }
    std::memcpy(static_cast<void*>(&tubeSet), set, sizeof(TUBE_SET));
    repairRecord(*set);
    lut.deleteLUT();
    lutChannel = 0;
    millerFrequency = T(-1);
    // The default of 25 Hz goes into the caller's record, and configureFilters reads this
    // frequency from there, not from tubeSet.
    if (float(set->biasShiftFrequency) <= 0.02f)
        set->biasShiftFrequency = 25.0f;

    triode = isTriode();
    pentode = !triode;
    configuration = tubeSet.configuration;
    singleEnded = configuration == kSingleEnded;
    pushPull = configuration == kPushPull;
    sampleRate = T(sr);
    stageDisabled = bool(tubeSet.disabled);

    // Gains.
    const T mu = rec<T>(tubeSet.mu);
    const T rl = rec<T>(tubeSet.plateLoad);
    const T rp = rec<T>(tubeSet.plateResistance);
    const T rk = rec<T>(tubeSet.cathodeResistor);
    const bool capFitted = !bool(tubeSet.noCathodeCapacitor);
    // A fitted capacitor bypasses the cathode resistor for the signal, so its feedback term drops
    // out. With mu 100, rl 100, rp 62.5 and rk 1.5 (kilohms), G is 10000 / 162.5 = 61.5 with the
    // capacitor and 10000 / 314 = 31.8 without.
    const T rkEff = capFitted ? T(0) : rk * (mu + T(1));
    const T G = mu * rl / (rl + rp + rkEff);
    // Gb and Gu are the bypassed and unbypassed gains whatever is fitted; their ratio later sets
    // the depth of the bypass shelf.
    const T Gb = mu * rl / (rl + rp);
    const T Gu = mu * rl / (rl + rp + rk * (mu + T(1)));
    pentodeGain = triode ? T(1) : mu * T(0.005f) * rl * T(1000);
    const T vpp = rec<T>(tubeSet.vpp);
    // Top of the table in grid volts. A pentode with vpp 400 and mu 10 gets 400 * 2.5 / 10 + 150 =
    // 250. A triode with mu 100, vpp 250, clipLimit 1 and a fitted capacitor gets 10; an
    // unbypassed cathode resistor widens that.
    if (pentode)
        lutInputMax = vpp * T(2.5f) / mu + T(150);
    else
        lutInputMax = T(10) * (T(1) + rkEff / T(300)) * (T(0.5f) * rec<T>(tubeSet.clipLimit) + T(0.5f)) *
                      (T(100) / mu) * (vpp / T(250));
    // Stored as it arrives; used limited to its control's range (-48..0 dB).
    attenuationGain = T(kwxDbToGain(std::clamp(float(tubeSet.attenuationDB), -48.0f, 0.0f)));

    // Table range: from just below where the tube cuts off.
    calcIdleCurrent();
    calcVoltageOnPlate();
    // Kept if the scan finds no cut-off down to -199. Otherwise the table starts one volt below
    // the first whole volt without current: cut-off at -5 gives -6.
    lutInputMin = T(-201);
    for (int x = 0; x >= -199; --x) {
        if (transferFunction(T(x)) <= T(0)) {
            lutInputMin = T(x - 1);
            break;
        }
    }
    // The negated test also catches a NaN limit. The table needs more than one volt of width; a
    // range starting at -6 is widened to end at 14.
    if (!(lutInputMax > lutInputMin + T(1))) {
        KWX_LOG(ULX_LOG_WARNING, "kwxcTube3::setup: table range %g .. %g widened", double(lutInputMin),
                double(lutInputMax));
        lutInputMax = lutInputMin + T(20);
    }
    // Starting values: buildChannel then sets the threshold of its channel from the finished
    // table, and configureFilters sets the gain.
    gridCurrentThreshold[0] = gridCurrentThreshold[1] = T(100);
    gridCurrentGain = T(0);

    const T softness = rec<T>(tubeSet.clipSoftness);
    // Factor by which the soft clip shrinks each further rise, kept within 0 and sqrt(0.99), about
    // 0.995. Softness 0 gives 0, a flat top; softness 0.0016 has a fourth root of 0.2 and gives
    // about 0.83; softness 1 gives the upper limit.
    const T decay = std::sqrt(std::min(
        std::max(T(0.99f) * logD(T(1) + T(199) * powD(softness, T(0.25f))) / logD(T(200)), T(0)), T(0.99f)));

    // Channel 0 has to come first: it sets the nominal bias, stageGain and distortionGain for the
    // whole stage.
    for (int c = 0; c < 2; ++c)
        buildChannel(c, G, decay);

    configureFilters(set, G, Gb, Gu);
    makeSafe();
}

// Fills table c from the tube law, then finds the bias, scales the table, bends its top and fits
// the tangent. The steps build on each other: scaling needs the bias, the clip threshold is
// compared with scaled values, and the tangent and grid threshold are taken from the finished
// curve.
template <typename T, int n>
void kwxcTube3<T, n>::buildChannel(int c, T G, T decay)
{
    using namespace kwxNonlinearMath;
    const T rk = rec<T>(tubeSet.cathodeResistor);
    const T rl = rec<T>(tubeSet.plateLoad);

    lutChannel = c;
    calcIdleCurrent();
    calcVoltageOnPlate();
    {
        // Everything the tube law reads, compared bit for bit.
        typename TubeCurveMemo<T, n>::Key key{};
        // plateVoltage belongs to the channel selected by lutChannel, so the key can only be
        // formed after calcVoltageOnPlate. The two range limits decide which points the table asks
        // for.
        key = {rec<T>(tubeSet.mu), rec<T>(tubeSet.ex), rec<T>(tubeSet.kg1), rec<T>(tubeSet.kp), rec<T>(tubeSet.kvb),
               plateVoltage, T(isTriode() ? 1 : 0), lutInputMin, lutInputMax};
        // The shared pointer lives for the whole if statement, so the replay's reference stays
        // valid even if another thread evicts the entry.
        if (const auto values = TubeCurveMemo<T, n>::instance().find(key)) {
            ReplayedCurve<T, n> replay(*values);
            lut.setupLut(lutInputMin, lutInputMax, &replay, false, c);
        } else {
            RecordingCurve<T, n> recording(this);
            lut.setupLut(lutInputMin, lutInputMax, &recording, false, c);
            TubeCurveMemo<T, n>::instance().store(key, std::move(recording.values));
        }
    }
    // The loops below edit the table in place through this pointer.
    T* t = lut.getTable(c);
    if (t == nullptr)
        return;

    // Operating point b and scale s.
    T b = T(0);
    T s = T(1);
    // Each kind of stage gets its operating point differently. A forced bias is taken from the
    // record and its current read from the table. Push-pull picks the current first, with classAB
    // 0.2 giving 0.5 * clipThreshold, and looks up the grid voltage backwards. The remaining
    // pentodes get their bias from the drop across the cathode resistor, and s makes the table
    // yield exactly the idle current there.
    if (triode) {
        b = idleCurrent * rk * T(1000);
    } else if (bool(tubeSet.forceBias)) {
        b = rec<T>(tubeSet.forcedBias);
        idleCurrent = lut.lookupUpValue(b, c);
    } else if (pushPull) {
        idleCurrent = (T(0.5f) * rec<T>(tubeSet.classAB) + T(0.4f)) * clipThreshold;
        b = lut.output2input(idleCurrent, c, nullptr);
    } else {
        b = -idleCurrent * rk * T(1000);
        s = idleCurrent / guardDivisor(lut.lookupUpValue(b, c), idleCurrent, "current at the bias");
    }
    curveBias[c][0] = curveBias[c][1] = rec<T>(tubeSet.biasAdjust) + b;
    if (c == 0) {
        nominalBias = b;
        nominalIdleCurrent = idleCurrent;
    }

    if (triode) {
        // Volts across the plate load, then normalised to the stage gain at the bias.
        lut.scaleLUT(c, rl * T(1000));
        // Central difference over 0.02 V, so multiplying by 50 gives the slope per volt. Dividing
        // G by it makes the table's small-signal gain at the bias equal to G.
        const T slope =
            (lut.lookupUpValue(curveBias[c][0] + T(0.01f), c) - lut.lookupUpValue(curveBias[c][0] - T(0.01f), c)) *
            T(50);
        s = G / guardDivisor(slope, G, "slope at the bias");
    }
    lut.scaleLUT(c, s);

    // Soft clip: above the threshold the rise shrinks geometrically.
    T step = T(0);
    bool above = false;
    for (int i = 0; i < kBins; ++i) {
        if (!(t[i] > clipThreshold))
            continue;
        if (!above) {
            above = true;
            if (i > 0)
                step = t[i] - t[i - 1];
        }
        if (i >= 1)
            t[i] = t[i - 1] + step;
        step *= decay;
    }

    // Makes the push-pull curve zero at its bias. Done after the clip, whose threshold refers to
    // the curve before this shift.
    if (pushPull) {
        const T atBias = lut.lookupUpValue(curveBias[c][0], c);
        for (int i = 0; i < kBins; ++i)
            t[i] -= atBias;
    }
    lut.scaleLUT(c, T(1));

    // Tangent at the steepest segment.
    T best = T(-1);
    int k = 0;
    for (int i = 1; i < kBins; ++i) {
        const T r = t[i] - t[i - 1];
        if (r > best) {
            best = r;
            k = i;
        }
    }
    // No rise exceeded -1, so the first segment is used; this also keeps k from being 0 in the
    // division below.
    if (k == 0) {
        k = 1;
        best = t[1] - t[0];
    }
    // The line is expressed in table positions, not volts, matching how the lanes evaluate it.
    // With t[k] = 3 at k = 10 and a rise of 0.5, the offset is -2 and the slope 0.5.
    linearOffset[c] = t[k] - best * T(k);
    linearSlope[c] = (t[k] - linearOffset[c]) / T(k);

    if (c == 0) {
        stageGain = pentode ? measureAmplificationOfLUT() * pentodeGain : G;
        distortionGain = T(1) / guardDivisor(stageGain, T(1), "stage gain");
    }
    // Grid voltage at which the curve reaches clipThreshold. Beyond it, the excess times
    // gridCurrentGain is subtracted from the plate value.
    gridCurrentThreshold[c] = lut.output2input(clipThreshold, c, nullptr);
    cathodeFeedback[0] = cathodeFeedback[1] = T(0);

    // A disabled stage gets a straight line for a curve, zero bias and unit gains. These must be
    // in place before configureFilters, which puts the gains into the filters.
    if (stageDisabled) {
        curveBias[c][0] = curveBias[c][1] = T(0);
        stageGain = distortionGain = attenuationGain = pentodeGain = T(1);
        const T width = (lutInputMax - lutInputMin) / T(kBins);
        for (int i = 0; i < kBins; ++i)
            t[i] = lutInputMin + T(i) * width;
        lut.scaleLUT(c, T(1));
    }
}

template <typename T, int n>
void kwxcTube3<T, n>::configureFilters(TUBE_SET* set, T G, T Gb, T Gu)
{
    using namespace kwxNonlinearMath;
    const T sr = sampleRate;
    const T mu = rec<T>(tubeSet.mu);
    const T rl = rec<T>(tubeSet.plateLoad);
    const T rp = rec<T>(tubeSet.plateResistance);
    const T rk = rec<T>(tubeSet.cathodeResistor);
    const T rg = rec<T>(tubeSet.gridResistor);
    const T ck = rec<T>(tubeSet.cathodeCapacitor);
    const bool capFitted = !bool(tubeSet.noCathodeCapacitor);
    const T biasShiftHz = rec<T>(set->biasShiftFrequency);
    const T dynamicBias = rec<T>(tubeSet.dynamicBiasAmount);

    // A fresh start for every filter: history from before (or a NaN) must not leak in.
    for (Filter* f : {&outputCouplingFilter, &inputToneFilter, &inputToneFilterB, &cathodeBypassFilter,
                      &outputToneFilter, &outputToneFilterB, &cathodeFilter, &cathodeFilterOs, &millerFilterCopy,
                      &millerFilter, &millerFilterOs, &cathodeHighPass, &cathodeHighPassOs, &randomLowPass,
                      &distortionFilter, &distortionFilterOs, &auxHighPass, &auxLowPass, &biasShiftHighPass,
                      &slowLowPass, &auxShelfA, &auxShelfB, &upsamplingFilter, &upsamplingFilterB, &downsamplingFilter, &pairFilter,
                      &dcBlocker})
        f->clearState();

    outputCouplingFilter.setSamplerate(sr);
    // Normalising divides by the stage gain through distortionGain; otherwise attenuation and
    // pentode gain are applied here.
    outputCouplingFilter.setGain(bool(tubeSet.normaliseGain) ? distortionGain : attenuationGain * pentodeGain);
    if (singleEnded) {
        outputCouplingFilter.setFreq(T(15000));
        outputCouplingFilter.setType(Filter::kLowPass);
    } else {
        outputCouplingFilter.setFreq(rec<T>(tubeSet.couplingFrequency));
        outputCouplingFilter.setType(Filter::kHighPass);
    }

    // The plate follower feeds the coupling filter with the curve output minus
    // its idle value, so its history starts at that idle input: zero.
    pairFilter.setupLP(sr, T(1000), T(0.5f));

    distortionFilter.setupLP(sr, biasShiftHz, T(0.5f));
    distortionFilter.setGain(dynamicBias * T(0.75f) * T(0.3f));
    // The Os twins run twice per sample in the 2x path, so they are set up at double the rate to
    // keep the same corner.
    distortionFilterOs.setupLP(T(2) * sr, biasShiftHz, T(0.5f));
    distortionFilterOs.setGain(dynamicBias * T(0.75f) * T(0.3f));
    const T auxHp = rec<T>(tubeSet.auxHighPassFrequency);
    auxHighPass.setupHP(sr, auxHp > T(0) ? auxHp : T(125), T(0.5f));
    auxLowPass.setupLP(sr, biasShiftHz > T(0) ? biasShiftHz : T(25), T(0.5f));
    auxLowPass.setGain(dynamicBias * T(0.75f));
    biasShiftHighPass.setupHP(sr, biasShiftHz, T(0.5f));

    millerFrequency = T(calculateMillerBandwidth(G));
    const T fm = std::min(millerFrequency, T(35000));
    millerFilter.setupLP(sr, fm, T(0.5f));
    millerFilterCopy.setupLP(sr, fm, T(0.5f));
    millerFilterOs.setupLP(T(2) * sr, fm, T(0.5f));
    // A corner above half the base rate cannot be realised there, so the filter is dropped: a
    // 35000 Hz corner goes at 44100 but stays at 96000.
    if (fm > T(0.5f) * sr) {
        millerFilter.setupNONE(false);
        millerFilterOs.setupNONE(false);
    }

    // Kilohms to ohms. With the triode values above and a 68k grid resistor, 100k in parallel with
    // 151.5k is 60.2k, and the gain is 60.2 / (62.5 + 60.2 + 68) = 0.32.
    const T r1 = T(kwxParallellResistors(float(rl * T(1000)), float(rk * T(1000) * (mu + T(1)))));
    gridCurrentGain = r1 / guardDivisor(rp * T(1000) + r1 + rg * T(1000), T(1), "grid current");

    // Resistance the bypass capacitor sees, with the capacitor in microfarads. For the same triode
    // and 22 uF it is 1.5k in parallel with 1.61k, or 776 ohms, giving about 9.3 Hz. The floors
    // keep a zero resistor or capacitor from dividing by zero.
    const T r2 = T(kwxParallellResistors(float(rk * T(1000)), float((rl + rp) * T(1000) / (mu + T(1)))));
    const T cb = ck * T(1e-6f);
    bypassFrequency = T(1) / (std::max(r2, T(1e-12f)) * T(6.28318501f) * std::max(cb, T(1e-12f)));

    // Zero or negative, since Gb is at least Gu: 61.5 / 31.8 gives about -5.7 dB, and with a
    // treble boost of 1 the level becomes (1 - 0.52) * 0.95 = 0.46.
    bypassDB = capFitted ? T(-kwxGainToDb(float(Gb / Gu))) : T(0);
    T level = capFitted ? (T(1) - T(kwxDbToGain(float(bypassDB)))) * T(0.95f) * rec<T>(tubeSet.cathodeTrebleBoost)
                        : T(0);
    level = std::min(std::max(level, T(0)), T(0.95f));

    cathodeFilter.setupLP(sr, bypassFrequency, T(0.5f));
    cathodeFilter.setGain(level);
    cathodeFilterOs.setupLP(T(2) * sr, bypassFrequency, T(0.5f));
    cathodeFilterOs.setGain(level);
    cathodeHighPass.setupHP(sr, T(1), T(0.5f));
    cathodeHighPassOs.setupHP(T(2) * sr, T(1), T(0.5f));
    cathodeHighPass.setGain(capFitted ? distortionGain : T(0));
    cathodeHighPassOs.setGain(capFitted ? distortionGain : T(0));

    // Corner drawn from 15500 to 17499 Hz, so two stages set up from the same record can differ.
    randomLowPass.setupLP(sr, T(15500 + static_cast<int>(random() % 2000u)), T(0.7f));

    for (int ch = 0; ch < 2; ++ch)
        previousInput[ch] = previousInputA[ch] = previousInputB[ch] = T(0);
    upsamplingFilter.setupLP(sr, T(0.5f) * sr, T(0.7f));
    upsamplingFilterB.setupLP(sr, T(0.5f) * sr, T(0.7f));
    downsamplingFilter.setupLP(sr, T(0.375f) * sr, T(0.7f));

    // Both channels read table 0, as the lanes do. Subtracting this value makes the signal behind
    // the tube zero at rest, so it must be taken after the tables are final.
    for (int ch = 0; ch < 2; ++ch)
        idleOutput[ch] = lut.lookupUpValue(curveBias[0][ch], 0);

    // Has to precede the headroom gains: it resets the filter gain to 0 dB and copies the A
    // filters over the B filters.
    applyToneFilters(sr, tubeSet.toneCharacter);

    if (pentode) {
        cathodeFilterOs.setupNONE(true);
        cathodeFilter.setupNONE(true);
        cathodeBypassFilter.setupNONE(false);
    }
    // Used limited to its control's range: a pentode gets no gain back at its
    // output, so a large negative value would be a huge input gain.
    const float headroom = std::clamp(float(tubeSet.extraHeadroom), -16.0f, 16.0f);
    inputToneFilter.setGain_in_DB(T(-headroom));
    inputToneFilterB.setGain_in_DB(T(-headroom));
    // A triode gets back at the output what was taken at the input: 6 dB of headroom lowers the
    // drive by 6 dB but keeps the small-signal level.
    if (triode) {
        outputToneFilter.setGain_in_DB(T(headroom));
        outputToneFilterB.setGain_in_DB(T(headroom));
    }
    // Low shelf with a fraction of the bypass depth: -5.7 dB at level 0.46 gives about -1.2 dB.
    if (triode && capFitted)
        cathodeBypassFilter.setupLSm(sr, bypassFrequency, T(0.45f) * bypassDB * level, T(0.5f));
    else
        cathodeBypassFilter.setupNONE(false);

    // Comes last so that it overrides the setups above. The second list holds the filters that
    // form the cathode feedback and gets the opposite flag.
    if (stageDisabled) {
        for (Filter* f : {&outputCouplingFilter, &inputToneFilter, &inputToneFilterB, &outputToneFilter,
                          &outputToneFilterB, &cathodeBypassFilter, &randomLowPass, &millerFilter, &millerFilterOs})
            f->setupNONE(false);
        for (Filter* f : {&distortionFilter, &distortionFilterOs, &cathodeHighPass, &cathodeHighPassOs,
                          &cathodeFilter, &cathodeFilterOs})
            f->setupNONE(true);
        nominalIdleCurrent = nominalBias = T(0);
    }

    auxShelfA.setupHSm(sr, T(500), T(0), T(0.5f));
    auxShelfB.setupHSm(sr, T(500), T(0), T(0.5f));
    slowLowPass.setupLP(sr, T(10), T(0.5f));
}

// The member templates are defined in this source file, so another precision or n needs its own
// instantiation here to link.
template void kwxcTube3<float, 0>::setup(float, TUBE_SET*);
template void kwxcTube3<double, 1>::setup(float, TUBE_SET*);
template void kwxcTube3<float, 0>::buildChannel(int, float, float);
template void kwxcTube3<double, 1>::buildChannel(int, double, double);
template void kwxcTube3<float, 0>::configureFilters(TUBE_SET*, float, float, float);
template void kwxcTube3<double, 1>::configureFilters(TUBE_SET*, double, double, double);
