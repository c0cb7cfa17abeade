#pragma once
// One vacuum-tube amplifier stage: a triode plate follower or a pentode power
// stage (single-ended or push-pull). A static tube law (Koren-style triode and
// pentode equations) is tabulated over the grid-voltage range into two curves,
// channel 0 at the full supply and channel 1 at the sagged supply; first- and
// second-order filters around the table model the cathode bypass, the Miller
// capacitance, coupling capacitors, the dynamic bias shift and the stage's tone.
//
// setup() allocates (the tables) and draws a random number: it runs while the
// owner is prepared, never on the audio thread. The process_* functions run per
// sample and channel (0 or 1) without allocating or locking.
//
// The code is split by concern: kwxcTube3.cpp (construction, templates, tube
// law, operating point), kwxcTube3Setup.cpp (setup and table build),
// kwxcTube3Guards.cpp (record repair and the finiteness net),
// kwxcTube3Paths.cpp (signal paths), kwxcTube3Tone.cpp (tone character, Miller
// corner, long-tailed pair).
#include <random>

#include "II_kwxcTube.h"
#include "kwxTubeSet.h"
#include "kwxcAutoLut.h"
#include "kwxcGenfilter.h"
#include "kwxcLutTransferFunction.h"

template <typename T, int n>
class kwxcTube3 : public kwxcLutTransferFunction<T, n>, public II_kwxcTube
{
public:
    using Filter = kwxcGenfilter<T, n>;
    static constexpr int kBins = 4096;
    static constexpr int kTemplates = 18;
    // Configurations of the record.
    static constexpr int kPlateFollower = 0;
    static constexpr int kPushPull = 2;
    static constexpr int kSingleEnded = 3;

    kwxcTube3();
    virtual ~kwxcTube3();
    kwxcTube3(const kwxcTube3&) = delete;
    kwxcTube3& operator=(const kwxcTube3&) = delete;

    // The tube law at the current plateVoltage: plate current for grid volts x.
    T transferFunction(T x) override;

    void setup(float sampleRate, TUBE_SET* set) override;
    // A module's own default for this stage: record values out of range take
    // its values instead of the tube template's (setup time only).
    void setRepairTemplate(const TUBE_SET& defaults)
    {
        repairTemplate = defaults;
        hasRepairTemplate = true;
    }
    void loadTemplateII(int n_, TUBE_SET& set) override { loadTemplate(n_, set); }
    float getMillerFrequency() override;
    float getBypassFrequency() override;
    float getBypassDB() override;
    virtual bool usingProbeTools() { return false; }

    // Read-only results of the last setup, for the analysis tools: the
    // tabulated curve of table channel 0 over its grid-voltage bounds, the
    // curve looked up as the stage looks it up, the bias voltage and idle
    // current of channel 0 (without the bias adjustment) and the stage's gain.
    const T* transferTable() const { return lut.lookupTable(0); }
    T transferInputMin() const { return lut.getMin(); }
    T transferInputMax() const { return lut.getMax(); }
    T transferAt(T x) const { return lut.lookupUpValue(x, 0); }
    T biasVoltage() const { return nominalBias; }
    T idleCurrentAmps() const { return nominalIdleCurrent; }
    T voltageGain() const { return stageGain; }

    // Fills the whole record with template n (0..17; other numbers give the
    // common values and zero tube constants).
    static void loadTemplate(int n_, TUBE_SET& set);
    static bool isTriode(int n_);
    bool isTriode() const { return isTriode(int(tubeSet.tubeType)); }

    // Operating point of table channel lutChannel.
    void calcIdleCurrent();
    void calcVoltageOnPlate();
    // Steepest slope of table channel lutChannel, output units per volt.
    T measureAmplificationOfLUT(int unused = 0);
    float getFinalStageGain() const;

    void applyToneFilters(T rate, int toneCharacter);
    float calculateMillerBandwidth(T gain);
    void makeLTPpair(kwxcTube3* other, T frequency);

    // Signal paths; supply weights curve 0 by supply and curve 1 by 1 - supply.
    T process_triode(T x, T supply, int channel);
    T process_triode_os(T x, T supply, int channel);
    T process_plate_follower_sag_new2_os(T x, T supply, int channel);
    T process_pentode_os(T x, T xOpposite, T supply, int channel);
    T process_push_pull_sag(T x, T xOpposite, T supply, int channel);
    // K distinct stages, each doing exactly the steps of process_triode or of
    // process_plate_follower_sag_new2_os on its own input, interleaved step by
    // step so that their feedback chains overlap in the processor. Made for
    // K = 2 and 3, and K = 4 at the base rate.
    template <int K>
    static void process_triodes(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply, int channel);
    template <int K>
    static void process_plate_followers_os(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply,
                                           int channel);
    // Offline measurement: a block in place on channel 0 by configuration; a
    // null buffer runs count samples of silence and sets up the DC blocker.
    void processSamples(float* buffer, int count);

    // --- state, read by editors, meters and the owning modules after setup ---
    kwxcAutoLut<kBins, 2, T, n> lut; // channel 0 full supply, channel 1 sagged
    TUBE_SET tubeSet{};              // copy of the last record (after repairs)
    int lutChannel = 0;              // table channel the operating point refers to
    T curveBias[2][2] = {};          // RT: [curve][audio channel]

    Filter outputCouplingFilter;  // F0
    Filter inputToneFilter;       // F1
    Filter inputToneFilterB;      // F2 opposite-phase copy of F1
    Filter cathodeBypassFilter;   // F3
    Filter outputToneFilter;      // F4
    Filter outputToneFilterB;     // F5
    Filter cathodeFilter;         // F6
    Filter cathodeFilterOs;       // F7
    Filter millerFilterCopy;      // F8
    Filter millerFilter;          // F9
    Filter millerFilterOs;        // F10
    Filter cathodeHighPass;       // F11
    Filter cathodeHighPassOs;     // F12
    Filter randomLowPass;         // F13
    Filter distortionFilter;      // F14
    Filter distortionFilterOs;    // F15
    Filter auxHighPass;           // F16
    Filter auxLowPass;            // F17
    Filter biasShiftHighPass;     // F18
    Filter slowLowPass;           // F19
    Filter auxShelfA;             // F20
    Filter auxShelfB;             // F21

    T previousInput[2] = {};  // RT: up-sampler memory, plate follower
    T previousInputA[2] = {}; // RT: up-sampler memory, push-pull in-phase
    T previousInputB[2] = {}; // RT: up-sampler memory, push-pull opposite phase

    Filter upsamplingFilter;   // F22
    Filter downsamplingFilter; // F23
    // The opposite phase of the push-pull 2x path gets its own up-sampling
    // history (same design as F22), so the two grid signals never mix.
    Filter upsamplingFilterB;

    // RT: per audio channel, the plate-follower curve output at rest (curve 0 at
    // the bias), computed by setup. It is the zero reference of the plate
    // follower; it is never taken from a processed sample, so one channel's
    // signal cannot shift the other's. The push-pull paths need no reference:
    // at rest their two halves cancel exactly.
    T idleOutput[2] = {};
    T cathodeFeedback[2] = {};       // RT: per audio channel, acts at the next sample

    int configuration = 0;
    bool singleEnded = false;
    bool pushPull = false;
    T lutInputMin = 0; // table input range, volts
    T lutInputMax = 0;
    bool stageDisabled = false;
    T sampleRate = 44100;
    T gridCurrentThreshold[2] = {100, 100}; // per curve
    T gridCurrentGain = 0;
    kwxcTube3* partner = nullptr; // other half of a long-tailed pair
    T pentodeGain = 1;
    T attenuationGain = 1;
    bool triode = true;
    bool pentode = false;
    T plateVoltage = 0;       // used by the tube law
    T idleCurrent = 0;        // of the current table channel, A
    T nominalIdleCurrent = 0; // of table channel 0
    T nominalBias = 0;        // of table channel 0, without biasAdjust
    T supplyVoltage = 0;      // of the current table channel
    T clipThreshold = 0;      // table value above which the soft clip acts
    Filter pairFilter;        // F24
    T linearSlope[2] = {};    // tangent at the steepest segment, per curve
    T linearOffset[2] = {};
    T stageGain = 1;
    T distortionGain = 1;
    T bypassDB = 0;
    T bypassFrequency = 0;
    T millerFrequency = -1;
    Filter spareFilter; // F25, pass-through
    Filter dcBlocker;   // high-pass after the single-ended measurement path (processSamples)

private:
    TUBE_SET repairTemplate{};
    bool hasRepairTemplate = false;
    void repairRecord(const TUBE_SET& caller);
    void buildChannel(int c, T G, T softClipDecay);
    void configureFilters(TUBE_SET* set, T G, T Gb, T Gu);
    void makeSafe();
    template <bool FullSupply>
    void evaluateCurves(T s, T f, T supply, int channel, T& Y, T& D) const;
    template <bool FullSupply, int K>
    static void plateFollowers(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply, int channel);
    template <bool FullSupply, int K>
    static void plateFollowersOs(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply, int channel);
    template <bool Oversampled, int K>
    static void plateFollowerStep(kwxcTube3* const (&stages)[K], const T (&x)[K], T (&y)[K], T supply, int channel);
    template <bool Oversampled>
    T onePlateFollower(T x, T supply, int channel);
    T pushPullCurves(T a, T b, T supply, int channel) const;
    T gridChain(T x, int channel);

    std::minstd_rand random; // the stage's own generator for randomLowPass
};
