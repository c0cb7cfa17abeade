#pragma once
// The PortAudio calls KorvantiLive makes, behind one interface so that tests
// can put a scripted device table and stream in its place. kwxPortAudioApi is
// the real one. Stream handles and error codes are PortAudio's own.
#include <portaudio.h>

#include <string>
#include <vector>

struct kwxLiveAudioDevice
{
    std::string name;
    int hostApi = -1; // host API index (not type)
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultLowInputLatency = 0.0;
    double defaultLowOutputLatency = 0.0;
    double defaultHighInputLatency = 0.0;
    double defaultHighOutputLatency = 0.0;
    double defaultSampleRate = 0.0;
};

struct kwxLiveHostApiInfo
{
    int type = 0; // PaHostApiTypeId
    std::string name;
};

// One connection of a port of the program's JACK client: the port's short
// name ("in_0") and the full name of the other client's port.
struct kwxLiveJackLink
{
    std::string port;
    std::string other;
    bool operator==(const kwxLiveJackLink& o) const { return port == o.port && other == o.other; }
};

struct kwxLiveStreamInfo
{
    double inputLatency = 0.0;
    double outputLatency = 0.0;
    double sampleRate = 0.0;
};

class kwxLiveAudioApi
{
public:
    virtual ~kwxLiveAudioApi() = default;

    virtual PaError initialize() = 0;
    virtual PaError terminate() = 0;
    virtual int versionNumber() = 0;
    virtual std::string versionText() = 0;
    virtual std::string errorText(PaError error) = 0;

    virtual int hostApiCount() = 0;
    virtual bool hostApiInfo(int hostApiIndex, kwxLiveHostApiInfo& info) = 0;
    // The host API index of a type, or a negative PortAudio error
    // (paHostApiNotFound when that host API did not come up).
    virtual int hostApiTypeIdToIndex(int type) = 0;
    // Negative before initialisation.
    virtual int deviceCount() = 0;
    // False when PortAudio has no information for the index.
    virtual bool deviceInfo(int index, kwxLiveAudioDevice& info) = 0;

    virtual PaError openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                               double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                               PaStreamCallback* callback, void* userData) = 0;
    virtual PaError startStream(PaStream* stream) = 0;
    virtual PaError stopStream(PaStream* stream) = 0;
    virtual PaError closeStream(PaStream* stream) = 0;
    // 1 running, 0 not, negative on error.
    virtual PaError isStreamActive(PaStream* stream) = 0;
    virtual bool streamInfo(PaStream* stream, kwxLiveStreamInfo& info) = 0;
    // Called on the audio thread by the stream callback: must not block.
    virtual double cpuLoad(PaStream* stream) = 0;

    // The connections of the ports of PortAudio's JACK client, to be made
    // again on the ports of a new stream; empty without a JACK client.
    virtual std::vector<kwxLiveJackLink> jackConnections() { return {}; }
    // Makes each connection whose two ports exist now; false when one failed.
    virtual bool restoreJackConnections(const std::vector<kwxLiveJackLink>& links) { return links.empty(); }
};

class kwxPortAudioApi : public kwxLiveAudioApi
{
public:
    // The JACK client name is given to PortAudio before each initialisation.
    explicit kwxPortAudioApi(std::string jackClientName = "KorvantiLive");

    PaError initialize() override;
    PaError terminate() override;
    int versionNumber() override;
    std::string versionText() override;
    std::string errorText(PaError error) override;
    int hostApiCount() override;
    bool hostApiInfo(int hostApiIndex, kwxLiveHostApiInfo& info) override;
    int hostApiTypeIdToIndex(int type) override;
    int deviceCount() override;
    bool deviceInfo(int index, kwxLiveAudioDevice& info) override;
    PaError openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                       PaStreamCallback* callback, void* userData) override;
    PaError startStream(PaStream* stream) override;
    PaError stopStream(PaStream* stream) override;
    PaError closeStream(PaStream* stream) override;
    PaError isStreamActive(PaStream* stream) override;
    bool streamInfo(PaStream* stream, kwxLiveStreamInfo& info) override;
    double cpuLoad(PaStream* stream) override;
    std::vector<kwxLiveJackLink> jackConnections() override;
    bool restoreJackConnections(const std::vector<kwxLiveJackLink>& links) override;

private:
    std::string m_jackClientName;
};
