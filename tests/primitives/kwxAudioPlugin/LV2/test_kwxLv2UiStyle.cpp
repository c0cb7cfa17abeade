// The UI's window style from its four options, and the UI's Turtle entries.
#include "kwxLv2Ids.h"
#include "kwxLv2Turtle.h"
#include "kwxLv2UiStyle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// One row of the table. A key missing from the options map differs from a key set to false: only
// the missing one takes the default.
struct StyleCase
{
    const char* name;
    std::map<std::string, bool> options; // keys present in the options file
    kwxLv2UiStyle expected;              // overridden, standard, stay on top, emulated movements
};

// The second row sets three keys without au_override_style_2 and expects the same result as the
// empty row, which shows that the switch gates the others.
TEST(Lv2UiStyle, TableOfTheFourOptions)
{
    const StyleCase cases[] = {
        {"no options: wrapped, on top", {}, {false, true, true, false}},
        {"keys ignored without the switch",
         {{"au_standard_style", false}, {"au_stayontop_style", false}, {"au_em_move_style", true}},
         {false, true, true, false}},
        {"switch alone: the keys' defaults", {{"au_override_style_2", true}}, {true, true, true, false}},
        {"wrapped, not on top",
         {{"au_override_style_2", true}, {"au_stayontop_style", false}, {"au_em_move_style", true}},
         {true, true, false, false}},
        {"floating, following, on top",
         {{"au_override_style_2", true}, {"au_standard_style", false}, {"au_em_move_style", true}},
         {true, false, true, true}},
        {"floating, still, not on top",
         {{"au_override_style_2", true}, {"au_standard_style", false}, {"au_stayontop_style", false}},
         {true, false, false, false}},
    };
    for (const StyleCase& c : cases) {
        // The lookup stands in for the options file: a missing key returns the default that the
        // decision passes in. In the "switch alone" row only au_override_style_2 is found, so the
        // other three values come from those defaults.
        const kwxLv2UiStyle s = kwxLv2DecideUiStyle([&c](const char* key, bool def) {
            const auto it = c.options.find(key);
            return it != c.options.end() ? it->second : def;
        });
        EXPECT_EQ(s, c.expected) << c.name;
    }
}

// Matches exact text, so spacing, line breaks and the order of features count, even where other
// Turtle would mean the same. The closing check needs two separate ui:ui entries: with one, or
// none, the first and last positions are equal and it fails.
TEST(Lv2UiTurtle, TheUiIsListedWithItsFeatures)
{
    const std::string m = kwxLv2ManifestTtl({});
    EXPECT_NE(m.find("<urn:tarvex:korvanti-lxpr:lv2:ui>\n    a ui:X11UI ;\n    ui:binary <korvanti.so>"),
              std::string::npos)
        << m;
    const std::string t = kwxLv2PluginsTtl({});
    for (const char* expected :
         {"ui:ui <urn:tarvex:korvanti-lxpr:lv2:ui>",
          "lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , "
          "<http://lv2plug.in/ns/ext/data-access> , ui:idleInterface",
          "lv2:optionalFeature ui:parent , ui:resize , ui:touch", "lv2:extensionData ui:idleInterface"})
        EXPECT_NE(t.find(expected), std::string::npos) << expected;
    // Once per plug-in.
    EXPECT_NE(t.rfind("ui:ui <"), t.find("ui:ui <"));
}

} // namespace
