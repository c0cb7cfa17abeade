#pragma once
// The audio half of KorvantiLive's main window, without the window: prepares
// PortAudio (device list, its digest, the stored settings and their void
// rules), opens and starts one full-duplex stream on the selected channels,
// hands every block to the format wrapper, watches the stream for loss and
// shuts everything down again. All operations run on the GUI thread except
// paCallback, which runs on PortAudio's callback thread.
//
// Use (the main window):
//   kwxLiveAudio audio(api, prefs, wrapper);
//   audio.setDeviceDialog([&] { frame.OnAudioDevices(); });   // optional
//   audio.prepareAudioSubSystem(); audio.startAudio();        // start-up timer
//   every 250 ms: title = kwxLiveCpuTitle(title, audio.pollCpu());
//   device dialog: audio.runDeviceDialog([&] { dialog.ShowModal(); });
//   destructor: audio.stopAudio(); audio.unprepareAudioSubSystem();
// The dialog binds to technology(), deviceIn(), deviceOut(), sampleRate(),
// bufferMultiplier() and shows deviceNotice(); deviceRows() is its device table.
#include "kwxLiveAudioApi.h"
#include "kwxLiveSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class kwxFormatWrapper;
class kwxPref;

// What the stream callback reads. One record per opened stream: a record whose
// stream was abandoned is never reused or freed, since that stream's callback
// may still run.
struct kwxLiveStreamContext
{
    kwxFormatWrapper* wrapper = nullptr;
    int processChannels = 0;
    int streamInputChannels = 0;
    int streamOutputChannels = 0;
    PaStream* stream = nullptr;
    kwxLiveAudioApi* api = nullptr;

    std::atomic<unsigned> overloadBlocks{0}; // zeroed blocks, taken by the CPU timer
    std::atomic<unsigned long long> blocks{0};
    std::atomic<bool> abandoned{false}; // set once the stream is given up
    std::atomic<bool> busy{false};      // the callback is inside a block
};

// PortAudio's stream callback: hands the selected channels of a block to the
// wrapper, or zeroes them when the stream load is above 95 %. Output channels
// below the selected ones are zeroed. Never logs, locks (itself) or allocates.
int paCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
               PaStreamCallbackFlags flags, void* userData);

bool kwxPaStopStream(kwxLiveAudioApi& api, PaStream* stream);
// Sets *stream to null in every case.
bool kwxPaCloseStream(kwxLiveAudioApi& api, PaStream** stream);

class kwxLiveAudio
{
public:
    using Clock = std::function<double()>; // seconds, monotonic

    kwxLiveAudio(kwxLiveAudioApi& api, kwxPref& prefs, kwxFormatWrapper& wrapper);
    ~kwxLiveAudio();
    kwxLiveAudio(const kwxLiveAudio&) = delete;
    kwxLiveAudio& operator=(const kwxLiveAudio&) = delete;

    bool prepareAudioSubSystem();
    bool startAudio();
    bool stopAudio();
    bool unprepareAudioSubSystem();

    // The device handler: runs the dialog (which edits the five settings in
    // place), stores them and clears the notice. A running stream whose
    // settings came back unchanged runs on; otherwise audio stops, PortAudio
    // starts afresh and audio starts again, the JACK ports getting back the
    // connections the old ones had.
    bool runDeviceDialog(const std::function<void()>& dialog);

    // The CPU timer's work (every 250 ms): logs the blocks zeroed since the last
    // call, abandons a lost stream, and answers the stream load in percent, or
    // -1 without a stream. A stream is lost when it stopped running without a
    // stop request or no block came for a second.
    float pollCpu();

    // Blocks zeroed by the CPU guard since the last pollCpu.
    unsigned takeOverloadBlocks();

    // What opens the device dialog when the stored devices are void; unset, the
    // devices stay unselected.
    void setDeviceDialog(std::function<void()> dialog) { m_deviceDialog = std::move(dialog); }
    // Splash lines: (text, replace the last line).
    void setSplash(std::function<void(const std::string&, bool)> say) { m_splash = std::move(say); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool isPrepared() const { return m_prepared; }
    bool hasStream() const { return m_stream != nullptr; }
    bool streamWasLost() const { return m_lostStreams > 0; }
    // Whether the wrapper was left prepared because a lost stream's callback
    // never came back from it.
    bool wrapperHeldByLostStream() const { return m_wrapperHeld; }

    int& technology() { return m_technology; }
    int& deviceIn() { return m_deviceIn; }
    int& deviceOut() { return m_deviceOut; }
    int& sampleRate() { return m_sampleRate; }
    int& bufferMultiplier() { return m_bufferMultiplier; }
    std::string& deviceNotice() { return m_deviceNotice; }
    const std::string& deviceListText() const { return m_deviceListText; }
    int processChannels() const { return m_context ? m_context->processChannels : 0; }
    int streamInputChannels() const { return m_context ? m_context->streamInputChannels : 0; }
    int streamOutputChannels() const { return m_context ? m_context->streamOutputChannels : 0; }
    // Blocks the open stream's callback has processed.
    unsigned long long blocksProcessed() const { return m_context ? m_context->blocks.load() : 0; }
    unsigned long framesPerBuffer() const { return m_framesPerBuffer; }

    // The device table with host API types, for the dialog's lists.
    std::vector<kwxLiveDeviceRow> deviceRows();
    // The technologies PortAudio brought up, by type, in type order.
    std::vector<int> availableTechnologies();
    // The JACK server's rate (the rate of its devices), 0 without JACK.
    int jackServerRate();

private:
    void storeSettings();
    void say(const std::string& text, bool replace);
    void abandonStream();

    kwxLiveAudioApi& m_api;
    kwxPref& m_prefs;
    kwxFormatWrapper& m_wrapper;

    bool m_prepared = false;
    PaStream* m_stream = nullptr;
    std::unique_ptr<kwxLiveStreamContext> m_context;
    int m_technology = kLiveTechAlsa;
    int m_sampleRate = kLiveDefaultSampleRate;
    int m_deviceIn = kLiveNoDevice;
    int m_deviceOut = kLiveNoDevice;
    int m_bufferMultiplier = kLiveDefaultBufferMultiplier;
    unsigned long m_framesPerBuffer = 0;
    std::string m_deviceNotice;
    std::string m_deviceListText;

    // Lost-stream watch.
    unsigned long long m_lastBlocks = 0;
    double m_lastProgress = 0.0;
    int m_lostStreams = 0;
    bool m_wrapperHeld = false;

    std::function<void()> m_deviceDialog;
    std::function<void(const std::string&, bool)> m_splash;
    Clock m_clock;
};
