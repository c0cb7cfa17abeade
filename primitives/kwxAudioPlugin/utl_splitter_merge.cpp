/*
 * Mixes paths A and B into the main stream with gains worked out in advance. Construction, a
 * loaded preset and a parameter change each end in updateGains, and processSamplesFX reads just
 * the resulting gains. Code that writes the record and skips that step leaves the old mix playing.
 */
#include "utl_splitter_merge.h"

#include "kwxModulePanelBridge.h"

#include <algorithm>
#include <new>

namespace {

// Settings run 0 ... 100; anything outside is a broken record or caller.
float clampSetting(float v)
{
    // The argument order matters: with 0 first, std::max returns 0 for a value that is not a
    // number.
    return std::min(100.0f, std::max(0.0f, v));
}

} // namespace

template <typename T, int Q>
utl_splitter_merge<T, Q>::utl_splitter_merge(II_miscModuleEngine* engine) : utl_splitter_a<T, Q>(engine)
{
    // The base constructor sets the defaults but computes no gains; with everything at 50, both
    // paths get 0.5.
    updateGains();
}

template <typename T, int Q>
utl_splitter_merge<T, Q>::~utl_splitter_merge() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* utl_splitter_merge<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return new (std::nothrow) utl_splitter_merge<T, Q>(engine);
}

template <typename T, int Q>
const char* utl_splitter_merge<T, Q>::getName()
{
    return "utl_splitter_merge";
}

template <typename T, int Q>
int utl_splitter_merge<T, Q>::isSplitterModule()
{
    return 3;
}

template <typename T, int Q>
kwxModulePanel* utl_splitter_merge<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
    if (hooks.createMergePanel == nullptr)
        return nullptr;
    return hooks.createMergePanel(gui, this, this->engine->getNativeAccess(), position);
}

template <typename T, int Q>
void utl_splitter_merge<T, Q>::updateGains()
{
    const PRESET_UTL_SPLITTER& p = this->preset;
    const float mix = clampSetting(p.mix);
    const float panA = clampSetting(p.panA);
    const float panB = clampSetting(p.panB);
    const T a = static_cast<T>((100.0f - mix) / 100.0f);
    const T b = static_cast<T>(mix / 100.0f) * (static_cast<bool>(p.invert) ? T(-1) : T(1));
    gainA[0] = a * static_cast<T>(std::min(1.0f, (100.0f - panA) / 50.0f));
    gainA[1] = a * static_cast<T>(std::min(1.0f, panA / 50.0f));
    gainB[0] = b * static_cast<T>(std::min(1.0f, (100.0f - panB) / 50.0f));
    gainB[1] = b * static_cast<T>(std::min(1.0f, panB / 50.0f));
    monoA = a;
    monoB = b;
}

// Main is left as it was on null storage, no frames, or a channel count other than 1 or 2. Both
// inputs at an index are read before the output there is written, so main may be the same buffer
// as a path.
template <typename T, int Q>
void utl_splitter_merge<T, Q>::processSamplesFX(kwxSafeStorage<T>* pathA, kwxSafeStorage<T>* pathB,
                                                kwxSafeStorage<T>* main, int frames, int channelCount)
{
    if (pathA == nullptr || pathB == nullptr || main == nullptr || frames <= 0)
        return;
    if (channelCount == 1) {
        const T* a = pathA[0].data;
        const T* b = pathB[0].data;
        T* out = main[0].data;
        for (int i = 0; i < frames; ++i)
            out[i] = monoA * a[i] + monoB * b[i];
        return;
    }
    if (channelCount != 2)
        return;
    for (int c = 0; c < 2; ++c) {
        const T* a = pathA[c].data;
        const T* b = pathB[c].data;
        T* out = main[c].data;
        const T ga = gainA[c];
        const T gb = gainB[c];
        for (int i = 0; i < frames; ++i)
            out[i] = ga * a[i] + gb * b[i];
    }
}

template <typename T, int Q>
bool utl_splitter_merge<T, Q>::OnSetPreset(char* data, int size)
{
    const bool result = utl_splitter_a<T, Q>::OnSetPreset(data, size);
    // Has to follow the base call, which fills the record the gains are computed from.
    updateGains();
    return result;
}

// The value is stored without clamping here; updateGains applies the limits. An id other than
// these four changes nothing and returns false.
template <typename T, int Q>
bool utl_splitter_merge<T, Q>::OnParamToCore(int id, float f, int, bool b)
{
    PRESET_UTL_SPLITTER& p = this->preset;
    switch (id) {
    case KWX_PARAM_SPLIT_MIX:
        p.mix = f;
        break;
    case KWX_PARAM_SPLIT_PAN_A:
        p.panA = f;
        break;
    case KWX_PARAM_SPLIT_PAN_B:
        p.panB = f;
        break;
    case KWX_PARAM_SPLIT_INVERT:
        p.invert = b;
        break;
    default:
        return false;
    }
    updateGains();
    return true;
}

// Writes just the output that fits the id, f for mix and pans and b for invert, and leaves the
// others as they were.
template <typename T, int Q>
bool utl_splitter_merge<T, Q>::OnParamFromCore(int id, float& f, int&, bool& b)
{
    const PRESET_UTL_SPLITTER& p = this->preset;
    switch (id) {
    case KWX_PARAM_SPLIT_MIX:
        f = p.mix;
        return true;
    case KWX_PARAM_SPLIT_PAN_A:
        f = p.panA;
        return true;
    case KWX_PARAM_SPLIT_PAN_B:
        f = p.panB;
        return true;
    case KWX_PARAM_SPLIT_INVERT:
        b = p.invert;
        return true;
    default:
        return false;
    }
}

template class utl_splitter_merge<float, 0>;
template class utl_splitter_merge<double, 1>;
