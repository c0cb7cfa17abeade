#pragma once
// KorvantiLive's settings: the preference keys, the device word, the channel
// selectors, the host API names, the device lists the audio dialog offers and
// the small texts the main window shows. Pure functions, no PortAudio calls.
#include <string>
#include <vector>

// ---- preference keys (preferences.dat in the shared directory) ----------------
inline constexpr const char* kLiveKeyTech = "audio tech";
inline constexpr const char* kLiveKeyDeviceIn = "audio device in";
inline constexpr const char* kLiveKeyDeviceOut = "audio device out";
inline constexpr const char* kLiveKeySampleRate = "audio samplerate";
inline constexpr const char* kLiveKeyBufferMultiplier = "audio buffer multiplier";
inline constexpr const char* kLiveKeyDeviceChannels = "audio device channels";
inline constexpr const char* kLiveKeyConfigMd5 = "audio configuration md5";
inline constexpr const char* kLiveKeyMidiIn = "midi device in";
// The bank and program selected at exit, selected again at the next start.
inline constexpr const char* kLiveKeyProgramBank = "program bank";
inline constexpr const char* kLiveKeyProgram = "program";

inline constexpr int kLiveDefaultSampleRate = 44100;
inline constexpr int kLiveDefaultBufferMultiplier = 4;
inline constexpr int kLiveMaxBufferMultiplier = 20; // the latency slider's end
inline constexpr int kLiveMinSampleRate = 8000;
inline constexpr int kLiveMaxSampleRate = 384000;
inline constexpr int kLiveDefaultDeviceChannels = 2;

// ---- host API type identifiers (PortAudio's numbering) --------------------------
inline constexpr int kLiveTechInDevelopment = 0;
inline constexpr int kLiveTechAsio = 3;
inline constexpr int kLiveTechCoreAudio = 5;
inline constexpr int kLiveTechOss = 7;
inline constexpr int kLiveTechAlsa = 8;
inline constexpr int kLiveTechWdmks = 11;
inline constexpr int kLiveTechJack = 12;

// The name of a host API type: "Unknown", "DirectSound", ... "JACK"; empty for
// 13 and above (the end of the table) and for negative types.
const char* kwxLiveHostApiName(int type);

// Technologies that open selected channels of a device (channel selectors,
// per-channel dialog entries): CoreAudio, ALSA and JACK.
bool kwxLiveUsesChannelSelectors(int technology);
// Technologies whose block size the user sets as multiplier x 64 frames:
// CoreAudio and ALSA (JACK runs at the server's period).
bool kwxLiveUsesBufferMultiplier(int technology);
// Technologies for which the dialog enables the latency slider.
bool kwxLiveLatencySliderEnabled(int technology);
// Frames per buffer to open a stream with; 0 leaves the size to PortAudio.
unsigned long kwxLiveFramesPerBuffer(int technology, int bufferMultiplier);

// ---- device word ------------------------------------------------------------------
// Bits 0-15 the PortAudio device index, bits 16-31 the channel selector; -1 = none.
inline constexpr int kLiveNoDevice = -1;
inline int kwxLiveDeviceIndex(int word) { return static_cast<int>(static_cast<unsigned>(word) & 0xFFFFu); }
inline int kwxLiveChannelSelector(int word) { return static_cast<int>(static_cast<unsigned>(word) >> 16); }
inline int kwxLiveDeviceWord(int index, int selector)
{
    return static_cast<int>((static_cast<unsigned>(selector) << 16) | (static_cast<unsigned>(index) & 0xFFFFu));
}
// Stereo selectors are the multiples of 3 (0 and 65535 included).
inline bool kwxLiveIsStereoSelector(int selector) { return selector % 3 == 0; }

// Writes the device channels of a selector into channels[0..n-1] and answers n
// (0, 1 or 2); a missing list or a negative selector gives 0.
int getChannelSelector(int selector, int* channels);

// Channels a stream opens on a device for a selector: up to and including the
// highest selected one (0 when the selector selects none).
int kwxLiveStreamChannels(int selector);

// ---- device-list digest -------------------------------------------------------------
// MD5 (RFC 1321) of the text, as 32 lowercase hexadecimal digits.
std::string kwxLiveDeviceListDigest(const std::string& text);

// The stored devices are void when the digest changed or a stored device index
// (-1 counting as 0) is not below the device count.
bool kwxLiveStoredDevicesVoid(const std::string& digestNow, const std::string& digestStored, int deviceIn,
                              int deviceOut, int deviceCount);

// ---- device lists of the audio device dialog --------------------------------------
struct kwxLiveDeviceRow
{
    std::string name;
    int index = 0;        // PortAudio device index
    int hostApiType = 0;  // type identifier of the device's host API
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultSampleRate = 0.0;
};

struct kwxLiveEntry
{
    std::string label;
    int data = 0; // device word
    bool operator==(const kwxLiveEntry&) const = default;
};

// The entries of the input list (input true) or the output list of the
// technology's devices, in device order. The input list offers mono and stereo
// entries; the output list offers stereo entries only when the selector of
// deviceIn is a stereo selector, mono entries only otherwise.
std::vector<kwxLiveEntry> kwxLiveDeviceEntries(const std::vector<kwxLiveDeviceRow>& devices, int technology,
                                               bool input, int deviceIn);

// The entry to select for a target device word: the first equal one, else the
// first entry; -1 for an empty list. target becomes the selected entry's data
// (0 when the list is empty).
int kwxLiveSelectEntry(const std::vector<kwxLiveEntry>& entries, int& target);

// The sample rates the dialog offers: 32000 ... 96000, or only the server's
// rate under JACK.
std::vector<int> kwxLiveSampleRates(int technology, int serverRate);
// "44.100" for 44100.
std::string kwxLiveSampleRateLabel(int rate);

// The latency read-out: "256 smp / 5.8 ms" for multiplier 4 at 44100 Hz, or
// "Optimum" where the technology sets no block size.
std::string kwxLiveLatencyText(int technology, int bufferMultiplier, int sampleRate);

// ---- CPU guard and display ---------------------------------------------------------------
// Blocks above 95 % stream load are zeroed instead of processed.
inline constexpr float kLiveCpuGuardPercent = 95.0f;
inline bool kwxLiveBlockOverloaded(float loadPercent) { return loadPercent > kLiveCpuGuardPercent; }

// The window title: the product string, followed by " - CPU: 12.3 %" while a
// stream runs (loadPercent >= 0); the bare title otherwise.
std::string kwxLiveCpuTitle(const std::string& title, float loadPercent);

// ---- fixed texts -----------------------------------------------------------------------------
inline constexpr const char* kLiveMsgDriverNotAvailable = "Audio driver %s is not available.";
inline constexpr const char* kLiveMsgAudioError = "Audio error: %s";
inline constexpr const char* kLiveMsgDeviceLost =
    "The audio device was lost. Choose another in File > Audio devices.";
inline constexpr const char* kLiveMsgDevicesChanged =
    "Please select a device for audio input and output.\nThe number of available devices has changed.\n ";
inline constexpr const char* kLiveWebsite = "https://korvanti.example.org/";

// ---- the main window's menus and splash --------------------------------------------------------
struct kwxLiveMenuItem
{
    std::string label;
    std::string id; // an XRC identifier name ("IDS_AUDIO_DEVICES") or "wxID_EXIT", "wxID_ABOUT"
    std::string help;
    bool operator==(const kwxLiveMenuItem&) const = default;
};

// "&File": the device dialogs, the MIDI map, "Save snapshots" only while the
// log is active, and "E&xit\tAlt-X".
std::vector<kwxLiveMenuItem> kwxLiveFileMenu(bool logActive);
// "&Help": about, user guide, web site.
std::vector<kwxLiveMenuItem> kwxLiveHelpMenu();

// The splash window's start-up lines, in order.
std::vector<std::string> kwxLiveSplashLines(const std::string& product, bool qualityMode, int portAudioVersion,
                                            const std::string& credits, const std::string& copyrights,
                                            bool logActive);

// ---- start-up diagnostics -------------------------------------------------------------------------
struct kwxLiveSystemsCheckResult
{
    int denormal32Pass = -1; // pass (from 0) after which a float first turned denormal
    int zero32Pass = -1;
    int denormal64Pass = -1;
    int zero64Pass = -1;
    float accumulatedError = 0.0f; // carried over between calls
    bool algorithmError = false;   // accumulated error above 100
    long milliseconds = 0;
};

// The systems check of the main window: floating-point finiteness and
// denormal behaviour (logged) and a timed rounding loop. Says "Algorithm
// error!" when the floating-point unit is broken.
kwxLiveSystemsCheckResult kwxLiveSystemsCheck();
