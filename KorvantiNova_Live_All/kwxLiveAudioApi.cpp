#include "kwxLiveAudioApi.h"

#include <pa_jack.h>

#include <utility>

kwxPortAudioApi::kwxPortAudioApi(std::string jackClientName) : m_jackClientName(std::move(jackClientName)) {}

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

double kwxPortAudioApi::cpuLoad(PaStream* stream) { return Pa_GetStreamCpuLoad(stream); }
