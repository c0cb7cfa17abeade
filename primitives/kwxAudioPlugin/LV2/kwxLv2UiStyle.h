#pragma once
// The UI's hosting window, from four options: without "au_override_style_2"
// the GUI is wrapped into the host's window and stays on top; with it,
// "au_standard_style" wraps (else floats), "au_stayontop_style" keeps it on
// top and "au_em_move_style" makes the floating window follow the host.
#include <functional>

struct kwxLv2UiStyle
{
    bool overridden = false;
    bool standard = true;
    bool stayOnTop = true;
    bool emulateMovements = false;
    bool operator==(const kwxLv2UiStyle&) const = default;
};

// Reads one boolean option, giving def when the key (or the file) is missing.
using kwxLv2OptionReader = std::function<bool(const char* key, bool def)>;

inline kwxLv2UiStyle kwxLv2DecideUiStyle(const kwxLv2OptionReader& option)
{
    kwxLv2UiStyle s;
    const bool standard = option("au_standard_style", true);
    const bool stayOnTop = option("au_stayontop_style", true);
    const bool emMove = option("au_em_move_style", false);
    s.overridden = option("au_override_style_2", false);
    if (s.overridden) {
        s.standard = standard;
        s.stayOnTop = stayOnTop;
        s.emulateMovements = !standard && emMove; // a wrapped window does not move itself
    }
    return s;
}
