/*
 * Host rules are worked out first, because they serve both as the fallback result and as the
 * defaults handed to the option reader. One source then sets all three flags together, be it the
 * override text, the options or the host rules. The offsets stay outside that choice: x is the
 * caller's, y is whatever the host rules left.
 */
#include "kwxVstWindowStyle.h"

#include "ulxLog.h"

#include <algorithm>
#include <cctype>

namespace {

const char* yesNo(bool b) { return b ? "Yes" : "No"; }

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

} // namespace

kwxVstHostRules kwxVstApplyHostRules(const std::string& product, int vstVersion, int guiOffsetY)
{
    std::string lower = product;
    // The unsigned char parameter matters, since tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    kwxVstHostRules r;
    r.offsetY = static_cast<float>(guiOffsetY);
    if (contains(lower, "trackhost")) {
        KWX_LOG(ULX_LOG_STATUS, "VST host %s identified as a Trackhost host.", product.c_str());
        r.standard = false;
        r.emulateMovements = true;
    }
    // Tested independently of the rule above, so a name holding both words ends with this one's
    // values. With guiOffsetY 20, version 2300 follows at y 20, while 2400 does not follow and
    // sits at y 9.
    if (contains(lower, "studiohost")) {
        KWX_LOG(ULX_LOG_STATUS, "VST host %s identified as Studiohost", product.c_str());
        r.standard = false;
        r.emulateMovements = true;
        if (vstVersion >= 2400) {
            KWX_LOG(ULX_LOG_STATUS, "Studiohost has VST version 2.4 or above. Turning off bDefaultEmMove");
            r.emulateMovements = false;
            r.offsetY = 9.0f;
        }
    }
    return r;
}

kwxVstWindowStyle kwxVstDecideWindowStyle(const std::string& hostProduct, int vstVersion, int guiOffsetX,
                                          int guiOffsetY, const std::string& overrides,
                                          const kwxVstOptionReader& options)
{
    const kwxVstHostRules rules = kwxVstApplyHostRules(hostProduct, vstVersion, guiOffsetY);

    kwxVstWindowStyle s;
    s.offsetX = static_cast<float>(guiOffsetX);
    s.offsetY = rules.offsetY;

    bool optOverride = false, optStandard = rules.standard, optStayOnTop = true, optEmMove = rules.emulateMovements;
    // An empty reader would throw when called, so the defaults set above stand in for it.
    if (options) {
        optOverride = options("vst_override_style_2", false);
        optStandard = options("vst_standard_style", rules.standard);
        optStayOnTop = options("vst_stayontop_style", true);
        optEmMove = options("vst_em_move_style", rules.emulateMovements);
    }

    if (!overrides.empty()) {
        // A word that is absent switches its flag off: "bStandard" alone also gives stayOnTop
        // false. The match is case-sensitive.
        s.standard = contains(overrides, "bStandard");
        s.stayOnTop = contains(overrides, "bStayOnTop");
        s.emulateMovements = contains(overrides, "bEmulateMovements");
        s.overrideUsed = true;
        KWX_LOG(ULX_LOG_STATUS, "cGUIoverrides: Using Standard style :%s, Using Stay On Top: %s, Using EmMove: %s",
                yesNo(s.standard), yesNo(s.stayOnTop), yesNo(s.emulateMovements));
    } else if (optOverride) {
        s.standard = optStandard;
        s.stayOnTop = optStayOnTop;
        s.emulateMovements = optEmMove;
    } else {
        s.standard = rules.standard;
        s.stayOnTop = true;
        s.emulateMovements = rules.emulateMovements;
    }
    // overrideUsed records the override text only, so optOverride is joined in to report either
    // source.
    KWX_LOG(ULX_LOG_STATUS, "Window settings: Override: %s, Using Standard style :%s, Using Stay On Top: %s, "
                            "Using EmMove: %s",
            yesNo(s.overrideUsed || optOverride), yesNo(s.standard), yesNo(s.stayOnTop), yesNo(s.emulateMovements));
    return s;
}
