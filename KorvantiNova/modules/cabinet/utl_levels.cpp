/*
 * Applies a dB trim in place to at most two channels while metering them. The level lives in the
 * preset record as dB and in gain as a linear factor; loading a preset changes only the record,
 * and gain follows in OnPrepare or when the level parameter is set. processSamples works with that
 * gain and updates the meters and the peak, which OnParamFromCore turns back into dB.
 */
#include "utl_levels.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxRecordRange.h"
#include "ulxLog.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// dB to gain and back with the system's constant, not 20 / ln 10.
constexpr double kDbPerNeper = 8.656;
// Per-block meter fall.
constexpr double kMeterKeep = 0.9;
// Adds up to 1 with the keep factor, so a steady signal holds its reading; a meter at 1.0 followed
// by a block peaking at 0.5 falls to 0.95.
constexpr double kMeterTake = 0.1;

// The level control's range: a stored level outside it works as 0 dB, so no
// value can raise the output without bound or silence it unasked; the lowest
// float, minus infinity, silences.
constexpr float kMaxLevelDb = 32.0f;

float gainOf(float db)
{
    if (db == -FLT_MAX)
        return 0.0f;
    if (db > kMaxLevelDb)
        db = kMaxLevelDb;
    // 6 dB gives exp(6 / 8.656), about 2.0; the 32 dB ceiling gives about 40.3.
    return std::exp(db / static_cast<float>(kDbPerNeper));
}

} // namespace

template <typename T, int Q>
utl_levels<T, Q>::utl_levels(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    preset.levelDb = 0.0f;
}

template <typename T, int Q>
utl_levels<T, Q>::~utl_levels() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* utl_levels<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<utl_levels<T, Q>>(engine);
}

template <typename T, int Q>
const char* utl_levels<T, Q>::getName()
{
    return "utl_levels";
}

template <typename T, int Q>
int utl_levels<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
kwxModulePanel* utl_levels<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
float utl_levels<T, Q>::toDb(float v)
{
    // Negated so that NaN also leaves here, and log never sees zero.
    if (!(v > 0.0f))
        return -FLT_MAX;
    return static_cast<float>(4.328 * 2.0 * std::log(static_cast<double>(v)));
}

template <typename T, int Q>
void utl_levels<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    // A stored level outside its control's range is no setting of it: 0 dB.
    float32le sanitised;
    sanitised = float(preset.levelDb); // NaN and the infinities read as 0.5
    const float stored = kwxRecordLevelDb(sanitised, -kMaxLevelDb, kMaxLevelDb, 0.0f, "PRESET_UTL_LEVELS", "levelDb");
    this->paramToCore(KVN_LEVELS_LEVEL, stored);
    this->paramToCore(KVN_LEVELS_RESET_PEAK, true);
    meter[0] = meter[1] = T(0);
}

template <typename T, int Q>
void utl_levels<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void utl_levels<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channels == nullptr || channelCount < 1)
        return;
    // Channels past the second are left untouched.
    const int K = channelCount > 2 ? 2 : channelCount;
    const T g = gain;
    T p = peak;
    for (int c = 0; c < K; ++c) {
        T* x = channels[c].data;
        T m = T(0);
        for (int i = 0; i < frames; ++i) {
            // Compared before the gain is applied, so the held peak does not depend on the trim.
            if (x[i] > p)
                p = x[i];
            const T y = x[i] * g;
            const T a = std::fabs(y);
            if (a > m)
                m = a;
            x[i] = y;
        }
        // The fall is one step per call whatever the frame count, so shorter blocks make the meter
        // drop faster.
        if (m > meter[c])
            meter[c] = m;
        else
            meter[c] = static_cast<T>(kMeterKeep) * meter[c] + static_cast<T>(kMeterTake) * m;
    }
    peak = p;
    // A mono signal shows on both meters.
    if (K == 1)
        meter[1] = meter[0];
}

template <typename T, int Q>
bool utl_levels<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr) {
        preset.levelDb = 0.0f;
        return true;
    }
    kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int utl_levels<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* utl_levels<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool utl_levels<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    switch (id) {
    case KVN_LEVELS_LEVEL:
        // The record keeps the value as given while gainOf limits the gain: 40 dB reads back as 40
        // but sounds as 32.
        preset.levelDb = f;
        gain = static_cast<T>(gainOf(kwxSanitizeFloatSilent(f)));
        return true;
    case KVN_LEVELS_RESET_PEAK:
        // Zero reads as the lowest float in toDb until a positive sample arrives.
        peak = T(0);
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool utl_levels<T, Q>::OnParamFromCore(int id, float& f, int&, bool&)
{
    switch (id) {
    case KVN_LEVELS_LEVEL:
        f = preset.levelDb;
        return true;
    case KVN_LEVELS_METER_1:
        f = toDb(static_cast<float>(meter[0]));
        return true;
    case KVN_LEVELS_METER_2:
        f = toDb(static_cast<float>(meter[1]));
        return true;
    case KVN_LEVELS_PEAK:
        f = toDb(static_cast<float>(peak));
        return true;
    default:
        return false;
    }
}

// The member bodies are visible only here, so another pair of T and Q needs its own line.
template class utl_levels<float, 0>;
template class utl_levels<double, 1>;
