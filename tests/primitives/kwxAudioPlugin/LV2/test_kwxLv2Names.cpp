// Names, symbols and Turtle text of the bundle.
#include "kwxLv2Names.h"
#include "kwxLv2Turtle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

// A Latin-1 byte from 0x80 up is its own code point and takes two UTF-8 bytes, 0xC0 plus the top
// two bits and 0x80 plus the low six: 0xE9 gives C3 A9, 0xFF gives C3 BF.
TEST(Lv2Names, Latin1DecodesToUtf8)
{
    // Literals are split after an escape such as \xE9 because a hex escape swallows the hex digits
    // that follow it, and the 'a' of "ampli" is one.
    struct Case
    {
        const char* latin1;
        const char* utf8;
    } cases[] = {
        {"Distpedal Gain", "Distpedal Gain"},
        {"Pr\xE9" "ampli", "Pr\xC3\xA9" "ampli"},        // e acute
        {"\xC4\xD6\xDC\xDF", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"}, // A O U umlaut, sharp s
        {"\xA9\xFF", "\xC2\xA9\xC3\xBF"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxLatin1ToUtf8(c.latin1), c.utf8) << c.latin1;
    EXPECT_EQ(kwxLatin1ToUtf8(nullptr), "");
}

// Letters become lower case, a run of other characters shrinks to one underscore, and none is left
// at either end. A leading digit gets the prefix p_, since an identifier can't start with one, and
// a name with nothing usable becomes "param". The byte 0xE9 counts as a separator, hence pr_amp.
TEST(Lv2Names, SymbolsAreCIdentifiers)
{
    struct Case
    {
        const char* name;
        const char* symbol;
    } cases[] = {
        {"Distpedal Gain", "distpedal_gain"},
        {"Amp Bass (tone control)", "amp_bass_tone_control"},
        {"Wow-Wah Amount/Position", "wow_wah_amount_position"},
        {"Power amp drive 2", "power_amp_drive_2"},
        {"  Leading and trailing  ", "leading_and_trailing"},
        {"2nd stage", "p_2nd_stage"},
        {"Pr\xE9" "amp", "pr_amp"},
        {"---", "param"},
        {"", "param"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxLv2SymbolFromName(c.name), c.symbol) << c.name;
}

TEST(Lv2Names, RepeatedSymbolsGetTheFirstFreeNumber)
{
    // Order matters, as earlier names take their symbols first. "Program" and "in" meet the
    // reserved list and get _2; "Attack 2" would be attack_2, which the second "Attack" already
    // holds, so it becomes attack_2_2.
    const std::vector<std::string> names = {"Attack", "Attack", "attack", "Program", "Attack 2", "in"};
    const std::vector<std::string> expected = {"attack", "attack_2", "attack_3", "program_2", "attack_2_2", "in_2"};
    EXPECT_EQ(kwxLv2UniqueSymbols(names, {"in", "out", "program"}), expected);
}

TEST(Lv2Names, TurtleStringsEscapeQuotesAndControls)
{
    EXPECT_EQ(kwxTurtleString("Lead"), "\"Lead\"");
    EXPECT_EQ(kwxTurtleString("a \"b\" \\ c\nd\te"), "\"a \\\"b\\\" \\\\ c\\nd\\te\"");
    EXPECT_EQ(kwxTurtleString(std::string("x\x01y")), "\"x\\u0001y\"");
    // UTF-8 bytes pass through unescaped.
    EXPECT_EQ(kwxTurtleString("Pr\xC3\xA9" "amp"), "\"Pr\xC3\xA9" "amp\"");
}

TEST(Lv2Names, Base64OfTheStandardExamples)
{
    // RFC 4648, section 10.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases)
        EXPECT_EQ(kwxBase64(c.in, std::strlen(c.in)), c.out) << c.in;
    // A zero byte in the data shows that the length, not a terminator, ends the input. FF FE 00
    // splits into the six-bit groups 63, 63, 56 and 0, which are '/', '/', '4' and 'A'.
    const unsigned char high[] = {0xFF, 0xFE, 0x00};
    EXPECT_EQ(kwxBase64(high, 3), "//4A");
}

// Whole values keep their ".0", and 0.1f is written in its short form, not as 0.100000001. Exact
// comparison is intended: the text must give back the very same float.
TEST(Lv2Names, TurtleNumbersReadBackExactly)
{
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {{0.0f, "0.0"},   {-32.0f, "-32.0"}, {20.0f, "20.0"}, {600.0f, "600.0"}, {3000.0f, "3000.0"},
                 {0.1f, "0.1"},   {7.1f, "7.1"},     {-0.5f, "-0.5"}, {1e-6f, "1e-06"}};
    for (const Case& c : cases) {
        const std::string t = kwxTurtleNumber(c.value);
        EXPECT_EQ(t, c.text) << c.value;
        EXPECT_EQ(std::strtof(t.c_str(), nullptr), c.value) << t;
    }
}

TEST(Lv2Turtle, PresetsHoldTheChunkAndTheProgramNumber)
{
    kwxLv2Program p;
    p.number = 2;
    p.name = "Lead";
    // These are the bytes of "foob" from the Base64 table, so the preset must hold Zm9vYg==.
    p.chunk = {'f', 'o', 'o', 'b'};
    const std::string t = kwxLv2PresetsTtl({p});
    EXPECT_NE(t.find("<urn:tarvex:korvanti-lxpr:lv2:preset:2>\n    a pset:Preset ;"), std::string::npos) << t;
    EXPECT_NE(t.find("rdfs:label \"Lead\""), std::string::npos) << t;
    EXPECT_NE(t.find("<urn:tarvex:korvanti-lxpr:lv2:state#kwxAuWrapperPreset> \"Zm9vYg==\"^^xsd:base64Binary"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("<urn:tarvex:korvanti-lxpr:lv2:state#program> \"2\"^^xsd:int"), std::string::npos) << t;
    // Hosts read the manifest first and reach the presets through its rdfs:seeAlso.
    const std::string m = kwxLv2ManifestTtl({p});
    EXPECT_NE(m.find("lv2:binary <korvanti.so>"), std::string::npos) << m;
    EXPECT_NE(m.find("rdfs:seeAlso <presets.ttl>"), std::string::npos) << m;
}

TEST(Lv2Turtle, ControlPortsCarryKindRangeAndDefault)
{
    // The copies change only what differs, so "steps" keeps the range 0 to 10. Kind 4 must come
    // out as toggled and kind 1 as integer; kind 2 has no property, so its block closes right
    // after the maximum.
    kwxLv2Parameter f, b, i;
    f.name = "Pr\xC3\xA9" "amp Gain";
    f.symbol = "pr_amp_gain";
    f.minimum = 0.0f;
    f.maximum = 10.0f;
    f.defaultValue = 8.0f;
    f.kind = 2;
    b = f;
    b.symbol = "clean";
    b.maximum = 1.0f;
    b.defaultValue = 1.0f;
    b.kind = 4;
    i = f;
    i.symbol = "steps";
    i.kind = 1;
    const std::string t = kwxLv2PluginsTtl({f, b, i});
    // Stereo: the controls start at port 6; mono: at port 4.
    for (const char* expected :
         {"lv2:index 6 ;\n        lv2:symbol \"pr_amp_gain\" ;\n        lv2:name \"Pr\xC3\xA9" "amp Gain\" ;\n"
          "        lv2:default 8.0 ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 10.0\n    ]",
          "lv2:index 7 ;\n        lv2:symbol \"clean\"",
          "lv2:default 1.0 ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 1.0 ;\n        lv2:portProperty lv2:toggled",
          "lv2:index 8 ;\n        lv2:symbol \"steps\"", "lv2:maximum 10.0 ;\n        lv2:portProperty lv2:integer",
          "lv2:index 4 ;\n        lv2:symbol \"pr_amp_gain\"", "lv2:portProperty lv2:connectionOptional",
          "lv2:symbol \"program\"", "lv2:extensionData state:interface , work:interface"})
        EXPECT_NE(t.find(expected), std::string::npos) << expected;
}
