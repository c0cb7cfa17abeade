// The editor's window-style decision, without a display.
#include "kwxVstWindowStyle.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// One row of the table. The rows are filled by position, so moving a field means reordering each
// of them. The horizontal offset is not part of a row, since the test passes 7 throughout.
struct Case
{
    const char* name;
    const char* product;
    int vstVersion;
    int offsetY;
    // Must not be null, as the test reads its first character; an empty text means no override.
    const char* overrides;
    std::map<std::string, bool> options; // keys present in the options file
    bool standard, stayOnTop, emulate;
    float expectedOffsetY;
};

TEST(VstWindowStyle, HostRulesOptionsAndOverrides)
{
    // A product is recognised inside a longer name and in any case. For the studiohost, version
    // 2400 is the turning point: from there emulation is off by default and the vertical offset
    // becomes 9 whatever was passed in (5, -4 or 3). A non-empty override settles all three
    // styles, so a style it does not name is off even when the options turn it on; its names count
    // anywhere in the text, but with exact case.
    const Case cases[] = {
        {"any host wraps", "Somehost", 2400, 5, "", {}, true, true, false, 5.0f},
        {"no product", "", 2400, 5, "", {}, true, true, false, 5.0f},
        {"trackhost", "Trackhost 7", 2400, 5, "", {}, false, true, true, 5.0f},
        {"studiohost 2300", "Mystudiohost", 2300, 5, "", {}, false, true, true, 5.0f},
        {"studiohost 2400", "Mystudiohost", 2400, 5, "", {}, false, true, false, 9.0f},
        {"studiohost 2500", "MYSTUDIOHOST", 2500, -4, "", {}, false, true, false, 9.0f},
        {"options ignored without the switch", "Somehost", 2400, 0, "",
         {{"vst_standard_style", false}, {"vst_stayontop_style", false}, {"vst_em_move_style", true}}, true, true,
         false, 0.0f},
        {"options: floating, no movement key", "Somehost", 2400, 0, "",
         {{"vst_override_style_2", true}, {"vst_standard_style", false}}, false, true, false, 0.0f},
        {"options: all keys", "Trackhost 7", 2400, 0, "",
         {{"vst_override_style_2", true}, {"vst_standard_style", true}, {"vst_stayontop_style", false},
          {"vst_em_move_style", false}},
         true, false, false, 0.0f},
        {"options: defaults follow the host rule", "Trackhost 7", 2400, 0, "", {{"vst_override_style_2", true}},
         false, true, true, 0.0f},
        {"override: stay on top only", "Somehost", 2400, 3, "bStayOnTop",
         {{"vst_override_style_2", true}, {"vst_standard_style", true}, {"vst_em_move_style", true}}, false, true,
         false, 3.0f},
        {"override: wrapped, on top", "Trackhost 7", 2400, 3, "bStandard,bStayOnTop", {}, true, true, false, 3.0f},
        {"override: case counts", "Somehost", 2400, 3, "bstandard bstayontop bemulatemovements", {}, false, false,
         false, 3.0f},
        {"override: all three", "Somehost", 2400, 3, "xbEmulateMovementsx bStandard bStayOnTop", {}, true, true, true,
         3.0f},
        {"override keeps the studiohost offset", "Mystudiohost", 2400, 3, "bEmulateMovements", {}, false, false, true,
         9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kwxVstWindowStyle s = kwxVstDecideWindowStyle(c.product, c.vstVersion, 7, c.offsetY, c.overrides,
                                                            [&c](const char* key, bool def) {
                                                                // A missing key hands back the default the decision
                                                                // offers, which is how the host rule shows through.
                                                                // In the "floating" row, stay on top is absent and
                                                                // stays true.
                                                                const auto it = c.options.find(key);
                                                                return it != c.options.end() ? it->second : def;
                                                            });
        EXPECT_EQ(s.standard, c.standard);
        EXPECT_EQ(s.stayOnTop, c.stayOnTop);
        EXPECT_EQ(s.emulateMovements, c.emulate);
        // Any text counts as an override, even one that names no known style, as in the "case
        // counts" row.
        EXPECT_EQ(s.overrideUsed, c.overrides[0] != '\0');
        EXPECT_EQ(s.offsetX, 7.0f);
        EXPECT_EQ(s.offsetY, c.expectedOffsetY);
    }
}

TEST(VstWindowStyle, LogsTheHostAndTheDecision)
{
    // Has to exist before the decision is made, or its messages would be missed.
    ulxLogCapture log;
    // With an empty options lookup, the decision rests on the host and the override alone.
    kwxVstDecideWindowStyle("Mystudiohost", 2400, 0, 0, "bStayOnTop", {});
    EXPECT_TRUE(log.contains("VST host Mystudiohost identified as Studiohost", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("Studiohost has VST version 2.4 or above. Turning off bDefaultEmMove", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("cGUIoverrides: Using Standard style :No, Using Stay On Top: Yes, Using EmMove: No",
                             ULX_LOG_STATUS));
    // The final settings repeat the override's three answers here, because an override leaves
    // nothing to the host rule.
    EXPECT_TRUE(log.contains("Window settings: Override: Yes, Using Standard style :No, Using Stay On Top: Yes, "
                             "Using EmMove: No",
                             ULX_LOG_STATUS));
}

} // namespace
