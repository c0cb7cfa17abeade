/*
 * Forwards the audio interface to PortAudio, copying its device, host API and stream records into
 * the program's own structs, so callers keep no pointers to those records. A null text becomes an
 * empty string; a missing record gives false and leaves the caller's struct untouched. With
 * KWX_HAVE_JACK it also lists and remakes the JACK connections of PortAudio's ports through a
 * second client. Connections must be read while the old stream's ports exist and restored once the
 * new ones are there. Without that macro nothing is listed, and restoring succeeds only for an
 * empty list.
 */
#include "kwxLiveAudioApi.h"

#include <pa_jack.h>

#ifdef KWX_HAVE_JACK
#include <jack/jack.h>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

kwxPortAudioApi::kwxPortAudioApi(std::string jackClientName) : m_jackClientName(std::move(jackClientName)) {}

// The name is passed from the member, not from a temporary, so the pointer stays valid after this
// call returns. An empty name leaves PortAudio's default in place.
PaError kwxPortAudioApi::initialize()
{
    // PortAudio keeps a pointer to the name until the JACK host API opens.
    if (!m_jackClientName.empty())
        PaJack_SetClientName(m_jackClientName.c_str());
    return Pa_Initialize();
}

PaError kwxPortAudioApi::terminate() { return Pa_Terminate(); }
int kwxPortAudioApi::versionNumber() { return Pa_GetVersion(); }

std::string kwxPortAudioApi::versionText()
{
    const char* text = Pa_GetVersionText();
    return text != nullptr ? text : "";
}

std::string kwxPortAudioApi::errorText(PaError error)
{
    const char* text = Pa_GetErrorText(error);
    return text != nullptr ? text : "";
}

int kwxPortAudioApi::hostApiCount() { return Pa_GetHostApiCount(); }

bool kwxPortAudioApi::hostApiInfo(int hostApiIndex, kwxLiveHostApiInfo& info)
{
    const PaHostApiInfo* pa = Pa_GetHostApiInfo(hostApiIndex);
    if (pa == nullptr)
        return false;
    info.type = pa->type;
    info.name = pa->name != nullptr ? pa->name : "";
    return true;
}

int kwxPortAudioApi::hostApiTypeIdToIndex(int type)
{
    return Pa_HostApiTypeIdToHostApiIndex(static_cast<PaHostApiTypeId>(type));
}

int kwxPortAudioApi::deviceCount() { return Pa_GetDeviceCount(); }

bool kwxPortAudioApi::deviceInfo(int index, kwxLiveAudioDevice& info)
{
    // Before initialisation the count is a negative error code, so the range test refuses every
    // index: with -10000, index 0 is already too large.
    const int count = Pa_GetDeviceCount();
    if (index < 0 || index >= count)
        return false;
    const PaDeviceInfo* pa = Pa_GetDeviceInfo(index);
    if (pa == nullptr)
        return false;
    info.name = pa->name != nullptr ? pa->name : "";
    info.hostApi = pa->hostApi;
    info.maxInputChannels = pa->maxInputChannels;
    info.maxOutputChannels = pa->maxOutputChannels;
    info.defaultLowInputLatency = pa->defaultLowInputLatency;
    info.defaultLowOutputLatency = pa->defaultLowOutputLatency;
    info.defaultHighInputLatency = pa->defaultHighInputLatency;
    info.defaultHighOutputLatency = pa->defaultHighOutputLatency;
    info.defaultSampleRate = pa->defaultSampleRate;
    return true;
}

PaError kwxPortAudioApi::openStream(PaStream** stream, const PaStreamParameters* input,
                                    const PaStreamParameters* output, double sampleRate,
                                    unsigned long framesPerBuffer, PaStreamFlags flags, PaStreamCallback* callback,
                                    void* userData)
{
    return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
}

PaError kwxPortAudioApi::startStream(PaStream* stream) { return Pa_StartStream(stream); }
PaError kwxPortAudioApi::stopStream(PaStream* stream) { return Pa_StopStream(stream); }
PaError kwxPortAudioApi::closeStream(PaStream* stream) { return Pa_CloseStream(stream); }
PaError kwxPortAudioApi::isStreamActive(PaStream* stream) { return Pa_IsStreamActive(stream); }

bool kwxPortAudioApi::streamInfo(PaStream* stream, kwxLiveStreamInfo& info)
{
    const PaStreamInfo* pa = Pa_GetStreamInfo(stream);
    if (pa == nullptr)
        return false;
    info.inputLatency = pa->inputLatency;
    info.outputLatency = pa->outputLatency;
    info.sampleRate = pa->sampleRate;
    return true;
}

// A fraction, not a percentage: 0.95 is a load of 95 %.
double kwxPortAudioApi::cpuLoad(PaStream* stream) { return Pa_GetStreamCpuLoad(stream); }

#ifdef KWX_HAVE_JACK
namespace {

// PortAudio's JACK client is its own: a short-lived client of ours reads and
// makes the connections of its ports.
struct JackPeek
{
    // Stays null when PortAudio has no JACK client name or no server answers; test it before any
    // JACK call.
    jack_client_t* client = nullptr;
    std::string prefix; // "KorvantiLive:"

    JackPeek()
    {
        const char* ours = nullptr;
        // PortAudio is asked for the name because JACK may have changed the requested one to keep
        // it unique.
        if (PaJack_GetClientName(&ours) != paNoError || ours == nullptr || *ours == 0)
            return;
        prefix = std::string(ours) + ":";
        jack_status_t status{};
        // JackNoStartServer keeps a mere look at the ports from launching a server.
        client = jack_client_open("KorvantiLive-ports", JackNoStartServer, &status);
    }
    ~JackPeek()
    {
        if (client != nullptr)
            jack_client_close(client);
    }
    // A copy would close the same client twice.
    JackPeek(const JackPeek&) = delete;
    JackPeek& operator=(const JackPeek&) = delete;
};

} // namespace

std::vector<kwxLiveJackLink> kwxPortAudioApi::jackConnections()
{
    std::vector<kwxLiveJackLink> links;
    JackPeek jack;
    if (jack.client == nullptr)
        return links;
    // No filter is set, so this returns the ports of all clients.
    const char** ports = jack_get_ports(jack.client, nullptr, nullptr, 0);
    for (const char** p = ports; p != nullptr && *p != nullptr; ++p) {
        // The prefix includes the colon, so ports of a client named "KorvantiLive2" do not match.
        if (std::strncmp(*p, jack.prefix.c_str(), jack.prefix.size()) != 0)
            continue;
        jack_port_t* port = jack_port_by_name(jack.client, *p);
        // The "all" variant is needed because the port belongs to another client. It returns null
        // for an unconnected port.
        const char** others = port != nullptr ? jack_port_get_all_connections(jack.client, port) : nullptr;
        // Skipping the 13 characters of "KorvantiLive:" turns "KorvantiLive:in_0" into "in_0".
        // Both names are copied, since the arrays are freed below.
        for (const char** o = others; o != nullptr && *o != nullptr; ++o)
            links.push_back({*p + jack.prefix.size(), *o});
        if (others != nullptr)
            jack_free(others);
    }
    if (ports != nullptr)
        jack_free(ports);
    return links;
}

bool kwxPortAudioApi::restoreJackConnections(const std::vector<kwxLiveJackLink>& links)
{
    if (links.empty())
        return true;
    JackPeek jack;
    if (jack.client == nullptr)
        return false;
    // One failed link does not stop the others from being tried.
    bool all = true;
    for (const kwxLiveJackLink& link : links) {
        // Built with the current client name, so links still fit if that name has changed.
        const std::string ours = jack.prefix + link.port;
        jack_port_t* port = jack_port_by_name(jack.client, ours.c_str());
        if (port == nullptr || jack_port_by_name(jack.client, link.other.c_str()) == nullptr) {
            all = false; // the port is gone with the old stream, or the other client left
            continue;
        }
        // jack_connect takes the source first, so for our input the other port leads:
        // "system:capture_1", then "KorvantiLive:in_0".
        const bool input = (jack_port_flags(port) & JackPortIsInput) != 0;
        const int error = input ? jack_connect(jack.client, link.other.c_str(), ours.c_str())
                                : jack_connect(jack.client, ours.c_str(), link.other.c_str());
        // EEXIST means the link is already made, which counts as success.
        if (error != 0 && error != EEXIST)
            all = false;
    }
    return all;
}
#else
std::vector<kwxLiveJackLink> kwxPortAudioApi::jackConnections() { return {}; }
bool kwxPortAudioApi::restoreJackConnections(const std::vector<kwxLiveJackLink>& links) { return links.empty(); }
#endif
