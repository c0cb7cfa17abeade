#pragma once
// Names and port layout shared by the bundle's library, its Turtle generator
// and the tests. URIs are urn: names: the bundle never points at a web address.
#include <cstdint>

#define KWX_LV2_URI_BASE "urn:tarvex:korvanti-lxpr:lv2"
#define KWX_LV2_STEREO_URI KWX_LV2_URI_BASE ":stereo"
#define KWX_LV2_MONO_URI KWX_LV2_URI_BASE ":mono"
// Saved state: the engine's program block as one chunk.
#define KWX_LV2_STATE_PRESET_KEY KWX_LV2_URI_BASE ":state#kwxAuWrapperPreset"
// Factory presets also name the bank program they hold, so loading one selects it.
#define KWX_LV2_STATE_PROGRAM_KEY KWX_LV2_URI_BASE ":state#program"
// Saved state also holds a digest of the program block (64-bit FNV-1a, an
// atom:Long): a block that no longer matches it was damaged and is refused.
#define KWX_LV2_STATE_DIGEST_KEY KWX_LV2_URI_BASE ":state#digest"
#define KWX_LV2_PRESET_URI_PREFIX KWX_LV2_URI_BASE ":preset:"
// The interface a UI reaches through the plug-in's extension data.
#define KWX_LV2_FILTER_OBJECT_URI KWX_LV2_URI_BASE ":ext#filterObject"

// One library is both the plug-in's and the X11 UI's binary: the UI reaches
// the plug-in in the same process and shares its process-wide state.
#define KWX_LV2_BINARY "korvanti.so"
#define KWX_LV2_UI_URI KWX_LV2_URI_BASE ":ui"

// Ports: audio inputs, audio outputs, the MIDI input, the program output,
// then one control input per host-automatable parameter in host order, then
// the latency output (last, so the earlier indices stay what saved sessions
// hold).
struct kwxLv2Layout
{
    int channels; // 1 mono, 2 stereo

    constexpr std::uint32_t audioIn(int c) const { return static_cast<std::uint32_t>(c); }
    constexpr std::uint32_t audioOut(int c) const { return static_cast<std::uint32_t>(channels + c); }
    constexpr std::uint32_t midiIn() const { return static_cast<std::uint32_t>(2 * channels); }
    constexpr std::uint32_t programOut() const { return static_cast<std::uint32_t>(2 * channels + 1); }
    constexpr std::uint32_t firstControl() const { return static_cast<std::uint32_t>(2 * channels + 2); }
    constexpr std::uint32_t latencyOut(std::uint32_t controls) const { return firstControl() + controls; }
};

constexpr kwxLv2Layout kwxLv2Stereo{2};
constexpr kwxLv2Layout kwxLv2Mono{1};

// Frames handed to the engine per call; hosts pass any length.
constexpr int kwxLv2MaxSlice = 4096;
