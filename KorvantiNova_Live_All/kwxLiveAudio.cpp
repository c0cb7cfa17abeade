/*
 * Runs a full-duplex PortAudio stream whose callback passes each block through the format wrapper.
 * prepareAudioSubSystem() must succeed before startAudio(), which configures the wrapper, opens
 * the stream and starts it; stopAudio() and unprepareAudioSubSystem() undo these steps in reverse.
 * The audio thread and the GUI thread meet in a kwxLiveStreamContext, whose atomics report
 * progress, overload and abandonment. pollCpu() has to be called regularly, as it is what notices
 * a dead stream. Once a stream is lost, PortAudio is neither terminated nor restarted here.
 */
#include "kwxLiveAudio.h"

#include "kwxFormatWrapper.h"
#include "kwxMessage.h"
#include "kwxPref.h"
#include "kwxUncancelled.h"
#include "ulxLog.h"

#include <wx/defs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

namespace {

// Sizes the pointer arrays in processBlock, which also limits the channel count to it.
constexpr int kMaxProcessChannels = 4;
// How long the block counter may stand still before pollCpu gives the stream up.
constexpr double kLostAfterSeconds = 1.0;

// Contexts of abandoned streams: their callbacks may still run until the
// process ends, so they are kept (reachable) and never freed.
void keepForever(kwxLiveStreamContext* context)
{
    // The vector is allocated and never deleted, so no static destructor takes it away at exit
    // while a late callback may still use a context.
    static auto* kept = new std::vector<kwxLiveStreamContext*>;
    kept->push_back(context);
}

// A steady clock does not jump when the system time is set, which could otherwise look like a
// second without progress.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Clears the channels from first up to, but not including, first + count. A count of zero does
// nothing, and null channel pointers are skipped.
void zeroChannels(float** out, int first, int count, unsigned long frames)
{
    for (int c = first; c < first + count; ++c)
        if (out[c] != nullptr)
            std::memset(out[c], 0, frames * sizeof(float));
}

// Handles one block on the audio thread. Each way out must clear busy, because abandonStream()
// takes a set flag to mean that the wrapper is still in use.
void processBlock(const void* input, void* output, unsigned long frames, void* userData)
{
    auto* c = static_cast<kwxLiveStreamContext*>(userData);
    auto* const* in = static_cast<float* const*>(input);
    auto** out = static_cast<float**>(output);
    // Sequentially consistent on both sides: either the GUI thread sees this
    // block running or this block sees the stream abandoned.
    c->busy.store(true);
    if (out == nullptr) {
        c->busy.store(false);
        return;
    }
    // The output is cleared instead of left alone, since whatever it holds would be played.
    // Neither case touches the wrapper.
    if (c->abandoned.load() || in == nullptr) {
        zeroChannels(out, 0, c->streamOutputChannels, frames);
        c->busy.store(false);
        return;
    }
    // The processed channels are the last ones of the stream. With 4 stream channels and 2 to
    // process the offset is 2, so the wrapper gets channels 2 and 3, while 0 and 1 are silenced on
    // the output.
    const int process = std::min(c->processChannels, kMaxProcessChannels);
    const int inOffset = std::max(0, c->streamInputChannels - process);
    const int outOffset = std::max(0, c->streamOutputChannels - process);
    // The stream opens channels 0 up to the highest selected one; those below
    // the selection would otherwise carry whatever the buffer held.
    zeroChannels(out, 0, outOffset, frames);

    // PortAudio gives the load as a fraction, so 0.85 becomes 85 percent.
    const float load = static_cast<float>(c->api->cpuLoad(c->stream) * 100.0);
    // An overloaded block skips the wrapper, which lets the load fall again, and plays silence.
    // The counter is a plain tally that orders no other data, so relaxed access is enough.
    if (kwxLiveBlockOverloaded(load)) {
        c->overloadBlocks.fetch_add(1, std::memory_order_relaxed);
        zeroChannels(out, outOffset, process, frames);
    } else {
        float* inputs[kMaxProcessChannels] = {};
        float* outputs[kMaxProcessChannels] = {};
        for (int i = 0; i < process; ++i) {
            inputs[i] = in[inOffset + i];
            outputs[i] = out[outOffset + i];
        }
        c->wrapper->processReplacing32bit(inputs, outputs, static_cast<int>(frames));
    }
    // Overloaded blocks count as progress too, otherwise a long overload would look like a lost
    // stream to pollCpu. The release pairs with the acquire there.
    c->blocks.fetch_add(1, std::memory_order_release);
    c->busy.store(false);
}

} // namespace

// Always asks PortAudio to continue: the stream is ended by the GUI thread, not from inside the
// callback.
int paCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags, void* userData)
{
    kwxRunUncancelled([&] { processBlock(input, output, frames, userData); });
    return paContinue;
}

// A stream that had already stopped counts as success, because the wanted state is reached.
bool kwxPaStopStream(kwxLiveAudioApi& api, PaStream* stream)
{
    KWX_SCOPE("kwxPaStopStream");
    const PaError error = api.stopStream(stream);
    if (error != paNoError && error != paStreamIsStopped) {
        KWX_LOG(ULX_LOG_ERROR, "Pa_StopStream fails to stop audio.");
        KWX_LOG(ULX_LOG_ERROR, "Pa_StopStream returns %s", api.errorText(error).c_str());
        return false;
    }
    KWX_LOG(ULX_LOG_STATUS, "Stream stopped");
    return true;
}

// Takes the address of the caller's pointer and clears it even when closing fails, so the handle
// cannot be used a second time.
bool kwxPaCloseStream(kwxLiveAudioApi& api, PaStream** stream)
{
    KWX_SCOPE("kwxPaCloseStream");
    const PaError error = api.closeStream(*stream);
    *stream = nullptr;
    if (error != paNoError) {
        KWX_LOG(ULX_LOG_ERROR, "Pa_CloseStream fails to close device.");
        KWX_LOG(ULX_LOG_ERROR, "Pa_CloseStream returns %s", api.errorText(error).c_str());
        return false;
    }
    KWX_LOG(ULX_LOG_STATUS, "Stream closed");
    return true;
}

kwxLiveAudio::kwxLiveAudio(kwxLiveAudioApi& api, kwxPref& prefs, kwxFormatWrapper& wrapper)
    : m_api(api), m_prefs(prefs), m_wrapper(wrapper), m_clock(&steadySeconds)
{
}

// Unpreparing also stops a stream that is still open.
kwxLiveAudio::~kwxLiveAudio()
{
    if (m_prepared)
        unprepareAudioSubSystem();
}

void kwxLiveAudio::say(const std::string& text, bool replace)
{
    if (m_splash)
        m_splash(text, replace);
}

// Starts PortAudio, lists the devices and loads the stored settings, replacing values out of
// range. If the device list no longer matches the stored digest, the selection is dropped and the
// device dialog is run. A second call changes nothing and returns true.
bool kwxLiveAudio::prepareAudioSubSystem()
{
    KWX_SCOPE("prepareAudioSubSystem");
    if (m_prepared) {
        KWX_LOG(ULX_LOG_WARNING, "Audio already prepared.");
        return true;
    }
    say("Finding audio devices...", false);
    m_stream = nullptr;
    const PaError error = m_api.initialize();
    if (error != paNoError) {
        // Nothing of PortAudio may be called now: audio stays unprepared.
        kwxMessage(wxOK | wxICON_ERROR, "Could not init audio!");
        KWX_LOG(ULX_LOG_ERROR, "Audio could not initialize! %s", m_api.errorText(error).c_str());
        return false;
    }
    // Set as soon as PortAudio runs, so that the destructor terminates it from here on.
    m_prepared = true;

    // PortAudio reports an error as a negative count, which is treated as no devices.
    const int count = std::max(0, m_api.deviceCount());
    // The text collects the version and the device names and becomes the digest input below. A
    // changed PortAudio version therefore changes the digest even with the same devices.
    m_deviceListText = m_api.versionText();
    KWX_LOG(ULX_LOG_TEXTDUMP, "%s (Build %d)", m_api.versionText().c_str(), m_api.versionNumber());
    KWX_LOG(ULX_LOG_TEXTDUMP, "PA Api's: %d", m_api.hostApiCount());
    KWX_LOG(ULX_LOG_TEXTDUMP, "Device counts: %d", count);
    if (count > 0)
        say(" ", false);
    for (int i = 0; i < count; ++i) {
        kwxLiveAudioDevice d;
        if (!m_api.deviceInfo(i, d))
            continue;
        m_deviceListText += d.name;
        // The pauses are spent only when a splash is shown: 20 devices add 300 ms here, plus the
        // 100 ms after the loop.
        if (m_splash) {
            say(d.name, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        KWX_LOG(ULX_LOG_TEXTDUMP, "%s, input channels %d, output channels %d", d.name.c_str(), d.maxInputChannels,
                d.maxOutputChannels);
    }
    if (m_splash) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        say(std::to_string(count) + " input and output devices found", true);
    }

    // JACK when a server answered (PortAudio then has its host API), else ALSA.
    const int defaultTech = m_api.hostApiTypeIdToIndex(kLiveTechJack) >= 0 ? kLiveTechJack : kLiveTechAlsa;
    // A stored technology takes precedence over the detected default.
    m_technology = m_prefs.getInt(kLiveKeyTech, defaultTech);

    const std::string digest = kwxLiveDeviceListDigest(m_deviceListText);
    const std::string stored = m_prefs.getString(kLiveKeyConfigMd5, "").utf8_string();
    KWX_LOG(ULX_LOG_TEXTDUMP, "MD5 of current config: %s, stored: %s", digest.c_str(), stored.c_str());

    m_deviceIn = m_prefs.getInt(kLiveKeyDeviceIn, kLiveNoDevice);
    m_deviceOut = m_prefs.getInt(kLiveKeyDeviceOut, kLiveNoDevice);
    m_sampleRate = m_prefs.getInt(kLiveKeySampleRate, kLiveDefaultSampleRate);
    m_bufferMultiplier = m_prefs.getInt(kLiveKeyBufferMultiplier, kLiveDefaultBufferMultiplier);
    // The preferences file is plain text anyone may edit: a rate or buffer the
    // dialog could never have chosen would size the engine and the stream.
    if (m_sampleRate < kLiveMinSampleRate || m_sampleRate > kLiveMaxSampleRate) {
        KWX_LOG(ULX_LOG_WARNING, "Stored sample rate %d ignored", m_sampleRate);
        m_sampleRate = kLiveDefaultSampleRate;
    }
    if (m_bufferMultiplier < 1 || m_bufferMultiplier > kLiveMaxBufferMultiplier) {
        KWX_LOG(ULX_LOG_WARNING, "Stored buffer multiplier %d ignored", m_bufferMultiplier);
        m_bufferMultiplier = kLiveDefaultBufferMultiplier;
    }

    // The digest is compared because device numbers are only positions in PortAudio's list: after
    // a change the same number can mean another device.
    if (kwxLiveStoredDevicesVoid(digest, stored, m_deviceIn, m_deviceOut, count)) {
        KWX_LOG(ULX_LOG_WARNING,
                "MD5 does not match. New configuration, or PortAudio version. Reseting user data...");
        m_deviceIn = kLiveNoDevice;
        m_deviceOut = kLiveNoDevice;
        // An empty stored digest means there is no earlier configuration to compare with, so no
        // change is announced.
        if (!stored.empty())
            m_deviceNotice = kLiveMsgDevicesChanged;
        if (m_deviceDialog)
            m_deviceDialog();
        // Told once: a later device dialog starts with its usual text.
        m_deviceNotice.clear();
        m_prefs.setString(kLiveKeyConfigMd5, wxString::FromUTF8(digest.c_str()));
    }
    KWX_LOG(ULX_LOG_STATUS, "Audio subsystem prepared.");
    return true;
}

// Returns true at once if a stream exists. Otherwise it checks the selection, sets the wrapper up,
// and opens and starts the stream; each failure returns false with m_stream null.
bool kwxLiveAudio::startAudio()
{
    KWX_SCOPE("startAudio");
    if (m_stream != nullptr)
        return true;
    if (!m_prepared) {
        KWX_LOG(ULX_LOG_WARNING, "Audio not prepared");
        return false;
    }
    if (m_deviceIn == kLiveNoDevice || m_deviceOut == kLiveNoDevice) {
        KWX_LOG(ULX_LOG_BUG, "No devices selected!");
        return false;
    }
    // A stored device value combines PortAudio's device index with a channel selector. The two are
    // taken apart here and below.
    const int indexIn = kwxLiveDeviceIndex(m_deviceIn);
    const int indexOut = kwxLiveDeviceIndex(m_deviceOut);
    kwxLiveAudioDevice infoIn, infoOut;
    const bool haveIn = m_api.deviceInfo(indexIn, infoIn);
    const bool haveOut = m_api.deviceInfo(indexOut, infoOut);

    // A technology that enters neither branch keeps zero channels and is turned away by the check
    // for nIn < 1.
    int nIn = 0, nOut = 0, streamIn = -1, streamOut = -1;
    if (kwxLiveUsesChannelSelectors(m_technology)) {
        KWX_LOG(ULX_LOG_STATUS, "Configuring %s stream", kwxLiveHostApiName(m_technology));
        int channels[2] = {0, 0};
        // Only the returned count is used; the channels array is overwritten by the second call.
        // The stream count can be larger than this one, because the stream also opens the channels
        // below the selection.
        nIn = getChannelSelector(kwxLiveChannelSelector(m_deviceIn), channels);
        streamIn = kwxLiveStreamChannels(kwxLiveChannelSelector(m_deviceIn));
        nOut = getChannelSelector(kwxLiveChannelSelector(m_deviceOut), channels);
        streamOut = kwxLiveStreamChannels(kwxLiveChannelSelector(m_deviceOut));
    } else if (m_technology == kLiveTechWdmks) {
        KWX_LOG(ULX_LOG_STATUS, "Starting WDM stream.");
        nIn = nOut = streamIn = streamOut = 2;
    }
    // The context holds a single processChannels for both directions, so the two counts must
    // agree.
    if (nIn != nOut) {
        KWX_LOG(ULX_LOG_BUG, "Number of input and output channels do not match!");
        return false;
    }
    if (nIn < 1) {
        KWX_LOG(ULX_LOG_BUG, "No channels selected!");
        return false;
    }

    // PortAudio's JACK host API runs only at the server's rate.
    if (m_technology == kLiveTechJack && infoOut.defaultSampleRate > 0.0 &&
        static_cast<int>(infoOut.defaultSampleRate) != m_sampleRate) {
        KWX_LOG(ULX_LOG_STATUS, "Sample rate %d replaced by the JACK server's %d", m_sampleRate,
                static_cast<int>(infoOut.defaultSampleRate));
        // Replaced before the wrapper is configured, so the engine and the stream run at the same
        // rate.
        m_sampleRate = static_cast<int>(infoOut.defaultSampleRate);
        m_prefs.setInt(kLiveKeySampleRate, m_sampleRate);
    }

    // PortAudio keeps the raw address as the callback's user data. Moving the unique_ptr into
    // m_context later changes the owner but not the address.
    auto context = std::make_unique<kwxLiveStreamContext>();
    context->wrapper = &m_wrapper;
    context->api = &m_api;
    context->processChannels = nIn;
    context->streamInputChannels = streamIn;
    context->streamOutputChannels = streamOut;

    // The wrapper must be ready before the stream starts, as the first callback may come before
    // startStream returns.
    m_wrapper.setExternalSampleRate(static_cast<float>(m_sampleRate));
    m_wrapper.setChannels(nIn);
    m_wrapper.prepareProcessing();

    const char* techName = kwxLiveHostApiName(m_technology);
    if (m_technology != kLiveTechInDevelopment) {
        const int hostApi = m_api.hostApiTypeIdToIndex(m_technology);
        // This code is negative itself, so it has to be tested before the general check for
        // negative values to get its own message.
        if (hostApi == paHostApiNotFound) {
            kwxMessage(wxOK | wxICON_ERROR, kLiveMsgDriverNotAvailable, techName);
            KWX_LOG(ULX_LOG_ERROR, "Technology \"%s\" not available.", techName);
            m_context = std::move(context);
            return false;
        }
        if (hostApi < 0) {
            const std::string text = m_api.errorText(hostApi);
            kwxMessage(wxOK | wxICON_ERROR, kLiveMsgAudioError, text.c_str());
            KWX_LOG(ULX_LOG_ERROR, "PA: \"%s\"", text.c_str());
            m_context = std::move(context);
            return false;
        }
    } else {
        KWX_LOG(ULX_LOG_STATUS, "Host api type is set to 0 => paInDevelopement. Using Host api 0.");
    }

    // The lookups were made at the top, but their failure is reported only now, so a missing
    // driver is named before a missing device.
    if (!haveIn || !haveOut) {
        KWX_LOG(ULX_LOG_ERROR, "No device information for devices %d, %d", indexIn, indexOut);
        kwxMessage(wxOK | wxICON_ERROR, kLiveMsgAudioError, "The selected audio device does not exist.");
        m_context = std::move(context);
        return false;
    }

    PaStreamParameters in{};
    in.device = indexIn;
    in.channelCount = streamIn;
    // Non-interleaved float gives the callback an array of channel pointers, which is what
    // processBlock casts its buffers to.
    in.sampleFormat = paFloat32 | paNonInterleaved;
    in.suggestedLatency = 0;
    in.hostApiSpecificStreamInfo = nullptr;
    PaStreamParameters out = in;
    out.device = indexOut;
    out.channelCount = streamOut;

    m_framesPerBuffer = kwxLiveFramesPerBuffer(m_technology, m_bufferMultiplier);
    PaStream* stream = nullptr;
    const PaError openError =
        m_api.openStream(&stream, &in, &out, static_cast<double>(m_sampleRate), m_framesPerBuffer,
                         paClipOff | paDitherOff, &paCallback, context.get());
    if (openError != paNoError) {
        const std::string text = m_api.errorText(openError);
        KWX_LOG(ULX_LOG_ERROR, "Pa_OpenStream returns %s", text.c_str());
        KWX_LOG(ULX_LOG_ERROR, "Device was in: %d, out: %d, apiType: %d", indexIn, indexOut, m_technology);
        KWX_LOG(ULX_LOG_ERROR, "Device was in: %s, out: %s, apiType: %s", infoIn.name.c_str(), infoOut.name.c_str(),
                techName);
        kwxMessage(wxOK | wxICON_ERROR,
                   "%s\nInput device = %s (%d)\nOutput device = %s (%d)\nDriver mode = %s\nPortAudioChannels = "
                   "%d->%d\nProcessChannels = %d",
                   text.c_str(), infoIn.name.c_str(), indexIn, infoOut.name.c_str(), indexOut, techName, streamIn,
                   streamOut, nIn);
        m_context = std::move(context);
        return false;
    }
    // Filled in before the stream starts, because processBlock asks for the CPU load through this
    // pointer.
    context->stream = stream;
    m_stream = stream;
    m_context = std::move(context);

    KWX_LOG(ULX_LOG_VERBOSE, "Starting stream with devices %d, %d, %s", indexIn, indexOut, techName);
    // These queries only feed the log, so they are skipped when logging is off.
    if (IsUlxLoggingEnabled()) {
        kwxLiveStreamInfo si;
        if (m_api.streamInfo(stream, si)) {
            KWX_LOG(ULX_LOG_TEXTDUMP, "Actual soundcard samplerate: %f", si.sampleRate);
            KWX_LOG(ULX_LOG_TEXTDUMP, "Built in soundcard latency: in: %f / out: %f sec", si.inputLatency,
                    si.outputLatency);
            KWX_LOG(ULX_LOG_TEXTDUMP, "Built in soundcard latency: %f, %f samples", si.inputLatency * si.sampleRate,
                    si.outputLatency * si.sampleRate);
        }
        kwxLiveHostApiInfo hi;
        m_api.hostApiInfo(infoIn.hostApi, hi);
        KWX_LOG(ULX_LOG_TEXTDUMP, "Device: %s", infoIn.name.c_str());
        KWX_LOG(ULX_LOG_TEXTDUMP, "HostApi: %d", infoIn.hostApi);
        KWX_LOG(ULX_LOG_TEXTDUMP, "Api type: %d, %s, %s", hi.type, kwxLiveHostApiName(hi.type), hi.name.c_str());
        KWX_LOG(ULX_LOG_TEXTDUMP, "defaultLowInputLatency: %f", infoIn.defaultLowInputLatency);
        KWX_LOG(ULX_LOG_TEXTDUMP, "defaultLowOutputLatency: %f", infoIn.defaultLowOutputLatency);
        KWX_LOG(ULX_LOG_TEXTDUMP, "defaultHighInputLatency: %f", infoIn.defaultHighInputLatency);
        KWX_LOG(ULX_LOG_TEXTDUMP, "defaultHighOutputLatency: %f", infoIn.defaultHighOutputLatency);
    }

    // The new context counts from zero and the time restarts with it. With the time of an earlier
    // stream, the first poll could find more than a second without progress and abandon a healthy
    // stream.
    m_lastBlocks = 0;
    m_lastProgress = m_clock();
    const PaError startError = m_api.startStream(stream);
    if (startError != paNoError) {
        const std::string text = m_api.errorText(startError);
        KWX_LOG(ULX_LOG_ERROR, "Pa_StartStream returns %s", text.c_str());
        kwxMessage(wxOK | wxICON_ERROR, kLiveMsgAudioError, text.c_str());
        // Closes through m_stream so the member becomes null and a later startAudio() can try
        // again.
        kwxPaCloseStream(m_api, &m_stream);
        m_context->stream = nullptr;
        return false;
    }
    // The preferences are written to disk only after the stream has started.
    m_prefs.saveToFile();
    return true;
}

// Stops and closes first, so that no callback is using the wrapper when it is unprepared. Errors
// from PortAudio are logged but do not change the result: false means only that there was nothing
// to stop.
bool kwxLiveAudio::stopAudio()
{
    KWX_SCOPE("stopAudio");
    if (!m_prepared) {
        KWX_LOG(ULX_LOG_WARNING, "Audio not prepared");
        return false;
    }
    if (m_stream == nullptr) {
        KWX_LOG(ULX_LOG_WARNING, "No audio stream");
        return false;
    }
    kwxPaStopStream(m_api, m_stream);
    kwxPaCloseStream(m_api, &m_stream);
    // The context itself is kept, so overloads counted before the stop can still be collected.
    m_context->stream = nullptr;
    m_wrapper.unprepareProcessing();
    return true;
}

bool kwxLiveAudio::unprepareAudioSubSystem()
{
    KWX_SCOPE("unprepareAudioSubSystem");
    if (!m_prepared) {
        KWX_LOG(ULX_LOG_WARNING, "Audio not prepared.");
        return false;
    }
    if (m_stream != nullptr)
        stopAudio();
    // After a lost stream PortAudio's termination waits for it forever.
    if (m_lostStreams == 0)
        m_api.terminate();
    else
        KWX_LOG(ULX_LOG_WARNING, "PortAudio left running: a stream was lost");
    m_prepared = false;
    KWX_LOG(ULX_LOG_STATUS, "Audio subsystem unprepared");
    return true;
}

// Sets the values in the preferences without writing the file; startAudio() does that after a
// successful start.
void kwxLiveAudio::storeSettings()
{
    m_prefs.setInt(kLiveKeyTech, m_technology);
    m_prefs.setInt(kLiveKeyDeviceIn, m_deviceIn);
    m_prefs.setInt(kLiveKeyDeviceOut, m_deviceOut);
    m_prefs.setInt(kLiveKeySampleRate, m_sampleRate);
    m_prefs.setInt(kLiveKeyBufferMultiplier, m_bufferMultiplier);
}

// Runs the dialog around the stream and returns whether audio is running afterwards. A healthy
// stream plays on while the dialog is open; one that is not running is cleared away first. The
// settings are stored in both cases, and any change leads to a full restart.
bool kwxLiveAudio::runDeviceDialog(const std::function<void()>& dialog)
{
    // A visit to the dialog that changes nothing leaves the stream running,
    // and with it every connection other programs made to its ports.
    const int before[5] = {m_technology, m_deviceIn, m_deviceOut, m_sampleRate, m_bufferMultiplier};
    // PortAudio answers 1 for active, 0 for inactive and a negative number for an error, so only 1
    // counts as running.
    const bool running = m_prepared && m_stream != nullptr && m_lostStreams == 0 && m_api.isStreamActive(m_stream) == 1;
    KWX_LOG(ULX_LOG_VERBOSE, "Before Audiodevices dialog. in: %d, out: %d, api: %d", m_deviceIn, m_deviceOut,
            m_technology);
    if (!running)
        stopAudio();
    if (dialog)
        dialog();
    KWX_LOG(ULX_LOG_VERBOSE, "After Audiodevices dialog. in: %d, out: %d, api: %d", m_deviceIn, m_deviceOut,
            m_technology);
    storeSettings();
    m_deviceNotice.clear();
    const int after[5] = {m_technology, m_deviceIn, m_deviceOut, m_sampleRate, m_bufferMultiplier};
    // The stream is checked again because a pollCpu() call during the dialog may have abandoned
    // it.
    if (running && std::equal(std::begin(before), std::end(before), std::begin(after)) && m_stream != nullptr &&
        m_lostStreams == 0) {
        KWX_LOG(ULX_LOG_STATUS, "Audio devices unchanged: the stream runs on");
        return true;
    }
    // The new stream's ports get the connections the old one's had.
    const std::vector<kwxLiveJackLink> links =
        running && before[0] == kLiveTechJack ? m_api.jackConnections() : std::vector<kwxLiveJackLink>();
    // The links had to be read before this: closing the stream removes its ports, and their
    // connections go with them.
    if (m_stream != nullptr)
        stopAudio();
    // PortAudio numbers the ports of each new stream on (in_2 after in_0 and
    // in_1), so connections other programs made by name would be lost. A
    // fresh start of PortAudio gives the new stream the first names again.
    // (Not after a lost stream: PortAudio's termination would wait on it.)
    if (m_prepared && m_lostStreams == 0) {
        m_api.terminate();
        const PaError error = m_api.initialize();
        if (error != paNoError) {
            // With PortAudio down, this keeps startAudio() and the destructor from calling into
            // it.
            m_prepared = false;
            KWX_LOG(ULX_LOG_ERROR, "Audio could not initialize! %s", m_api.errorText(error).c_str());
            kwxMessage(wxOK | wxICON_ERROR, "Could not init audio!");
            return false;
        }
    }
    const bool started = startAudio();
    // The connections can be made only once the new stream has its ports. A failure here is
    // logged, and the stream still counts as started.
    if (started && m_technology == kLiveTechJack && !links.empty() && !m_api.restoreJackConnections(links))
        KWX_LOG(ULX_LOG_WARNING, "Some JACK connections could not be made again");
    return started;
}

// Reads and resets in one step, so a block counted by the audio thread meanwhile is neither lost
// nor reported twice. Without a context the answer is 0.
unsigned kwxLiveAudio::takeOverloadBlocks()
{
    return m_context ? m_context->overloadBlocks.exchange(0, std::memory_order_relaxed) : 0u;
}

void kwxLiveAudio::abandonStream()
{
    // No stop, abort, close or terminate: each waits forever on a stream
    // whose server is gone. The callback is told to keep away from the wrapper.
    m_context->abandoned.store(true);
    // A set flag means a block may be inside the wrapper right now, so the wrapper stays prepared.
    // With the flag clear, a later block sees abandoned and only writes silence.
    if (m_context->busy.load())
        m_wrapperHeld = true;
    else
        m_wrapper.unprepareProcessing();
    // The context stays as it is: a block already past the check above
    // may still read it.
    m_stream = nullptr;
    // Releasing leaves m_context null, which takeOverloadBlocks() checks for.
    keepForever(m_context.release()); // still the callback's user data
    ++m_lostStreams;
    KWX_LOG(ULX_LOG_ERROR, "%s", kLiveMsgDeviceLost);
    kwxMessage(wxOK | wxICON_ERROR, "%s", kLiveMsgDeviceLost);
}

// Returns the CPU load in percent, or -1 when there is no stream or it has just been given up.
// Overloads are collected first, so those left from a stopped stream are still logged.
float kwxLiveAudio::pollCpu()
{
    const unsigned zeroed = takeOverloadBlocks();
    if (zeroed > 0)
        KWX_LOG(ULX_LOG_TEXTDUMP, "CPU usage above %.0f %%. Zeroed %u blocks", static_cast<double>(kLiveCpuGuardPercent),
                zeroed);
    if (m_stream == nullptr)
        return -1.0f;
    const double now = m_clock();
    const unsigned long long blocks = m_context->blocks.load(std::memory_order_acquire);
    if (blocks != m_lastBlocks) {
        m_lastBlocks = blocks;
        m_lastProgress = now;
    }
    // An inactive stream is given up at once, a silent one after the time limit. With the last
    // progress at 10.0 s, a poll at 10.9 s keeps the stream and one at 11.0 s abandons it.
    if (m_api.isStreamActive(m_stream) != 1 || now - m_lastProgress >= kLostAfterSeconds) {
        abandonStream();
        return -1.0f;
    }
    return static_cast<float>(m_api.cpuLoad(m_stream) * 100.0);
}

// Each row carries PortAudio's own index, not its position in the result. If device 1 of three
// gives no information, the rows hold the indices 0 and 2.
std::vector<kwxLiveDeviceRow> kwxLiveAudio::deviceRows()
{
    std::vector<kwxLiveDeviceRow> rows;
    if (!m_prepared)
        return rows;
    const int count = std::max(0, m_api.deviceCount());
    for (int i = 0; i < count; ++i) {
        kwxLiveAudioDevice d;
        kwxLiveHostApiInfo h;
        if (!m_api.deviceInfo(i, d) || !m_api.hostApiInfo(d.hostApi, h))
            continue;
        rows.push_back({d.name, i, h.type, d.maxInputChannels, d.maxOutputChannels, d.defaultSampleRate});
    }
    return rows;
}

std::vector<int> kwxLiveAudio::availableTechnologies()
{
    std::vector<int> types;
    if (!m_prepared)
        return types;
    // The loop ends at the first type with an empty name, so the named types must follow one
    // another without a gap from 1. Type 0 is not offered.
    for (int type = 1; kwxLiveHostApiName(type)[0] != '\0'; ++type)
        if (m_api.hostApiTypeIdToIndex(type) >= 0)
            types.push_back(type);
    return types;
}

// Takes the first JACK device with a positive default rate and drops any fraction. The result 0
// means no rate is known, also when audio is not prepared.
int kwxLiveAudio::jackServerRate()
{
    for (const kwxLiveDeviceRow& row : deviceRows())
        if (row.hostApiType == kLiveTechJack && row.defaultSampleRate > 0.0)
            return static_cast<int>(row.defaultSampleRate);
    return 0;
}
