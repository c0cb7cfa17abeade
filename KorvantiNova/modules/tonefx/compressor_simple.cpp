#include "compressor_simple.h"

#include "kwxRecordRange.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxFilterMath.h"
#include "kwxFlushDenormal.h"
#include "ulxLog.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {
constexpr float kDefaultThresholdDb = -48.0f;
constexpr float kDefaultCompression = 500.0f; // 100 x the panel value 5
constexpr float kDefaultSpeedMs = 100.0f;
constexpr float kDefaultOutputDb = 0.0f;
constexpr float kCompressionScale = 100.0f;
// Below 1 the knee would expand instead of compress.
constexpr float kMinCompression = 1.0f;
// Level whose gain the make-up cancels (-18 dB on the 8.656 scale).
constexpr double kReferenceLevel = 0.125;
// Ceiling of the detector input; the table covers levels 0 ... 20.
constexpr double kDetectorCeiling = 20.0;
// Stored values stay as they came; the working ones keep to the controls'
// ranges where they raise the level: output level and compression no higher
// than the controls' tops. A stored output level outside its range takes the
// default when prepared; the lowest float, minus infinity, still silences.
constexpr float kMaxOutputDb = 16.0f;
constexpr float kMaxCompression = kCompressionScale * 10.0f;

} // namespace

template <typename T, int Q>
compressor_simple<T, Q>::compressor_simple(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
}

template <typename T, int Q>
compressor_simple<T, Q>::~compressor_simple() = default;

template <typename T, int Q>
kwxcModuleCore<float, 0>* compressor_simple<T, Q>::allocator_f0(II_miscModuleEngine* engine)
{
    return kwxNewModule<compressor_simple<float, 0>>(engine);
}

template <typename T, int Q>
kwxcModuleCore<double, 1>* compressor_simple<T, Q>::allocator_d1(II_miscModuleEngine* engine)
{
    return kwxNewModule<compressor_simple<double, 1>>(engine);
}

template <typename T, int Q>
const char* compressor_simple<T, Q>::getName()
{
    return "compressor_simple";
}

template <typename T, int Q>
int compressor_simple<T, Q>::getCategory()
{
    return 5;
}

template <typename T, int Q>
int compressor_simple<T, Q>::OnDefaultProcessingChannels()
{
    return 1;
}

// The reserved words stay: they may carry what a newer version wrote.
template <typename T, int Q>
void compressor_simple<T, Q>::setDefaults()
{
    preset.set.thresholdDb = kDefaultThresholdDb;
    preset.set.curveFactor = kDefaultCompression;
    preset.set.speedMs = kDefaultSpeedMs;
    preset.outputLevelDb = kDefaultOutputDb;
}

template <typename T, int Q>
SIMPLECOMPRESSOR_SET compressor_simple<T, Q>::workingSet() const
{
    SIMPLECOMPRESSOR_SET s;
    std::memcpy(static_cast<void*>(&s), &preset.set, sizeof s);
    const float k = preset.set.curveFactor; // sanitised read
    if (!(k >= kMinCompression))
        s.curveFactor = kMinCompression;
    else if (k > kMaxCompression)
        s.curveFactor = kMaxCompression;
    return s;
}

template <typename T, int Q>
void compressor_simple<T, Q>::setupCompressors(bool resetEnvelope)
{
    const SIMPLECOMPRESSOR_SET s = workingSet();
    const T rate = static_cast<T>(this->getSampleRate());
    comp[0].setup(rate, &s, resetEnvelope);
    comp[1].setup(rate, &s, resetEnvelope);
}

template <typename T, int Q>
void compressor_simple<T, Q>::computeMakeupGain()
{
    float dB = preset.outputLevelDb;
    if (dB > kMaxOutputDb)
        dB = kMaxOutputDb;
    // Single precision in both engines, so both hold the same level.
    const T level = static_cast<T>(kwxDbToGain(dB));
    const T g0 = comp[0].gainTable.lookupUpValue(T(kReferenceLevel), 0);
    // No usable gain at the reference (no table yet, or a record whose curve
    // gives a gain so small that the quotient overflows): the level alone.
    const T makeup = g0 > T(0) ? level / g0 : level;
    makeupGain = std::isfinite(makeup) ? makeup : level;
}

template <typename T, int Q>
void compressor_simple<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    // A stored level outside its control's range is no setting of it.
    preset.outputLevelDb = kwxRecordLevelDb(preset.outputLevelDb, -kMaxOutputDb, kMaxOutputDb, kDefaultOutputDb,
                                            "PRESET_COMPRESSOR_SIMPLE", "outputLevelDb");
    setupCompressors(true);
    computeMakeupGain();
}

template <typename T, int Q>
void compressor_simple<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
void compressor_simple<T, Q>::OnClearState()
{
    for (kwxcSimpleCompressor<T, Q>& k : comp) {
        k.smoothing.clearState();
        k.level = T(0);
    }
}

template <typename T, int Q>
kwxModulePanel* compressor_simple<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
void compressor_simple<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (frames <= 0 || channelCount <= 0)
        return;
    const int count = channelCount > 2 ? 2 : channelCount;
    const T ceiling = T(kDetectorCeiling);
    const T makeup = makeupGain;
    for (int c = 0; c < count; ++c) {
        kwxcSimpleCompressor<T, Q>& k = comp[c];
        if (!k.ready)
            continue; // never prepared: no table to read, the block passes
        T* s = channels[c].data;
        const T b0 = k.smoothing.b0_1st;
        const T b1 = k.smoothing.b1_1st;
        const T a1 = k.smoothing.pole1;
        T x1 = k.smoothing.x1[0];
        T y1 = k.smoothing.y1[0];
        for (int n = 0; n < frames; ++n) {
            const T x = s[n];
            const T m = std::fabs(x);
            const T e = m < ceiling ? m : ceiling; // NaN feeds the ceiling
            T y = b0 * e + b1 * x1 + a1 * y1;
            y = kwxFlushDenormal(y);
            y1 = y;
            x1 = e;
            const T g = k.gainTable.lookupUpValue(y, 0);
            s[n] = x * g * makeup;
        }
        k.smoothing.x1[0] = x1;
        k.smoothing.y1[0] = y1;
        k.level = y1;
    }
}

template <typename T, int Q>
float compressor_simple<T, Q>::gainReductionDb()
{
    if (!comp[0].ready)
        return 0.0f;
    const float g = static_cast<float>(comp[0].gainTable.lookupUpValue(comp[0].level, 0));
    return kwxGainToDb(g); // the silence value when g is 0 or less
}

template <typename T, int Q>
bool compressor_simple<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr) {
        setDefaults();
        return true;
    }
    kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int compressor_simple<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* compressor_simple<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

template <typename T, int Q>
bool compressor_simple<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    switch (id) {
    case KVN_COMP_COMPRESSION: {
        float k = kCompressionScale * f;
        if (!(k >= kMinCompression))
            k = kMinCompression; // also a NaN
        preset.set.curveFactor = k;
        setupCompressors(false);
        computeMakeupGain();
        return true;
    }
    case KVN_COMP_THRESHOLD:
        preset.set.thresholdDb = f;
        setupCompressors(false);
        computeMakeupGain();
        return true;
    case KVN_COMP_OUTPUT_LEVEL:
        preset.outputLevelDb = f;
        computeMakeupGain();
        return true;
    case KVN_COMP_SPEED: {
        preset.set.speedMs = f;
        const T ms = static_cast<T>(static_cast<float>(preset.set.speedMs));
        comp[0].setSpeedMs(ms);
        comp[1].setSpeedMs(ms);
        return true;
    }
    default:
        return false;
    }
}

template <typename T, int Q>
bool compressor_simple<T, Q>::OnParamFromCore(int id, float& f, int&, bool&)
{
    switch (id) {
    case KVN_COMP_COMPRESSION:
        f = static_cast<float>(preset.set.curveFactor) / kCompressionScale;
        return true;
    case KVN_COMP_THRESHOLD:
        f = preset.set.thresholdDb;
        return true;
    case KVN_COMP_OUTPUT_LEVEL:
        f = preset.outputLevelDb;
        return true;
    case KVN_COMP_SPEED:
        f = preset.set.speedMs;
        return true;
    case KVN_COMP_GAIN_REDUCTION:
        f = gainReductionDb();
        return true;
    default:
        return false;
    }
}

template class compressor_simple<float, 0>;
template class compressor_simple<double, 1>;
