/*
 * Keeps an 80-byte settings record and leaves the audio alone. The record gets defaults on
 * construction, is overwritten by a loaded preset and is pushed out as parameters on prepare. The
 * path B and merge modules derive from this class and share its record and defaults, so a change
 * here reaches all three.
 */
#include "utl_splitter_a.h"

#include "kwxModulePanelBridge.h"
#include "ulxLog.h"

#include <cstring>
#include <new>

namespace {
// On the 0 to 100 scale this is an even mix and a centred pan.
constexpr float kDefaultSetting = 50.0f;
}

template <typename T, int Q>
utl_splitter_a<T, Q>::utl_splitter_a(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // Clears the reserved words too, which setDefaults does not touch, so it has to come first.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
}

template <typename T, int Q>
utl_splitter_a<T, Q>::~utl_splitter_a() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* utl_splitter_a<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return new (std::nothrow) utl_splitter_a<T, Q>(engine);
}

template <typename T, int Q>
const char* utl_splitter_a<T, Q>::getName()
{
    return "utl_splitter_a";
}

template <typename T, int Q>
int utl_splitter_a<T, Q>::getCategory()
{
    return 6;
}

template <typename T, int Q>
int utl_splitter_a<T, Q>::isSplitterModule()
{
    return 1;
}

// The reserved words are left alone: they may carry what a newer version wrote.
template <typename T, int Q>
void utl_splitter_a<T, Q>::setDefaults()
{
    preset.mix = kDefaultSetting;
    preset.panA = kDefaultSetting;
    preset.panB = kDefaultSetting;
    preset.invert = false;
}

template <typename T, int Q>
void utl_splitter_a<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    // A derived module that handles these parameters gets its settings here.
    this->paramToCore(KWX_PARAM_SPLIT_PAN_A, static_cast<float>(preset.panA));
    this->paramToCore(KWX_PARAM_SPLIT_PAN_B, static_cast<float>(preset.panB));
    this->paramToCore(KWX_PARAM_SPLIT_MIX, static_cast<float>(preset.mix));
    this->paramToCore(KWX_PARAM_SPLIT_INVERT, static_cast<bool>(preset.invert));
}

template <typename T, int Q>
void utl_splitter_a<T, Q>::OnUnprepare()
{
}

template <typename T, int Q>
kwxModulePanel* utl_splitter_a<T, Q>::createPanel(kwxGenericGUI* gui, wxPoint& position, bool isB)
{
    const kwxModulePanelHooks& hooks = kwxGetModulePanelHooks();
    if (hooks.createSplitterPanel == nullptr)
        return nullptr;
    return hooks.createSplitterPanel(gui, this, this->engine->getNativeAccess(), position, isB);
}

template <typename T, int Q>
kwxModulePanel* utl_splitter_a<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return createPanel(gui, position, false);
}

template <typename T, int Q>
void utl_splitter_a<T, Q>::processSamples(kwxSafeStorage<T>*, int, int)
{
}

// Only the bytes given are replaced: a 12-byte block sets mix and both pans and keeps invert and
// the reserved words, a longer one is cut at 80 bytes, and a negative size copies nothing. Null
// restores the defaults.
template <typename T, int Q>
bool utl_splitter_a<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr) {
        setDefaults();
        return true;
    }
    std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (n > sizeof preset)
        n = sizeof preset;
    std::memcpy(static_cast<void*>(&preset), data, n);
    return true;
}

template <typename T, int Q>
int utl_splitter_a<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

// The copy includes the reserved words, so whatever a preset loaded into them is handed back. The
// caller owns the array and must free it with delete[].
template <typename T, int Q>
char* utl_splitter_a<T, Q>::OnGetPreset()
{
    char* copy = new char[sizeof preset];
    std::memcpy(copy, &preset, sizeof preset);
    return copy;
}

template class utl_splitter_a<float, 0>;
template class utl_splitter_a<double, 1>;
