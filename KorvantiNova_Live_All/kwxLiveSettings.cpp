/*
 * Works out the values and texts behind the audio settings: device entries, channel choices,
 * buffer sizes, sample rates, menus and splash lines. The functions keep no state between calls.
 * What ties several of them together is the channel selector: kwxLiveDeviceEntries() packs one
 * with a device index into an entry's number, getChannelSelector() turns one into channel indexes,
 * and kwxLiveStreamChannels() derives the stream width from those. The numbering used when packing
 * and when decoding must stay in step, or a stored choice would open other channels than its label
 * says.
 */
#include "kwxLiveSettings.h"

#include <md5.h>

#include <algorithm>
#include <cstdio>

namespace {
// The position is the type number, so the second "Unknown" keeps place 6 filled and nothing may be
// inserted or removed: 8 gives ALSA and 12 gives JACK.
const char* const kHostApiNames[] = {"Unknown", "DirectSound", "MME",  "ASIO", "SoundManager", "CoreAudio", "Unknown",
                                     "OSS",     "ALSA",        "AL",   "BeOS", "WDMKS",        "JACK",      ""};
constexpr int kHostApiNameCount = static_cast<int>(sizeof(kHostApiNames) / sizeof(kHostApiNames[0]));

// Text beyond 511 characters is cut off. A pattern with a single %d simply ignores b.
std::string format(const char* fmt, const std::string& name, int a, int b = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, fmt, name.c_str(), a, b);
    return text;
}
} // namespace

const char* kwxLiveHostApiName(int type)
{
    if (type < 0 || type >= kHostApiNameCount)
        return "";
    return kHostApiNames[type];
}

bool kwxLiveUsesChannelSelectors(int technology)
{
    return technology == kLiveTechCoreAudio || technology == kLiveTechAlsa || technology == kLiveTechJack;
}

bool kwxLiveUsesBufferMultiplier(int technology)
{
    return technology == kLiveTechCoreAudio || technology == kLiveTechAlsa;
}

bool kwxLiveLatencySliderEnabled(int technology)
{
    return technology == kLiveTechCoreAudio || technology == kLiveTechOss || technology == kLiveTechAlsa;
}

unsigned long kwxLiveFramesPerBuffer(int technology, int bufferMultiplier)
{
    if (!kwxLiveUsesBufferMultiplier(technology))
        return 0;
    // Multipliers below 1 count as 1, so the result is at least 64 frames; 4 gives 256.
    return static_cast<unsigned long>(std::max(1, bufferMultiplier)) * 64u;
}

// The caller's array must have room for two indexes. The result is how many were written, 0 for a
// null array or a negative selector.
int getChannelSelector(int selector, int* channels)
{
    if (channels == nullptr || selector < 0)
        return 0;
    int base = 0;
    int count = 2;
    // Selectors 0 and 65535 both keep the defaults above, the pair of channels 0 and 1.
    if (selector != 0 && selector != 65535) {
        // From 1 upwards the selectors run in threes for each channel pair k: first channel,
        // second channel, both. Selector 5 gives k = 1 and r = 2, so channel 3 alone; selector 6
        // gives k = 1 and r = 3, so channels 2 and 3.
        const int k = (selector - 1) / 3;
        const int r = selector - 3 * k;
        if (r == 2) {
            count = 1;
            base = 2 * k + 1;
        } else if (r == 3) {
            count = 2;
            base = 2 * k;
        } else {
            count = 1;
            base = 2 * k;
        }
    }
    for (int i = 0; i < count; ++i)
        channels[i] = base + i;
    return count;
}

int kwxLiveStreamChannels(int selector)
{
    int channels[2] = {0, 0};
    const int n = getChannelSelector(selector, channels);
    if (n == 0)
        return 0;
    // The width must reach the highest index used, counted from channel 0: selector 5 uses only
    // channel 3 but needs 4 channels. With one channel, both arguments of max() are the same
    // element.
    return 1 + std::max(channels[0], channels[n - 1]);
}

std::string kwxLiveDeviceListDigest(const std::string& text)
{
    // The length includes the terminating null that MD5Data() writes, which the string constructor
    // below relies on.
    char hex[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t*>(text.data()), text.size(), hex);
    std::string result(hex);
    // libmd writes lowercase already; the stored form must not depend on it.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

bool kwxLiveStoredDevicesVoid(const std::string& digestNow, const std::string& digestStored, int deviceIn,
                              int deviceOut, int deviceCount)
{
    // Stored devices are positions in the list, so once the list has changed they may point at
    // different hardware.
    if (digestNow != digestStored)
        return true;
    // No device is checked as index 0, which passes for any list that has a device; with a count
    // of 0 the stored choice is void even when no device was chosen.
    const int in = deviceIn == kLiveNoDevice ? 0 : kwxLiveDeviceIndex(deviceIn);
    const int out = deviceOut == kLiveNoDevice ? 0 : kwxLiveDeviceIndex(deviceOut);
    return in >= deviceCount || out >= deviceCount;
}

std::vector<kwxLiveEntry> kwxLiveDeviceEntries(const std::vector<kwxLiveDeviceRow>& devices, int technology,
                                               bool input, int deviceIn)
{
    std::vector<kwxLiveEntry> entries;
    // The output list follows the chosen input: a stereo input leaves only stereo outputs, a mono
    // input only single channels. The input list itself offers both.
    const bool inputStereo = kwxLiveIsStereoSelector(kwxLiveChannelSelector(deviceIn));
    const bool offerStereo = input || inputStereo;
    const bool offerMono = input || !inputStereo;
    for (const kwxLiveDeviceRow& d : devices) {
        if (d.hostApiType != technology)
            continue;
        const int c = input ? d.maxInputChannels : d.maxOutputChannels;
        // Without channel selectors a device gets one entry, and its number is the bare index
        // instead of a packed word.
        if (!kwxLiveUsesChannelSelectors(technology)) {
            if (c > 0)
                entries.push_back({d.name, d.index});
            continue;
        }
        if (c <= 0)
            continue;
        // The bare name opens channels 0 and 1: only a device that has both.
        if (offerStereo && c >= 2)
            entries.push_back({d.name, kwxLiveDeviceWord(d.index, 0)});
        // An odd channel count leaves a last channel without a partner, which becomes the "(Mono)"
        // entry. Three channels give two rounds: selectors 1, 2 and 3 for the first pair, then
        // selector 4 for the single channel.
        const int pairs = c / 2 + c % 2;
        for (int j = 0; j < pairs; ++j) {
            if (j == c / 2) {
                if (offerMono)
                    entries.push_back({d.name + " (Mono)", kwxLiveDeviceWord(d.index, 3 * j + 1)});
                continue;
            }
            if (offerMono) {
                // Labels count channels from 1, while selectors decode to indexes from 0: for j =
                // 1 the second entry reads "Ch 4", has selector 5 and opens channel 3.
                entries.push_back({format("%s (Ch %d)", d.name, 2 * j + 1), kwxLiveDeviceWord(d.index, 3 * j + 1)});
                entries.push_back({format("%s (Ch %d)", d.name, 2 * j + 2), kwxLiveDeviceWord(d.index, 3 * j + 2)});
            }
            if (offerStereo)
                entries.push_back(
                    {format("%s (Ch %d + %d)", d.name, 2 * j + 1, 2 * j + 2), kwxLiveDeviceWord(d.index, 3 * j + 3)});
        }
    }
    return entries;
}

// Rewrites target to match the row it returns, so the two agree afterwards. A target that is not
// in the list falls back to the first entry, the first of equal numbers wins, and an empty list
// gives -1 with target 0.
int kwxLiveSelectEntry(const std::vector<kwxLiveEntry>& entries, int& target)
{
    if (entries.empty()) {
        target = 0;
        return -1;
    }
    int selected = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].data == target) {
            selected = static_cast<int>(i);
            break;
        }
    }
    target = entries[static_cast<size_t>(selected)].data;
    return selected;
}

std::vector<int> kwxLiveSampleRates(int technology, int serverRate)
{
    // A JACK server runs all its clients at its own rate, so that is the only choice; if the rate
    // is not known, the fixed list is used.
    if (technology == kLiveTechJack && serverRate > 0)
        return {serverRate};
    return {32000, 44100, 48000, 88200, 96000};
}

std::string kwxLiveSampleRateLabel(int rate)
{
    char text[32];
    // The remainder is padded to three digits, so 44100 reads "44.100" and 48000 reads "48.000".
    std::snprintf(text, sizeof text, "%d.%03d", rate / 1000, rate % 1000);
    return text;
}

std::string kwxLiveLatencyText(int technology, int bufferMultiplier, int sampleRate)
{
    if (!kwxLiveUsesBufferMultiplier(technology) || sampleRate <= 0)
        return "Optimum";
    // The same lower limit and block size as in kwxLiveFramesPerBuffer(), so that the text matches
    // the buffer requested. Multiplier 4 at 48000 gives "256 smp / 5.3 ms".
    const int frames = std::max(1, bufferMultiplier) * 64;
    const float ms = static_cast<float>(frames) / static_cast<float>(sampleRate) * 1000.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%d smp / %.1f ms", frames, static_cast<double>(ms));
    return text;
}

std::string kwxLiveCpuTitle(const std::string& title, float loadPercent)
{
    // A negative load leaves the title without a suffix, while a load of exactly 0 is still shown
    // as "0.0 %".
    if (loadPercent < 0.0f)
        return title;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, " - CPU: %.1f %%", static_cast<double>(loadPercent));
    return title + suffix;
}

std::vector<kwxLiveMenuItem> kwxLiveFileMenu(bool logActive)
{
    std::vector<kwxLiveMenuItem> items = {{"Audio devices", "IDS_AUDIO_DEVICES", "Audio devices"},
                                          {"MIDI devices", "IDS_MIDI_DEVICES", "MIDI devices"},
                                          {"MIDI mapping", "IDS_MIDI_MAP", "MIDI mapping"}};
    // Added before the exit item so that exit stays last in the menu.
    if (logActive)
        items.push_back({"Save snapshots", "IDS_SAVE_SNAPSHOTS", "Save snapshots"});
    items.push_back({"E&xit\tAlt-X", "wxID_EXIT", "Quit this program"});
    return items;
}

std::vector<kwxLiveMenuItem> kwxLiveHelpMenu()
{
    return {{"&About...", "wxID_ABOUT", ""},
            {"Userguide", "IDS_USERGUIDE", "Userguide"},
            {"Go to web site", "IDS_WEBSITE", "Go to web site"}};
}

std::vector<std::string> kwxLiveSplashLines(const std::string& product, bool qualityMode, int portAudioVersion,
                                            const std::string& credits, const std::string& copyrights,
                                            bool logActive)
{
    std::vector<std::string> lines = {product,
                                      " ",
                                      qualityMode ? "64 bit DSP" : "32 bit DSP",
                                      " ",
                                      "Portaudio version: " + std::to_string(portAudioVersion),
                                      " ",
                                      credits,
                                      copyrights,
                                      " "};
    // The block above already ends in a spacer line, so the notice follows it and adds a spacer of
    // its own: nine lines become eleven.
    if (logActive) {
        lines.push_back("Logging is turned on");
        lines.push_back(" ");
    }
    return lines;
}
