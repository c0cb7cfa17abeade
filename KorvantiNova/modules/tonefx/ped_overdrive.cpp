/*
 * Each sample is driven, filtered, clipped through a diode table, filtered again and mixed with
 * the dry input, in place. The preset record holds the settings; gains, filters and the table are
 * derived from it, and the audio loop reads those derived values. A parameter change writes the
 * record first and then refreshes what depends on it. OnPrepare replays the record through the
 * same parameter handlers, so stored and live settings take one path. Until a diode table exists,
 * blocks pass unchanged.
 */
#include "ped_overdrive.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxFilterMath.h"
#include "kwxRecordRange.h"
#include "kwxFlushDenormal.h"
#include "ulxLog.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// With drive 2 and volume 0 dB the clipper is fed at gain 30 and the output sits at 0 - 16 - 0.5 =
// -16.5 dB.
constexpr float kDefaultDrive = 2.0f;
constexpr float kDefaultTone = 5.0f;
constexpr float kDefaultVolume = 0.0f;
// At 100 per cent the dry gain is zero, so the default sound is fully wet.
constexpr float kDefaultMix = 100.0f;
constexpr float kDefaultBassDb = 0.0f;
constexpr float kDefaultMidDb = 0.0f;

// Diode templates: silicon and germanium.
constexpr int kSiliconDiode = 1;
constexpr int kGermaniumDiode = 2;

// Filter corners in Hz of the processing rate.
constexpr float kInputHighPassHz = 720.484f;
constexpr float kPostLowPassHz = 723.431f;
constexpr float kFilterQ = 0.5f;
constexpr float kBassHz = 190.0f;
constexpr float kMidHz = 450.0f;

// Output volume offset: 16 dB down, and a quarter dB per unit of drive.
constexpr float kVolumeOffsetDb = 16.0f;
// Takes back some of the level that drive adds: drive 10 lowers the output by 2.5 dB more than
// drive 0.
constexpr float kDriveDbPerUnit = 0.25f;
// Bass and mid knobs 0 ... 10 span -8 ... +8 dB.
constexpr float kKnobDbPerUnit = 1.6f;
// Knob 0 gives -8 dB, knob 5 gives 1.6 * 5 - 8 = 0 dB and knob 10 gives +8 dB.
constexpr float kKnobDbOffset = 8.0f;
// The dry share enters ten times louder than the wet one.
constexpr double kDryBoost = 10.0;

// Stored values stay as they came; the working values keep to the controls'
// ranges (drive, tone 0 ... 10, output up to +32 dB, mix 0 ... 100 %, bass and
// mid -24 ... +24 dB), so no value can raise the level without bound. A
// stored output below its range takes the default when prepared; the lowest
// float, minus infinity, still silences.
constexpr float kMaxSetting = 10.0f;
// With drive at 0 the fixed offset still applies, so the highest output gain is 32 - 16 = +16 dB.
constexpr float kMaxWorkingOutputDb = 32.0f;
constexpr float kMaxWorkingMix = 100.0f;
constexpr float kMaxWorkingShelfDb = 24.0f;

// Tone shelf corner and gain against the taper position, position descending.
constexpr iARRAY kToneFreq[11] = {
    {1.0f, 3200.0f}, {0.95f, 700.0f}, {0.9f, 387.0f}, {0.8f, 224.0f}, {0.65f, 80.0f}, {0.5f, 36.0f},
    {0.35f, 80.0f},  {0.2f, 224.0f},  {0.1f, 387.0f}, {0.05f, 700.0f}, {0.0f, 3200.0f},
};
// Uses the same positions as the corner table. Gains change sign around 0.5 while corners mirror:
// 0.8 and 0.2 both use 224 Hz, with +1.4 dB and -1.4 dB. A position added to one table belongs in
// the other, and the length 11 passed to the lookups must follow.
constexpr iARRAY kToneDb[11] = {
    {1.0f, 14.0f},  {0.95f, 5.0f}, {0.9f, 3.0f},   {0.8f, 1.4f},   {0.65f, 0.25f}, {0.5f, 0.0f},
    {0.35f, -0.25f}, {0.2f, -1.4f}, {0.1f, -3.0f}, {0.05f, -5.0f}, {0.0f, -14.0f},
};

// The sanitised value limited to lo ... hi.
float limitTo(float v, float lo, float hi)
{
    // Sanitising comes first because a NaN fails both comparisons below and would be returned
    // unlimited.
    v = kwxSanitizeFloatSilent(v);
    return v > hi ? hi : (v < lo ? lo : v);
}

} // namespace

template <typename T, int Q>
ped_overdrive<T, Q>::ped_overdrive(II_miscModuleEngine* engine)
    : kwxcModuleCore<T, Q>(engine), inputHighPass(1, T(44100)), postLowPass(1, T(44100)),
      toneShelf(1, T(44100)), bassShelf(1, T(44100)), midPeak(1, T(44100))
{
    // Clears the reserved words too, which setDefaults leaves alone.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    std::memset(static_cast<void*>(&diode.diodeSet), 0, sizeof diode.diodeSet);
    diode.top = T(1); // no table yet
    // The guard words get their pattern before the base receives their addresses, so it has valid
    // words to compare from the start.
    guard1 = guard2 = guard3 = guard4 = KWX_GUARD_BYTES;
    this->pCheckGuardBytes00 = &guard1;
    this->pCheckGuardBytes01 = &guard2;
    this->pCheckGuardBytes02 = &guard3;
    this->pCheckGuardBytes03 = &guard4;
    setDefaults();
}

template <typename T, int Q>
ped_overdrive<T, Q>::~ped_overdrive() = default;

template <typename T, int Q>
kwxcModuleCore<float, 0>* ped_overdrive<T, Q>::allocator_f0(II_miscModuleEngine* engine)
{
    // The built type is fixed here and does not depend on the T and Q of the class it is called
    // through.
    return kwxNewModule<ped_overdrive<float, 0>>(engine);
}

template <typename T, int Q>
kwxcModuleCore<double, 1>* ped_overdrive<T, Q>::allocator_d1(II_miscModuleEngine* engine)
{
    return kwxNewModule<ped_overdrive<double, 1>>(engine);
}

template <typename T, int Q>
const char* ped_overdrive<T, Q>::getName()
{
    return "ped_overdrive";
}

template <typename T, int Q>
int ped_overdrive<T, Q>::getCategory()
{
    return 5;
}

template <typename T, int Q>
int ped_overdrive<T, Q>::OnDefaultProcessingChannels()
{
    // One channel is the default only; processSamples handles up to two.
    return 1;
}

// The reserved words stay: they may carry what a newer version wrote.
template <typename T, int Q>
void ped_overdrive<T, Q>::setDefaults()
{
    preset.drive = kDefaultDrive;
    preset.tone = kDefaultTone;
    preset.volume = kDefaultVolume;
    preset.germanium = false;
    preset.mix = kDefaultMix;
    preset.bass = kDefaultBassDb;
    preset.mid = kDefaultMidDb;
}

template <typename T, int Q>
float ped_overdrive<T, Q>::toneTaper(float tone)
{
    // Centres the knob: tone 5 gives c = 0, and the ends give -0.5 and +0.5.
    const float c = 0.1f * tone - 0.5f;
    const float s = c > 0.0f ? 1.0f : -1.0f;
    // The logarithm makes the position move fastest near the middle of the knob. Tone 6 gives c =
    // 0.1 and bend = ln 201 / ln 1001, about 0.77, hence position 0.88. Dividing by ln 1001 makes
    // the bend exactly 1 at either end, so positions stay within 0 ... 1 for tones 0 ... 10.
    const float bend = static_cast<float>(std::log(1.0 + 1000.0 * 2.0 * std::fabs(static_cast<double>(c))) /
                                          std::log(1001.0));
    return 0.5f + s * 0.5f * bend;
}

template <typename T, int Q>
float ped_overdrive<T, Q>::toneFreq(float position)
{
    return getInterArray(kToneFreq, 11, position);
}

template <typename T, int Q>
float ped_overdrive<T, Q>::toneDb(float position)
{
    return getInterArray(kToneDb, 11, position);
}

template <typename T, int Q>
void ped_overdrive<T, Q>::rebuildDiode()
{
    DIODE_SET set;
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    kwxcDiode<T, Q>::loadTemplate(preset.germanium ? kGermaniumDiode : kSiliconDiode, set);
    diode.setup(&set); // builds and smooths the 8192-entry table over 0 ... 30
    // Processing depends on this flag, so it follows the actual table pointer rather than assuming
    // that setup succeeded.
    tableReady = diode.lut.getTable(0) != nullptr;
}

template <typename T, int Q>
void ped_overdrive<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    // A stored volume outside its control's range is no setting of it.
    preset.volume = kwxRecordLevelDb(preset.volume, -kMaxWorkingOutputDb, kMaxWorkingOutputDb, kDefaultVolume,
                                     "PRESET_PED_OVERDRIVE", "volume");
    const T rate = static_cast<T>(this->getSampleRate());
    rebuildDiode();
    // Applying drive applies the stored volume as well, which is why volume has no call of its own
    // here and must be checked beforehand.
    this->paramToCore(KVN_PED_DRIVE_OWN, static_cast<float>(preset.drive));
    inputHighPass.setupHP(rate, T(kInputHighPassHz), T(kFilterQ));
    postLowPass.setupLP(rate, T(kPostLowPassHz), T(kFilterQ));
    // Only rate and type are set at this point; corner and gain arrive with the tone parameter
    // further down.
    toneShelf.setSamplerate(rate);
    toneShelf.setType(kwxcGenfilter<T, Q>::kHighShelf);
    // The two shelving and peak filters start at 0 dB, so the bass and mid parameters must be
    // applied after these setups or their gains would be lost.
    bassShelf.setupLS(rate, T(kBassHz), T(0), T(kFilterQ));
    midPeak.setupEQ(rate, T(kMidHz), T(0), T(kFilterQ));
    this->paramToCore(KVN_PED_TONE_OWN, static_cast<float>(preset.tone));
    this->paramToCore(KVN_PED_MIX_OWN, static_cast<float>(preset.mix));
    this->paramToCore(KVN_PED_BASS_DB, static_cast<float>(preset.bass));
    this->paramToCore(KVN_PED_MID_DB, static_cast<float>(preset.mid));
}

template <typename T, int Q>
void ped_overdrive<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void ped_overdrive<T, Q>::OnClearState()
{
    // Only the filters carry signal from one sample to the next; gains and the clip table are
    // settings and stay.
    for (kwxcGenfilter<T, Q>* f : {&inputHighPass, &postLowPass, &toneShelf, &bassShelf, &midPeak})
        f->clearState();
}

template <typename T, int Q>
kwxModulePanel* ped_overdrive<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void ped_overdrive<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (frames <= 0 || channelCount <= 0 || !tableReady)
        return; // never prepared: no table and no gains, the block passes
    // Channels beyond the second are left as they arrived.
    const int count = channelCount > 2 ? 2 : channelCount;
    const T drive = driveGain;
    const T wet = wetGain;
    const T dry = dryGain;
    const T out = outputGain;
    for (int c = 0; c < count; ++c) {
        T* s = channels[c].data;
        for (int n = 0; n < frames; ++n) {
            const T x = s[n];
            // The channel index selects the filter's own history, so the two channels do not mix.
            // An input of 0.1 at drive 2 enters the high-pass as 3.
            const T y = inputHighPass.inline_process_1st_denorm(drive * x, c);
            const T sign = y >= T(0) ? T(1) : T(-1); // NaN counts as negative
            // The table covers magnitudes only, so the curve is looked up with |y| and the sign
            // put back afterwards, which makes clipping symmetrical. For y = -3 the value at 3 is
            // subtracted from x.
            const T clipped = diode.lut.lookupUpValue(std::fabs(y), 0);
            T g = x + sign * clipped;
            g = postLowPass.inline_process_1st_denorm(g, c);
            g = toneShelf.inline_process_1st_denorm(g, c);
            g = bassShelf.inline_process_1st_denorm(g, c);
            g = midPeak.inline_process_2nd_denorm(g, c);
            // x still holds the untouched input although s[n] is overwritten here. At mix 50 the
            // sum is 5x + 0.5g before the output gain.
            s[n] = (x * dry * T(kDryBoost) + g * wet) * out; // the dry share is boosted tenfold
        }
    }
}

template <typename T, int Q>
bool ped_overdrive<T, Q>::OnSetPreset(char* data, int size)
{
    // Null data selects the defaults. Either way this method changes the record alone; the working
    // gains, filters and table follow when OnPrepare or a parameter call applies it.
    if (data == nullptr) {
        setDefaults();
        return true;
    }
    kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int ped_overdrive<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* ped_overdrive<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool ped_overdrive<T, Q>::OnParamToCore(int id, float f, int, bool b)
{
    switch (id) {
    case KVN_PED_DRIVE:
    case KVN_PED_DRIVE_OWN: {
        preset.drive = f;
        const float d = limitTo(preset.drive, 0.0f, kMaxSetting);
        driveGain = static_cast<T>(10.0f * (d + 1.0f));
        // The output gain contains a drive term, so it has to be recomputed whenever drive
        // changes.
        this->paramToCore(KVN_PED_VOLUME_OWN, static_cast<float>(preset.volume));
        return true;
    }
    case KVN_PED_VOLUME:
    case KVN_PED_VOLUME_OWN: {
        preset.volume = f;
        const float d = limitTo(preset.drive, 0.0f, kMaxSetting);
        // Only the upper end is limited: a lower bound would lift the silence value to an audible
        // level.
        float volume = preset.volume; // sanitised read
        if (volume > kMaxWorkingOutputDb)
            volume = kMaxWorkingOutputDb;
        const float dB = volume - kVolumeOffsetDb - d * kDriveDbPerUnit;
        outputGain = static_cast<T>(kwxDbToGain(dB)); // the silence value gives 0
        return true;
    }
    case KVN_PED_TONE:
    case KVN_PED_TONE_OWN: {
        preset.tone = f;
        // The limit keeps the taper within the tables' positions. One position feeds both lookups,
        // so corner and gain move together.
        const float h = toneTaper(limitTo(preset.tone, 0.0f, kMaxSetting));
        toneShelf.setFreq(static_cast<T>(toneFreq(h)));
        toneShelf.setDB(static_cast<T>(toneDb(h)));
        return true;
    }
    case KVN_PED_GERMANIUM:
        preset.germanium = b;
        rebuildDiode();
        return true;
    case KVN_PED_MIX:
    case KVN_PED_MIX_OWN: {
        preset.mix = f;
        const float w = 0.01f * limitTo(preset.mix, 0.0f, kMaxWorkingMix);
        wetGain = static_cast<T>(w);
        // Wet and dry always add up to 1, before the dry boost is applied.
        dryGain = T(1) - static_cast<T>(w);
        return true;
    }
    case KVN_PED_BASS_DB:
        preset.bass = f;
        bassShelf.setDB(static_cast<T>(limitTo(preset.bass, -kMaxWorkingShelfDb, kMaxWorkingShelfDb)));
        return true;
    case KVN_PED_BASS_KNOB:
        // The record keeps decibels whichever identifier was used, so a knob value is converted
        // before it is stored.
        preset.bass = kKnobDbPerUnit * f - kKnobDbOffset;
        bassShelf.setDB(static_cast<T>(limitTo(preset.bass, -kMaxWorkingShelfDb, kMaxWorkingShelfDb)));
        return true;
    case KVN_PED_MID_DB:
        preset.mid = f;
        midPeak.setDB(static_cast<T>(limitTo(preset.mid, -kMaxWorkingShelfDb, kMaxWorkingShelfDb)));
        return true;
    case KVN_PED_MID_KNOB:
        preset.mid = kKnobDbPerUnit * f - kKnobDbOffset;
        midPeak.setDB(static_cast<T>(limitTo(preset.mid, -kMaxWorkingShelfDb, kMaxWorkingShelfDb)));
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool ped_overdrive<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    // Answers come from the record, not the working values: a stored drive of 12 reads back as 12
    // although it acts as 10. An unknown identifier returns false and leaves the outputs
    // untouched.
    switch (id) {
    case KVN_PED_DRIVE:
    case KVN_PED_DRIVE_OWN:
        f = preset.drive;
        return true;
    case KVN_PED_TONE:
    case KVN_PED_TONE_OWN:
        f = preset.tone;
        return true;
    case KVN_PED_VOLUME:
    case KVN_PED_VOLUME_OWN:
        f = preset.volume;
        return true;
    case KVN_PED_GERMANIUM:
        b = preset.germanium;
        return true;
    case KVN_PED_MIX:
    case KVN_PED_MIX_OWN:
        f = preset.mix;
        return true;
    case KVN_PED_BASS_DB:
        f = preset.bass;
        return true;
    case KVN_PED_BASS_KNOB:
        // Inverse of the knob conversion: 0 dB reads as 8 / 1.6 = 5. A bass set directly beyond 8
        // dB reads as a knob value outside 0 ... 10.
        f = (static_cast<float>(preset.bass) + kKnobDbOffset) / kKnobDbPerUnit;
        return true;
    case KVN_PED_MID_DB:
        f = preset.mid;
        return true;
    case KVN_PED_MID_KNOB:
        f = (static_cast<float>(preset.mid) + kKnobDbOffset) / kKnobDbPerUnit;
        return true;
    default:
        return false;
    }
}

// The member bodies exist only in this source and the header declares these two instantiations
// extern, so another T and Q pair would need its own line in both places.
template class ped_overdrive<float, 0>;
template class ped_overdrive<double, 1>;
