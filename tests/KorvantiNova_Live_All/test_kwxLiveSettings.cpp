// The standalone's pure settings functions: channel selectors, device words,
// the device-list digest and its void rules, the audio dialog's lists and
// read-out, the CPU title.
#include "kwxLiveSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// From 1 upwards selectors run in groups of three: first channel, second channel, then both as a
// pair. Selector 5 is the second of group 1, so zero-based channel 3; 65533 is 3 * 21844 + 1, so
// channel 2 * 21844 = 43688. Two values stand outside the pattern: 0 and 65535 both give the pair
// 0 and 1, although 65535 is also a multiple of three. Negative selectors give no channels.
TEST(LiveChannelSelector, SelectorsGiveTheirChannels)
{
    struct Case
    {
        int selector;
        std::vector<int> channels;
    };
    const Case cases[] = {
        {0, {0, 1}}, {1, {0}},    {2, {1}},      {3, {0, 1}},      {4, {2}},      {5, {3}},
        {6, {2, 3}}, {7, {4}},    {9, {4, 5}},   {65535, {0, 1}},  {65534, {43689}}, {65533, {43688}},
        {-1, {}},    {-300, {}},
    };
    for (const Case& c : cases) {
        int channels[2] = {0, 0};
        const int n = getChannelSelector(c.selector, channels);
        ASSERT_EQ(n, static_cast<int>(c.channels.size())) << c.selector;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(channels[i], c.channels[static_cast<size_t>(i)]) << c.selector;
    }
    // Selector 3 has two channels, but with nowhere to write them the count is 0.
    EXPECT_EQ(getChannelSelector(3, nullptr), 0);
}

// The stream's channel count is the highest selected zero-based channel plus one, because a stream
// cannot skip the channels below it: selector 5 means channel 3 and so needs 4. A selector without
// channels needs 0.
TEST(LiveChannelSelector, StreamOpensUpToTheHighestSelectedChannel)
{
    EXPECT_EQ(kwxLiveStreamChannels(0), 2);
    EXPECT_EQ(kwxLiveStreamChannels(1), 1);
    EXPECT_EQ(kwxLiveStreamChannels(5), 4); // channel 4 alone opens 4
    EXPECT_EQ(kwxLiveStreamChannels(6), 4);
    EXPECT_EQ(kwxLiveStreamChannels(65535), 2);
    EXPECT_EQ(kwxLiveStreamChannels(-1), 0);
}

// The low 16 bits hold the device index and the high 16 bits the channel selector, so selector 5
// on device 2 is 5 * 65536 + 2 = 0x50002.
TEST(LiveDeviceWord, PacksIndexAndSelector)
{
    EXPECT_EQ(kwxLiveDeviceWord(3, 0), 3);
    EXPECT_EQ(kwxLiveDeviceWord(2, 5), 0x50002);
    EXPECT_EQ(kwxLiveDeviceWord(1, 65535), static_cast<int>(0xFFFF0001u));
    EXPECT_EQ(kwxLiveDeviceIndex(0x50002), 2);
    EXPECT_EQ(kwxLiveChannelSelector(0x50002), 5);
    // Both halves are read back unsigned: a word of -1 gives 65535 twice, not -1, so code that
    // uses -1 for "no device" has to test the whole word before unpacking it.
    EXPECT_EQ(kwxLiveChannelSelector(-1), 65535);
    EXPECT_EQ(kwxLiveDeviceIndex(-1), 65535);
    EXPECT_TRUE(kwxLiveIsStereoSelector(0));
    EXPECT_TRUE(kwxLiveIsStereoSelector(6));
    EXPECT_TRUE(kwxLiveIsStereoSelector(65535));
    EXPECT_FALSE(kwxLiveIsStereoSelector(4));
}

// The number is PortAudio's host API type. The gap at 6 reads "Unknown" like 0, while numbers
// outside the table give an empty string rather than a null pointer, so the result can be printed
// without a check.
TEST(LiveHostApiNames, TableByTypeWithEmptyEnd)
{
    EXPECT_STREQ(kwxLiveHostApiName(0), "Unknown");
    EXPECT_STREQ(kwxLiveHostApiName(5), "CoreAudio");
    EXPECT_STREQ(kwxLiveHostApiName(6), "Unknown");
    EXPECT_STREQ(kwxLiveHostApiName(8), "ALSA");
    EXPECT_STREQ(kwxLiveHostApiName(12), "JACK");
    EXPECT_STREQ(kwxLiveHostApiName(13), "");
    EXPECT_STREQ(kwxLiveHostApiName(-1), "");
}

// Digests are compared as text with a stored one, so another algorithm or uppercase digits would
// make an unchanged device set look changed.
TEST(LiveDigest, Md5InLowercaseHex)
{
    // RFC 1321's own test suite.
    EXPECT_EQ(kwxLiveDeviceListDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(kwxLiveDeviceListDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(kwxLiveDeviceListDigest("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

// Stored devices are void when the digests differ or when either index is not below the device
// count. Only the low half of a word is the index: 0x50002 is device 2, which a count of 2 does
// not reach. A word of -1 is taken as index 0 before unpacking; unpacked, it would be 65535 and
// void for every count here.
TEST(LiveDigest, VoidRules)
{
    struct Case
    {
        const char* now;
        const char* stored;
        int in, out, count;
        bool isVoid;
    };
    const Case cases[] = {
        {"a", "a", 0, 1, 2, false},
        {"a", "b", 0, 1, 2, true},           // the device set changed
        {"a", "", -1, -1, 2, true},          // first run
        {"a", "a", -1, -1, 1, false},        // -1 counts as index 0
        {"a", "a", -1, -1, 0, true},         // ... which no device has
        {"a", "a", 2, 0, 2, true},           // an index equal to the count
        {"a", "a", 0, 2, 2, true},
        {"a", "a", 0x50001, 0x50001, 2, false}, // the selector does not count
        {"a", "a", 0x50002, 1, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxLiveStoredDevicesVoid(c.now, c.stored, c.in, c.out, c.count), c.isVoid)
            << c.now << " " << c.stored << " " << c.in << " " << c.out << " " << c.count;
}

std::vector<std::string> labels(const std::vector<kwxLiveEntry>& entries)
{
    std::vector<std::string> result;
    for (const kwxLiveEntry& e : entries)
        result.push_back(e.label);
    return result;
}

// Reads the selector out of each entry's device word, keeping the list order so that the order can
// be checked too.
std::vector<int> selectors(const std::vector<kwxLiveEntry>& entries)
{
    std::vector<int> result;
    for (const kwxLiveEntry& e : entries)
        result.push_back(kwxLiveChannelSelector(e.data));
    return result;
}

// The bare name comes first, then three entries for each channel pair: 1 + 2 * 3 = 7. The "other"
// row belongs to another technology and is left out.
TEST(LiveDeviceEntries, FourChannelDeviceGivesSevenInputEntries)
{
    for (int tech : {kLiveTechJack, kLiveTechAlsa, kLiveTechCoreAudio}) {
        const std::vector<kwxLiveDeviceRow> rows = {{"other", 0, 99, 2, 2, 0.0}, {"system", 1, tech, 4, 4, 48000.0}};
        const auto entries = kwxLiveDeviceEntries(rows, tech, true, kLiveNoDevice);
        EXPECT_EQ(labels(entries), (std::vector<std::string>{"system", "system (Ch 1)", "system (Ch 2)",
                                                              "system (Ch 1 + 2)", "system (Ch 3)", "system (Ch 4)",
                                                              "system (Ch 3 + 4)"}))
            << tech;
        EXPECT_EQ(selectors(entries), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
        for (const kwxLiveEntry& e : entries)
            EXPECT_EQ(kwxLiveDeviceIndex(e.data), 1);
    }
}

TEST(LiveDeviceEntries, OddAndMonoDevices)
{
    const std::vector<kwxLiveDeviceRow> three = {{"card", 2, kLiveTechAlsa, 3, 3, 0.0}};
    auto entries = kwxLiveDeviceEntries(three, kLiveTechAlsa, true, kLiveNoDevice);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{"card", "card (Ch 1)", "card (Ch 2)", "card (Ch 1 + 2)",
                                                          "card (Mono)"}));
    // The index 2 comes from the row's own field, not from its position, which is 0. The leftover
    // third channel is zero-based channel 2, hence selector 4.
    EXPECT_EQ(entries.back().data, kwxLiveDeviceWord(2, 4));

    // The bare name opens two channels: a mono device has no stereo entry.
    const std::vector<kwxLiveDeviceRow> mono = {{"mic", 0, kLiveTechAlsa, 1, 0, 0.0}};
    entries = kwxLiveDeviceEntries(mono, kLiveTechAlsa, true, kLiveNoDevice);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (kwxLiveEntry{"mic (Mono)", kwxLiveDeviceWord(0, 1)}));
    // The same device has no output channels, so the output list is empty.
    EXPECT_TRUE(kwxLiveDeviceEntries(mono, kLiveTechAlsa, false, kwxLiveDeviceWord(0, 1)).empty());
}

// The last argument is the chosen input, and outputs must match its width: a mono input leaves
// only single channels, a stereo input only the bare name and the pairs.
TEST(LiveDeviceEntries, MonoInputLeavesMonoOutputsOnly)
{
    const std::vector<kwxLiveDeviceRow> rows = {{"system", 0, kLiveTechJack, 4, 4, 48000.0}};
    const int monoIn = kwxLiveDeviceWord(0, 1);
    const auto mono = kwxLiveDeviceEntries(rows, kLiveTechJack, false, monoIn);
    EXPECT_EQ(labels(mono), (std::vector<std::string>{"system (Ch 1)", "system (Ch 2)", "system (Ch 3)",
                                                       "system (Ch 4)"}));
    // A stereo output chosen before is replaced by the first entry.
    int target = kwxLiveDeviceWord(0, 3);
    // The target is passed by reference. The pair (selector 3) is not in the mono list, so
    // position 0 is returned and the target is overwritten with that entry's word.
    EXPECT_EQ(kwxLiveSelectEntry(mono, target), 0);
    EXPECT_EQ(target, kwxLiveDeviceWord(0, 1));

    const auto stereo = kwxLiveDeviceEntries(rows, kLiveTechJack, false, kwxLiveDeviceWord(0, 6));
    EXPECT_EQ(labels(stereo), (std::vector<std::string>{"system", "system (Ch 1 + 2)", "system (Ch 3 + 4)"}));
    target = kwxLiveDeviceWord(0, 6);
    EXPECT_EQ(kwxLiveSelectEntry(stereo, target), 2);
    EXPECT_EQ(target, kwxLiveDeviceWord(0, 6));

    // A value other than 0 shows that an empty list also resets the target, besides returning -1.
    target = 77;
    EXPECT_EQ(kwxLiveSelectEntry({}, target), -1);
    EXPECT_EQ(target, 0);
}

// Outside JACK, ALSA and CoreAudio a device gets one entry whatever its channel count, and its
// data is the plain index, that is, selector 0. A device without channels in the wanted direction
// is skipped, as "b" is for input.
TEST(LiveDeviceEntries, OtherTechnologiesListDevicesByName)
{
    const std::vector<kwxLiveDeviceRow> rows = {
        {"a", 0, kLiveTechOss, 2, 0, 0.0}, {"b", 1, kLiveTechOss, 0, 2, 0.0}, {"c", 2, kLiveTechOss, 8, 8, 0.0}};
    EXPECT_EQ(kwxLiveDeviceEntries(rows, kLiveTechOss, true, kLiveNoDevice),
              (std::vector<kwxLiveEntry>{{"a", 0}, {"c", 2}}));
    EXPECT_EQ(kwxLiveDeviceEntries(rows, kLiveTechOss, false, kLiveNoDevice),
              (std::vector<kwxLiveEntry>{{"b", 1}, {"c", 2}}));
}

TEST(LiveReadout, LatencyTextAndBufferSizes)
{
    // Each slider step is 64 samples, and the time is samples / rate: 4 * 64 = 256, and 256 /
    // 44100 s is 5.8 ms.
    EXPECT_EQ(kwxLiveLatencyText(kLiveTechAlsa, 4, 44100), "256 smp / 5.8 ms");
    EXPECT_EQ(kwxLiveLatencyText(kLiveTechAlsa, 4, 48000), "256 smp / 5.3 ms");
    EXPECT_EQ(kwxLiveLatencyText(kLiveTechCoreAudio, 1, 44100), "64 smp / 1.5 ms");
    EXPECT_EQ(kwxLiveLatencyText(kLiveTechAlsa, 20, 96000), "1280 smp / 13.3 ms");
    EXPECT_EQ(kwxLiveLatencyText(kLiveTechJack, 4, 48000), "Optimum");
    EXPECT_EQ(kwxLiveLatencyText(kLiveTechOss, 4, 48000), "Optimum");

    EXPECT_EQ(kwxLiveFramesPerBuffer(kLiveTechAlsa, 4), 256u);
    EXPECT_EQ(kwxLiveFramesPerBuffer(kLiveTechCoreAudio, 1), 64u);
    // Where the slider has no effect the size is 0, which PortAudio takes as leaving the buffer
    // size to the host; the read-out then says "Optimum".
    EXPECT_EQ(kwxLiveFramesPerBuffer(kLiveTechJack, 4), 0u);
    EXPECT_EQ(kwxLiveFramesPerBuffer(kLiveTechWdmks, 4), 0u);
    EXPECT_TRUE(kwxLiveLatencySliderEnabled(kLiveTechAlsa));
    EXPECT_FALSE(kwxLiveLatencySliderEnabled(kLiveTechJack));
}

TEST(LiveReadout, SampleRateLists)
{
    EXPECT_EQ(kwxLiveSampleRates(kLiveTechAlsa, 48000), (std::vector<int>{32000, 44100, 48000, 88200, 96000}));
    // JACK offers only the rate passed in, while ALSA gives its fixed list whatever that rate is.
    EXPECT_EQ(kwxLiveSampleRates(kLiveTechJack, 48000), (std::vector<int>{48000}));
    EXPECT_EQ(kwxLiveSampleRateLabel(32000), "32.000");
    EXPECT_EQ(kwxLiveSampleRateLabel(44100), "44.100");
    EXPECT_EQ(kwxLiveSampleRateLabel(88200), "88.200");
}

TEST(LiveCpu, GuardAndTitle)
{
    EXPECT_FALSE(kwxLiveBlockOverloaded(95.0f));
    EXPECT_TRUE(kwxLiveBlockOverloaded(95.1f));
    // The product is rounded to float and lands on 95 exactly; the limit itself is still allowed,
    // only more than 95 is an overload.
    EXPECT_FALSE(kwxLiveBlockOverloaded(static_cast<float>(0.95 * 100.0)));
    EXPECT_EQ(kwxLiveCpuTitle("Tarvex Electronics Korvanti LXPR", 12.34f),
              "Tarvex Electronics Korvanti LXPR - CPU: 12.3 %");
    EXPECT_EQ(kwxLiveCpuTitle("T", 0.0f), "T - CPU: 0.0 %");
    // A negative load drops the CPU part and leaves the bare title, whereas a load of 0 is still
    // shown.
    EXPECT_EQ(kwxLiveCpuTitle("T", -1.0f), "T");
}

} // namespace

namespace {

TEST(LiveMenus, FileMenuHasSaveSnapshotsOnlyWhileLogging)
{
    const std::vector<kwxLiveMenuItem> quiet = {{"Audio devices", "IDS_AUDIO_DEVICES", "Audio devices"},
                                                {"MIDI devices", "IDS_MIDI_DEVICES", "MIDI devices"},
                                                {"MIDI mapping", "IDS_MIDI_MAP", "MIDI mapping"},
                                                {"E&xit\tAlt-X", "wxID_EXIT", "Quit this program"}};
    EXPECT_EQ(kwxLiveFileMenu(false), quiet);
    std::vector<kwxLiveMenuItem> logging = quiet;
    // Position 3 is just before the exit entry, which therefore stays last in both menus.
    logging.insert(logging.begin() + 3, {"Save snapshots", "IDS_SAVE_SNAPSHOTS", "Save snapshots"});
    EXPECT_EQ(kwxLiveFileMenu(true), logging);
    EXPECT_EQ(kwxLiveHelpMenu(), (std::vector<kwxLiveMenuItem>{{"&About...", "wxID_ABOUT", ""},
                                                                {"Userguide", "IDS_USERGUIDE", "Userguide"},
                                                                {"Go to web site", "IDS_WEBSITE", "Go to web site"}}));
}

TEST(LiveMenus, SplashLines)
{
    EXPECT_EQ(kwxLiveSplashLines("P", false, 1246720, "cred", "copy", false),
              (std::vector<std::string>{"P", " ", "32 bit DSP", " ", "Portaudio version: 1246720", " ", "cred", "copy",
                                        " "}));
    const auto logging = kwxLiveSplashLines("P", true, 19, "c", "d", true);
    EXPECT_EQ(logging[2], "64 bit DSP");
    // Counted from the end, because the logging notice makes the list longer; the closing spacer
    // line still follows it.
    EXPECT_EQ(std::vector<std::string>(logging.end() - 2, logging.end()),
              (std::vector<std::string>{"Logging is turned on", " "}));
}

TEST(LiveSystemsCheck, DenormalPassesAndAnExactRoundingLoop)
{
    // 0.09^(p+1) first falls below the smallest normal number (2^-126 and
    // 2^-1022) at p = 36 in single and p = 294 in double precision; the check
    // stops there, before any zero.
    const double step = std::log10(static_cast<double>(0.09f));
    // Pass p holds 0.09^(p+1), so the first exponent below the limit is reduced by one: -37.93 /
    // -1.0458 is 36.27, rounded up to 37, giving pass 36. For double, -307.65 / -1.0458 is 294.19,
    // giving 295 and pass 294.
    const int p32 = static_cast<int>(std::ceil(std::log10(1.1754943508222875e-38) / step)) - 1;
    const int p64 = static_cast<int>(std::ceil(std::log10(2.2250738585072014e-308) / step)) - 1;
    EXPECT_EQ(p32, 36);
    EXPECT_EQ(p64, 294);
    const kwxLiveSystemsCheckResult r = kwxLiveSystemsCheck();
    EXPECT_EQ(r.denormal32Pass, p32);
    EXPECT_EQ(r.denormal64Pass, p64);
    // -1 means that no pass reached zero.
    EXPECT_EQ(r.zero32Pass, -1);
    EXPECT_EQ(r.zero64Pass, -1);
    // Splitting a float into integer and fraction and adding them back loses
    // at most the fraction's rounding: far below the alarm level.
    EXPECT_GE(r.accumulatedError, 0.0f);
    EXPECT_LT(r.accumulatedError, 1.0f);
    EXPECT_FALSE(r.algorithmError);
}

} // namespace
