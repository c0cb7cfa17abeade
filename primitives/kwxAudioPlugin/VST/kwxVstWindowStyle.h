#pragma once
// How the VST editor hosts the GUI: wrapped into the host's window or floating
// above it, staying on top or not, following the host by moving itself or not,
// and the floating window's offsets. Decided at every editor opening from the
// host's identity, a host-side override text and four options, first match wins:
//   override text not empty     -> its words "bStandard", "bStayOnTop", "bEmulateMovements";
//   option "vst_override_style_2" -> the options "vst_standard_style", "vst_stayontop_style",
//                                    "vst_em_move_style" (defaults: host rule, true, host rule);
//   otherwise                   -> the host rules, staying on top.
// A pure function of its inputs, so it is tested without a display.
#include <functional>
#include <string>

struct kwxVstWindowStyle
{
    bool standard = true;   // wrap the host's window (else float above it)
    bool stayOnTop = true;
    bool emulateMovements = false;
    bool overrideUsed = false; // the override text decided
    float offsetX = 0.0f;      // of the floating window
    float offsetY = 0.0f;
};

// The rules by host, later rule winning: any host wraps; a product containing
// "trackhost" floats and follows; "studiohost" below VST 2400 floats and follows,
// at 2400 or above floats without following at a y offset of 9.
struct kwxVstHostRules
{
    bool standard = true;
    bool emulateMovements = false;
    float offsetY = 0.0f;
};
kwxVstHostRules kwxVstApplyHostRules(const std::string& product, int vstVersion, int guiOffsetY);

// Reads one boolean option, giving def when the key (or the file) is missing.
using kwxVstOptionReader = std::function<bool(const char* key, bool def)>;

kwxVstWindowStyle kwxVstDecideWindowStyle(const std::string& hostProduct, int vstVersion, int guiOffsetX,
                                          int guiOffsetY, const std::string& overrides,
                                          const kwxVstOptionReader& options);
