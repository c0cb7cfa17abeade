// Factory records of the Glowcrest family. The preamp and the power amp start
// from the amplifier's voicing with their own differences.
#include <cstring>

#include "PRESET_TARVEXGLOWCREST.h"
#include "kwxcDiodeGate.h"
#include "kwxcPowerSupply.h"
#include "kwxcSignalIO.h"
#include "kwxcTransformer.h"
#include "kwxcTube3.h"

namespace {

constexpr int kTriode12AX7 = 1;    // "12AX7 / ECC83 Triode (Std)"
constexpr int kPentode6L6 = 10;    // "6L6GC / 5881 Pentode"
constexpr int kToneStackGlowcrestClean = 18;
constexpr int kToneStackGlowcrestLead = 19;
constexpr int kRectifierTemplate = 4;
constexpr int kTransformerTemplate = 5;
constexpr int kDiodeGateAnyKind = -1;
constexpr int kPushPull = 2;
constexpr const char* kReverbName = "Amps/Glowcrest.ewav";

using Tube = kwxcTube3<float, 0>;

// Writes four words only; any other field of the set keeps what it held before the call.
void toneStack(TONESTACK_SET& s, float bass, float middle, float treble, int type)
{
    s.bass = bass;
    s.middle = middle;
    s.treble = treble;
    s.type = type;
}

// A 12AX7 plate follower with the words every Glowcrest triode sets.
void triode(TUBE_SET& s, float coupling, float vpp, float rk, float plateLoad, float rg)
{
    // The template goes in first because it would overwrite the words below if loaded later; for
    // the same reason callers set the cathode capacitor words after this call.
    Tube::loadTemplate(kTriode12AX7, s);
    s.couplingFrequency = coupling;
    s.vpp = vpp;
    s.cathodeResistor = rk;
    s.plateLoad = plateLoad;
    s.gridResistor = rg;
}

// Fills the two drivers and the output stage, which the three records share apart from two
// numbers: the amplifier passes 420 and 220, the preamp and the power amp 380 and 400.
void driverTubes(PRESET_TARVEXGLOWCREST& r, float vpp, float v3aPlateLoad)
{
    triode(r.tubeV3A, 2.0f, vpp, 1.5f, v3aPlateLoad, 1.0f);
    r.tubeV3A.cathodeCapacitor = 22.0f;
    triode(r.tubeV3B, 2.0f, vpp, 1.5f, 100.0f, 1.0f);
    r.tubeV3B.noCathodeCapacitor = true;
    r.tubeV3B.normaliseGain = true;

    Tube::loadTemplate(kPentode6L6, r.tubeOutputStage);
    r.tubeOutputStage.vpp = 480.0f;
    r.tubeOutputStage.classAB = 0.25f;
    r.tubeOutputStage.configuration = kPushPull;
    r.tubeOutputStage.cathodeResistor = 0.0f;
    r.tubeOutputStage.cathodeCapacitor = 0.01f;
    r.tubeOutputStage.plateLoad = 4.0f;
}

// V2B takes its own supply value, 40 above the others in both callers: 420 against 380 in the
// amplifier, 380 against 340 in the preamp.
void preampTubes(PRESET_TARVEXGLOWCREST& r, float vppFirst, float vppV2B)
{
    triode(r.tubeV1A, 17.0f, vppFirst, 1.5f, 150.0f, 50.0f);
    r.tubeV1A.cathodeCapacitor = 22.0f;
    triode(r.tubeV1BNoCap, 12.0f, vppFirst, 2.2f, 150.0f, 1.0f);
    r.tubeV1BNoCap.noCathodeCapacitor = true;
    // V1B is stored twice, without and with its cathode capacitor. The copy has to follow the last
    // change to the first set and precede the two lines below, so that the pair differs in the
    // capacitor words alone.
    std::memcpy(static_cast<void*>(&r.tubeV1BCap), &r.tubeV1BNoCap, sizeof(TUBE_SET));
    r.tubeV1BCap.cathodeCapacitor = 0.47f;
    r.tubeV1BCap.noCathodeCapacitor = false;
    triode(r.tubeV2A, 5.0f, vppFirst, 1.5f, 150.0f, 1.0f);
    r.tubeV2A.noCathodeCapacitor = true;
    triode(r.tubeV2B, 25.0f, vppV2B, 1.5f, 100.0f, 260.0f);
    r.tubeV2B.cathodeCapacitor = 22.0f;
}

void diodeGate(DIODEGATE_SET& g)
{
    // The three values below replace the template's, so they must stay after the load.
    kwxcDiodeGate<float, 0>::loadTemplate(&g, kDiodeGateAnyKind);
    g.potPosition = 5.0f;
    g.loadGainDb = -3.5f;
    g.controlGainDb = 0.0f;
}

void transformer(TRANSFORMER_SET& t)
{
    kwxcTransformer<float, 0>::loadTemplate(kTransformerTemplate, t);
    t.matchingCoefficient = 0.31f;
    t.secondaryLowPass = 10000.0f;
}

void reverb(FFT_CONVOLVER_SET& s, float wet)
{
    // Clearing the whole field and copying at most its size minus one leaves a terminator in place
    // and no stray bytes behind the name.
    std::memset(s.fileName, 0, sizeof s.fileName);
    std::strncpy(s.fileName, kReverbName, sizeof s.fileName - 1);
    // prepareReverb puts the shared reverb folder in front of a relative name, so the name must
    // not start with a slash.
    s.nameIsRelative = true;
    s.halfRate = true;
    // The stored wet is a tenth of the reverb parameter's value: the amplifier's 5 reads back as
    // 50, and 0 leaves the reverb off.
    s.wet = wet;
    s.reservedWord = 0;
}

void signalBank(SIGNALIO_SET& s, float inputLevel)
{
    kwxcSignalIO<float, 0>::loadTemplate(&s);
    s.inputLevel = inputLevel;
}

} // namespace

void glowcrestWriteAmpDefaults(PRESET_TARVEXGLOWCREST& r)
{
    signalBank(r.signalIO, 0.08f);
    r.cleanChannel = true;
    r.feedbackTrim = 1.0f;
    toneStack(r.tonestackClean, 8.0f, 4.0f, 6.0f, kToneStackGlowcrestClean);
    toneStack(r.tonestackLead, 6.0f, 4.0f, 7.0f, kToneStackGlowcrestLead);
    r.cleanGain = 2.0f;
    r.leadGain = 5.0f;
    r.secondGain = 5.0f;
    r.gainBoost = false;
    r.volumeBoost = false;
    // 0 is not unity here: the family subtracts 16 dB from the stored adjust, so the factory
    // setting gives an output gain of -16 dB.
    r.outputAdjust = 0.0f;
    r.bright = true;

    preampTubes(r, 380.0f, 420.0f);
    driverTubes(r, 420.0f, 220.0f);

    diodeGate(r.diodeGate);
    kwxcPowerSupply<float, 0>::loadTemplate(kRectifierTemplate, r.rectifier);
    r.rectifier.tapCapacitor = 15.0f;
    r.rectifier.drain = 0.005f;
    r.rectifier.chargeSpeed = 0.0008f;
    r.rectifier.influence = 0.0f;
    transformer(r.transformer);
    r.presence = 10.0f;
    r.resonance = 10.0f;
    r.feedbackAmount = 1.0f;
    reverb(r.reverb, 5.0f);
}

void glowcrestWritePreDefaults(PRESET_TARVEXGLOWCREST& r)
{
    signalBank(r.signalIO, 0.02f);
    r.cleanChannel = true;
    r.feedbackTrim = 1.0f;
    toneStack(r.tonestackClean, 6.0f, 4.0f, 10.0f, kToneStackGlowcrestClean);
    toneStack(r.tonestackLead, 6.0f, 4.0f, 7.0f, kToneStackGlowcrestLead);
    r.cleanGain = 10.0f;
    r.leadGain = 5.0f;
    r.secondGain = 5.0f;
    r.gainBoost = false;
    r.volumeBoost = false;
    r.outputAdjust = 0.0f;
    r.bright = true;

    preampTubes(r, 340.0f, 380.0f);
    driverTubes(r, 380.0f, 400.0f);

    diodeGate(r.diodeGate);
    kwxcPowerSupply<float, 0>::loadTemplate(kRectifierTemplate, r.rectifier);
    // Only this word departs from the template; drain, charge speed and influence stay as loaded,
    // unlike in the amplifier's record.
    r.rectifier.tapCapacitor = 5.0f;
    transformer(r.transformer);
    r.presence = 5.0f;
    r.resonance = 5.0f;
    r.feedbackAmount = 1.0f;
    reverb(r.reverb, 0.0f);
}

void glowcrestWritePowerDefaults(PRESET_TARVEXGLOWCREST& r)
{
    // The five preamp tube sets are left as they are.
    signalBank(r.signalIO, 10.0f);
    r.cleanChannel = true;
    toneStack(r.tonestackClean, 6.0f, 4.0f, 10.0f, kToneStackGlowcrestClean);
    r.bright = true;
    r.cleanGain = 10.0f;
    toneStack(r.tonestackLead, 6.0f, 4.0f, 7.0f, kToneStackGlowcrestLead);
    r.leadGain = 5.0f;
    r.secondGain = 5.0f;
    r.gainBoost = false;
    r.volumeBoost = false;
    r.presence = 5.0f;
    r.resonance = 5.0f;
    r.outputAdjust = 0.0f;
    r.feedbackAmount = 1.0f;
    r.feedbackTrim = 1.0f;

    driverTubes(r, 380.0f, 400.0f);

    diodeGate(r.diodeGate);
    // No template is loaded for the rectifier or the transformer here, so a field that is not
    // named below keeps what the record already held.
    RECTIFIER_SET& s = r.rectifier;
    s.type = kRectifierTemplate;
    s.reservedFlag = false;
    s.drain = 0.02f;
    s.chargeSpeed = 0.0008f;
    s.tapCapacitor = 5.0f;
    s.enabled = true;
    s.influence = 0.1f;
    TRANSFORMER_SET& t = r.transformer;
    t.matching = 5;
    t.primaryHighPass = 10.0f;
    t.secondaryLowPass = 10000.0f;
    t.directContribution = 0.05f;
    t.matchingCoefficient = 0.31f;
    t.fluxLeakage = 0.0003f;
    reverb(r.reverb, 0.0f);
}
