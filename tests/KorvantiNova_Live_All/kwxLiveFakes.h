/*
 * Lets a test play the audio driver, the MIDI driver and the engine in memory, without hardware.
 * The test fills the device tables and error values, then hands the fakes to the code under test,
 * and each fake logs the calls that matter for order in its own list. A successful openStream
 * keeps the callback and its user pointer; runBlock later drives that callback on the calling
 * thread, so a stream has to be opened before a block is run. Blocks that reach FakeWrapper come
 * back changed by a known formula, which tells processed, silenced and untouched output apart.
 */
#pragma once
// Stand-ins for PortAudio, PortMidi and the engine behind the format wrapper:
// a scripted device table and stream whose blocks the test runs itself, a
// scripted MIDI source, and a wrapper that records what reaches it.
#include "kwxFormatWrapperLive.h"
#include "kwxLiveAudioApi.h"
#include "kwxLiveMidiApi.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace livetest {

struct FakeDevice
{
    std::string name;
    // A host API type, not an index; deviceInfo turns it into the index that PortAudio would
    // report.
    int hostApiType = 12;
    int in = 2;
    int out = 2;
    double rate = 48000.0;
};

class FakeAudioApi : public kwxLiveAudioApi
{
public:
    std::vector<FakeDevice> devices;
    std::vector<int> hostApiTypes{8, 12}; // index -> type
    PaError initError = paNoError;
    PaError openError = paNoError;
    PaError startError = paNoError;
    // A fraction, as PortAudio reports it: 0.95 means 95 %.
    double load = 0.1;
    // Set by the test alone: startStream and stopStream leave it as it is, so a stream can die (0)
    // while started stays true.
    int active = 1;

    // What the last open asked for.
    bool open = false;
    bool started = false;
    PaStreamParameters inParams{}, outParams{};
    double openRate = 0.0;
    // An odd start value, so that a request for 0 frames can be told from no open at all.
    unsigned long openFrames = 12345;
    PaStreamCallback* callback = nullptr;
    void* userData = nullptr;
    // The JACK calls add "connections" and "reconnect" to the same list, so their place among the
    // stream calls can be checked.
    std::vector<std::string> calls; // "initialize", "open", "start", "stop", "close", "terminate"

    PaError initialize() override
    {
        calls.push_back("initialize");
        return initError;
    }
    PaError terminate() override
    {
        calls.push_back("terminate");
        return paNoError;
    }
    int versionNumber() override { return 1246720; }
    std::string versionText() override { return "PortAudio V19.6.0-devel"; }
    std::string errorText(PaError e) override { return "error " + std::to_string(e); }
    int hostApiCount() override { return static_cast<int>(hostApiTypes.size()); }
    bool hostApiInfo(int index, kwxLiveHostApiInfo& info) override
    {
        if (index < 0 || index >= hostApiCount())
            return false;
        info.type = hostApiTypes[static_cast<size_t>(index)];
        info.name = "api" + std::to_string(info.type);
        return true;
    }
    int hostApiTypeIdToIndex(int type) override
    {
        for (size_t i = 0; i < hostApiTypes.size(); ++i)
            if (hostApiTypes[i] == type)
                return static_cast<int>(i);
        return paHostApiNotFound;
    }
    int deviceCount() override { return static_cast<int>(devices.size()); }
    bool deviceInfo(int index, kwxLiveAudioDevice& info) override
    {
        if (index < 0 || index >= deviceCount())
            return false;
        const FakeDevice& d = devices[static_cast<size_t>(index)];
        info = {};
        info.name = d.name;
        // With the type missing from hostApiTypes this becomes paHostApiNotFound, so a device can
        // stay listed while its driver is gone.
        info.hostApi = hostApiTypeIdToIndex(d.hostApiType);
        info.maxInputChannels = d.in;
        info.maxOutputChannels = d.out;
        info.defaultSampleRate = d.rate;
        return true;
    }
    PaError openStream(PaStream** stream, const PaStreamParameters* in, const PaStreamParameters* out, double rate,
                       unsigned long frames, PaStreamFlags, PaStreamCallback* cb, void* user) override
    {
        calls.push_back("open");
        // A refused open is logged but leaves the parameters, the callback and the handle as they
        // were.
        if (openError != paNoError)
            return openError;
        inParams = *in;
        outParams = *out;
        openRate = rate;
        openFrames = frames;
        callback = cb;
        userData = user;
        open = true;
        *stream = reinterpret_cast<PaStream*>(this);
        return paNoError;
    }
    PaError startStream(PaStream*) override
    {
        calls.push_back("start");
        // On failure the stream stays open, so a test can see whether the caller closes it again.
        if (startError != paNoError)
            return startError;
        started = true;
        return paNoError;
    }
    PaError stopStream(PaStream*) override
    {
        calls.push_back("stop");
        started = false;
        return paNoError;
    }
    PaError closeStream(PaStream*) override
    {
        calls.push_back("close");
        // The callback and userData survive the close.
        open = false;
        return paNoError;
    }
    PaError isStreamActive(PaStream*) override { return active; }
    bool streamInfo(PaStream*, kwxLiveStreamInfo& info) override
    {
        info.sampleRate = openRate;
        return true;
    }
    double cpuLoad(PaStream*) override { return load; }
    std::vector<kwxLiveJackLink> jackConnections() override
    {
        calls.push_back("connections");
        return links;
    }
    bool restoreJackConnections(const std::vector<kwxLiveJackLink>& l) override
    {
        calls.push_back("reconnect");
        restored = l;
        return true;
    }

    // What jackConnections answers, and what restoreJackConnections was given.
    std::vector<kwxLiveJackLink> links;
    std::vector<kwxLiveJackLink> restored;

    // Runs one block through the stream's callback: inputs[c] is channel c.
    // Output channels start filled with 7.0 so that untouched ones show.
    std::vector<std::vector<float>> runBlock(const std::vector<std::vector<float>>& inputs, unsigned long frames)
    {
        std::vector<std::vector<float>> in = inputs;
        // Fits the copy to the opened channel count: with 4 channels open and 2 given, channels 3
        // and 4 are silent, and surplus ones are dropped. Each given channel needs at least frames
        // samples, since the callback gets bare pointers.
        in.resize(static_cast<size_t>(inParams.channelCount), std::vector<float>(frames, 0.0f));
        std::vector<std::vector<float>> out(static_cast<size_t>(outParams.channelCount),
                                            std::vector<float>(frames, 7.0f));
        // One pointer per channel, the layout that paNonInterleaved asks for.
        std::vector<float*> inPtr, outPtr;
        for (auto& c : in)
            inPtr.push_back(c.data());
        for (auto& c : out)
            outPtr.push_back(c.data());
        callback(inPtr.data(), outPtr.data(), frames, nullptr, 0, userData);
        return out;
    }
};

// Records what the stream and the MIDI input hand over. Processing writes
// input x 2 + 1 into each output so that the routing shows.
class FakeWrapper : public kwxFormatWrapperLive
{
public:
    struct Midi
    {
        unsigned char status, data1, data2;
        bool operator==(const Midi&) const = default;
    };
    std::vector<Midi> midi;
    std::vector<std::string> calls;
    float rate = 0.0f;
    // Bounds the channel loop in processReplacing32bit; until setChannels is called it is 0 and no
    // output is written.
    int channels = 0;
    int processed = 0;

    void processReplacing32bit(float** in, float** out, int frames) override
    {
        // Silence in gives 1.0 out, which differs from the 0.0 of a cleared channel.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                out[c][i] = in[c][i] * 2.0f + 1.0f;
        ++processed;
    }
    bool processMidiMessage(unsigned char s, unsigned char d1, unsigned char d2) override
    {
        midi.push_back({s, d1, d2});
        return true;
    }
    void setExternalSampleRate(float r) override { rate = r; }
    void setChannels(int c) override { channels = c; }
    bool prepareProcessing() override
    {
        calls.push_back("prepare");
        return true;
    }
    bool unprepareProcessing() override
    {
        calls.push_back("unprepare");
        return true;
    }
};

class FakeMidiApi : public kwxLiveMidiApi
{
public:
    std::vector<kwxLiveMidiDevice> devices;
    int defaultId = 0;
    int openError = 0;
    std::deque<kwxLiveMidiEvent> waiting;
    std::vector<std::string> calls;
    // -2 is neither a list index nor PortMidi's -1 for no device, so an open that never succeeded
    // shows.
    int openedId = -2;
    bool opened = false;

    int initialize() override
    {
        calls.push_back("initialize");
        return 0;
    }
    int terminate() override
    {
        calls.push_back("terminate");
        return 0;
    }
    int countDevices() override { return static_cast<int>(devices.size()); }
    bool deviceInfo(int id, kwxLiveMidiDevice& info) override
    {
        if (id < 0 || id >= countDevices())
            return false;
        info = devices[static_cast<size_t>(id)];
        return true;
    }
    int defaultInputId() override { return defaultId; }
    void startClock() override { calls.push_back("clock"); }
    int openInput(int id, int bufferSize) override
    {
        // Logged before the error check, with both arguments, so refused attempts show too: id 3
        // with a buffer of 256 gives "open 3 256".
        calls.push_back("open " + std::to_string(id) + " " + std::to_string(bufferSize));
        if (openError != 0)
            return openError;
        openedId = id;
        opened = true;
        return 0;
    }
    bool isOpen() override { return opened; }
    // Says only whether something waits, not how much.
    int poll() override { return waiting.empty() ? 0 : 1; }
    int read(kwxLiveMidiEvent* events, int max) override
    {
        if (waiting.empty() || max < 1)
            return 0;
        // Hands over one event per call even if max is larger, so with three waiting the reader
        // has to come back three times.
        events[0] = waiting.front();
        waiting.pop_front();
        return 1;
    }
    int close() override
    {
        calls.push_back("close");
        opened = false;
        return 0;
    }
    std::string errorText(int e) override { return "midi error " + std::to_string(e); }
};

} // namespace livetest
