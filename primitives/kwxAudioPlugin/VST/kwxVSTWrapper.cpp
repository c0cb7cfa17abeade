#include "kwxVSTWrapper.h"

#include "kwxAutoParameterMap.h"
#include "kwxEngineFactory.h"
#include "kwxGuiThreadPost.h"
#include "kwxParamKindTable.h"
#include "kwxUncancelled.h"
#include "kwxcGenericNative.h"
#include "kwxcQualityResampler.h"
#include "ulxLog.h"
#include "wxVstEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace {

const char* yesNo(bool b) { return b ? "Yes" : "No"; }

unsigned long currentThread() { return static_cast<unsigned long>(pthread_self()); }

// Whether the engine keeps host chunks as banks. Ours never does: every chunk
// is a program's state, whatever the host asks for.
bool lockToProgression() { return false; }

// Hosts take parameters in 0..1 only: a value past an end (a whole number's
// lift at the top of its range) is held at the end, and a range without
// width, or a value that is not a number, reads as its start.
float toHostRange(float offset, float width)
{
    if (!(width > 0.0f) || !std::isfinite(offset / width))
        return 0.0f;
    return std::clamp(offset / width, 0.0f, 1.0f);
}

} // namespace

kwxVSTWrapper::kwxVSTWrapper(kwxVstHostCallback host) : kwxVstEffectBase(host, kPrograms, 0)
{
    // The toolkit starts with the first editor opening, not here: a headless
    // host has no display.
    createOurNativePlug(this);
    m_record.dispatcher = &kwxVSTWrapper::dispatchEntry;
    m_vstEditor = new wxVstEditor(this, getCurrentEngine());
    setEditor(m_vstEditor);
    KWX_LOG(ULX_LOG_STATUS, "GUI offset x: %d", m_guiOffsetX);
    KWX_LOG(ULX_LOG_STATUS, "GUI offset y: %d", m_guiOffsetY);

    II_miscNativeAccess* engine = getCurrentEngine();
    const int channels = engine != nullptr ? engine->OnGetMaximumChannels() : 2;
    setUniqueID(0x3935356B);
    setNumInputs(channels);
    setNumOutputs(channels);
    canProcessReplacing(true);
    programsAreChunks(true);
    setNumParams(engine != nullptr ? engine->getAutomatableParameters() : 0);
    wantEvents(1);
    // The quality engine's resampling delays the output; the host compensates.
    getRecord()->initialDelay = kwxEngineLatencyFrames(engine != nullptr && engine->isRunningQualityMode());
    if (engine != nullptr)
        engine->setChannels(channels);
}

kwxVSTWrapper::~kwxVSTWrapper()
{
    KWX_LOG(ULX_LOG_STATUS, "kwxVSTWrapper dtor");
    flushEventSizeNote();
    // A host that closes the effect with its editor open: the window goes first.
    if (m_vstEditor != nullptr && m_vstEditor->isOpen())
        m_vstEditor->close();
    kwxVstFinishWindows();
    destroyOurNativePlug(this);
    delete[] m_chunk;
    m_chunk = nullptr;
}

std::intptr_t kwxVSTWrapper::dispatchEntry(kwxVstEffectRecord* record, std::int32_t opcode, std::int32_t index,
                                           std::intptr_t value, void* ptr, float opt)
{
    kwxVstEffectBase* effect = fromRecord(record);
    if (effect == nullptr)
        return 0;
    if (opcode != kwxVstEffClose)
        return effect->dispatch(opcode, index, value, ptr, opt);
    static_cast<kwxVSTWrapper*>(effect)->closeFromHost();
    return 1;
}

void kwxVSTWrapper::closeFromHost()
{
    onUserThreadCall();
    close();
    if (!kwxVstLoopsRunning()) {
        delete this;
        return;
    }
    // The host closes us from its timer inside a dialog of the editor: the
    // dialogs are ended now, but their loops and callers still run on this
    // stack over the GUI and the engine, so both (and this effect, which the
    // engine reports through) stay until every loop has returned. The host's
    // effect has ended: nothing reaches the host any more.
    KWX_LOG(ULX_LOG_STATUS, "Closed under running dialogs: the effect ends once they have returned");
    m_host = nullptr;
    m_record.object = nullptr;
    if (m_vstEditor != nullptr && m_vstEditor->isOpen())
        m_vstEditor->close();
    kwxVstWhenUnwound([this] { delete this; });
}

bool kwxVSTWrapper::onProcessingThread() const
{
    return m_processingThread.load(std::memory_order_relaxed) == currentThread();
}

void kwxVSTWrapper::onUserThreadCall()
{
    flushEventSizeNote();
    // Program changes processEvents left for the GUI thread, with or without an editor.
    if (kwxIsGuiThread())
        kwxServiceGuiRequests();
}

void kwxVSTWrapper::flushEventSizeNote()
{
    if (!m_unexpectedEventNoted.exchange(false, std::memory_order_acquire))
        return;
    const std::int32_t size = m_unexpectedEventSize.load(std::memory_order_relaxed);
    KWX_LOG(ULX_LOG_BUG, "Byte-size of midi event does not match: Expected = %d, Incoming = %d",
                static_cast<int>(sizeof(kwxVstMidiEvent)), size);
}

// ---- lifecycle and processing ----

void kwxVSTWrapper::open()
{
    KWX_SCOPE("open");
    // The engine learns the rate only through setSampleRate.
    updateSampleRate();
}

void kwxVSTWrapper::close() {}

void kwxVSTWrapper::suspend()
{
    if (II_miscNativeAccess* e = getCurrentEngine())
        e->OnStopStream();
}

void kwxVSTWrapper::resume()
{
    if (II_miscNativeAccess* e = getCurrentEngine())
        e->OnStartStream();
}

void kwxVSTWrapper::setSampleRate(float rate)
{
    // The engine prepares every module for the rate it is given: a rate no
    // audio runs at would set them up with nonsense, so the old one stays.
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) {
        KWX_LOG(ULX_LOG_ERROR, "setSampleRate: %f Hz refused; keeping %f Hz", static_cast<double>(rate),
                static_cast<double>(getSampleRate()));
        return;
    }
    kwxVstEffectBase::setSampleRate(rate);
    if (II_miscNativeAccess* e = getCurrentEngine())
        e->setExternalSampleRate(rate);
}

void kwxVSTWrapper::processReplacing(float** inputs, float** outputs, std::int32_t frames)
{
    kwxRunUncancelled([&] {
        ulxLogRealtimeScope realtimeLog;
        const unsigned long self = currentThread();
        if (m_processingThread.load(std::memory_order_relaxed) != self)
            m_processingThread.store(self, std::memory_order_relaxed);
        if (II_miscNativeAccess* e = getCurrentEngine())
            e->processReplacing32bit(inputs, outputs, frames);
    });
}

std::int32_t kwxVSTWrapper::processEvents(kwxVstEventList* events)
{
    // On the processing thread: no scope, no log line, no lock of ours. An
    // event of unexpected size is noted and written from the next call on
    // the user-interface thread; the engine's lines wait in the log's queue.
    kwxRunUncancelled([&] {
        ulxLogRealtimeScope realtimeLog;
        II_miscNativeAccess* e = getCurrentEngine();
        const std::int32_t count = events->numEvents;
        for (std::int32_t i = 0; i < count; ++i) {
            const kwxVstEvent* event = events->events[i];
            if (event == nullptr || event->type != kwxVstEventMidi)
                continue;
            const auto* midi = reinterpret_cast<const kwxVstMidiEvent*>(event);
            if (midi->byteSize != static_cast<std::int32_t>(sizeof(kwxVstMidiEvent))) {
                m_unexpectedEventSize.store(midi->byteSize, std::memory_order_relaxed);
                m_unexpectedEventNoted.store(true, std::memory_order_release);
            }
            if (e != nullptr)
                e->processMidiMessage(static_cast<unsigned char>(midi->midiData[0]),
                                      static_cast<unsigned char>(midi->midiData[1]),
                                      static_cast<unsigned char>(midi->midiData[2]));
        }
    });
    return 1;
}

// ---- names and capabilities ----

bool kwxVSTWrapper::getEffectName(char* text)
{
    KWX_SCOPE("getEffectName");
    II_miscNativeAccess* e = getCurrentEngine();
    kwxVstCopyText(text, e != nullptr ? e->OnGetEffectName() : "", kwxVstEffectNameChars);
    return true;
}

bool kwxVSTWrapper::getVendorString(char* text)
{
    KWX_SCOPE("getVendorString");
    II_miscNativeAccess* e = getCurrentEngine();
    kwxVstCopyText(text, e != nullptr ? e->OnGetVendor() : "", kwxVstVendorChars);
    return true;
}

bool kwxVSTWrapper::getProductString(char* text)
{
    KWX_SCOPE("getProductString");
    II_miscNativeAccess* e = getCurrentEngine();
    std::string product;
    if (e != nullptr) {
        product = e->OnGetVendor();
        product += ' ';
        product += e->OnGetEffectName();
    }
    kwxVstCopyText(text, product.c_str(), kwxVstProductChars);
    return true;
}

std::int32_t kwxVSTWrapper::canDo(char* text)
{
    KWX_LOG(ULX_LOG_VERBOSE, "Can we do: \"%s\" ?", text);
    if (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "receiveVstEvents") == 0)
        return 1;
    return 0;
}

std::intptr_t kwxVSTWrapper::vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    if (index != kVendorRequest)
        return 0;
    switch (value) {
    case 0:
        KWX_LOG(ULX_LOG_STATUS, "vendorSpecific: set gui offset x");
        m_guiOffsetX = static_cast<int>(opt);
        KWX_LOG(ULX_LOG_STATUS, "GUI offset x: %d", m_guiOffsetX);
        break;
    case 1:
        KWX_LOG(ULX_LOG_STATUS, "vendorSpecific: set gui offset y");
        m_guiOffsetY = static_cast<int>(opt);
        KWX_LOG(ULX_LOG_STATUS, "GUI offset y: %d", m_guiOffsetY);
        break;
    case 2:
        if (ptr != nullptr) {
            const kwxVstRect& r = *static_cast<const kwxVstRect*>(ptr);
            KWX_LOG(ULX_LOG_STATUS, "vendorSpecific: refresh gui area (%dx%d, %dx%d)", r.top, r.left, r.bottom,
                    r.right);
            m_vstEditor->draw(r);
        }
        break;
    case 3:
        KWX_LOG(ULX_LOG_TEXTDUMP, "Log from above: %s", ptr != nullptr ? static_cast<const char*>(ptr) : "");
        break;
    case 4:
        m_GUIoverrides = ptr != nullptr ? static_cast<const char*>(ptr) : "";
        KWX_LOG(ULX_LOG_TEXTDUMP, "Requesting the use of GUI overrides: %s", m_GUIoverrides.c_str());
        break;
    case 5:
        KWX_LOG(ULX_LOG_TEXTDUMP,
                "It is indicated that this VST is wrapped under a foreign-format wrapper, hence we are wrapped");
        forcefullyRemoveModuleFromStock("vsthost");
        kwxcGenericNative<float, 0>::setAutomationFeatureAvailable(false);
        break;
    default:
        break;
    }
    return 0;
}

std::string kwxVSTWrapper::getHostAndVendor()
{
    if (m_hostProduct.empty()) {
        char text[kHostTextBytes] = {};
        getHostProductString(text);
        text[sizeof text - 1] = '\0';
        m_hostProduct = text;
        if (m_hostProduct.empty())
            m_hostProduct = "Unknown host";
    }
    if (m_hostVendor.empty()) {
        char text[kHostTextBytes] = {};
        getHostVendorString(text);
        text[sizeof text - 1] = '\0';
        m_hostVendor = text;
        if (m_hostVendor.empty())
            m_hostVendor = "Unknown vendor";
    }
    return m_hostProduct + " " + m_hostVendor;
}

wxString kwxVSTWrapper::OnGetFormatType() { return "VST"; }

// ---- parameters ----

// Also called on the processing thread, as automation.
void kwxVSTWrapper::setParameter(std::int32_t index, float value)
{
    kwxRunUncancelled([&] {
        if (!onProcessingThread())
            KWX_LOG(ULX_LOG_TEXTDUMP, "setParameter: %d = %f", index, static_cast<double>(value));
        if (II_miscNativeAccess* e = getCurrentEngine())
            e->setPluginAutomationFloat_0_1(index, value);
    });
}

// Hosts poll every parameter from their UI timers: a read logs nothing.
float kwxVSTWrapper::getParameter(std::int32_t index)
{
    float value = 0.0f;
    kwxRunUncancelled([&] {
        if (II_miscNativeAccess* e = getCurrentEngine())
            value = e->getHostAutomationFloat_0_1_Now(index);
    });
    return value;
}

void kwxVSTWrapper::getParameterName(std::int32_t index, char* text)
{
    std::memset(text, 0, kwxVstParamNameChars);
    II_miscNativeAccess* e = getCurrentEngine();
    const AUTO_PARAMETER_INFO* info = e != nullptr ? e->getAutomatableParameterInfo(index) : nullptr;
    if (info == nullptr) {
        text[0] = '\0';
        return;
    }
    kwxVstCopyText(text, info->szShortName != nullptr ? info->szShortName : info->szName, kwxVstParamNameChars);
}

void kwxVSTWrapper::OnSendAutomationToHost(int index, float value, float minimum, float maximum)
{
    const float normalised = toHostRange(value - minimum, maximum - minimum);
    setParameterAutomated(index, normalised);
    KWX_LOG(ULX_LOG_TEXTDUMP, "setParameterAutomated: %d = %f", index, static_cast<double>(normalised));
}

void kwxVSTWrapper::OnSendAutomationToHost(int index, int value, int minimum, int maximum)
{
    // 0.1 lifts the value just above its step: the engine rounds down when the
    // host sets it back and gets the same integer.
    const float normalised = toHostRange(static_cast<float>(value) + 0.1f - static_cast<float>(minimum),
                                         static_cast<float>(maximum) - static_cast<float>(minimum));
    setParameterAutomated(index, normalised);
    KWX_LOG(ULX_LOG_TEXTDUMP, "setParameterAutomated: %d = %f", index, static_cast<double>(normalised));
}

void kwxVSTWrapper::OnSendAutomationToHost(int index, bool value)
{
    const float normalised = value ? 1.0f : 0.0f;
    setParameterAutomated(index, normalised);
    KWX_LOG(ULX_LOG_TEXTDUMP, "setParameterAutomated: %d = %f", index, static_cast<double>(normalised));
}

void kwxVSTWrapper::OnSendAutomationToHostBegin(int index) { beginEdit(index); }

void kwxVSTWrapper::OnSendAutomationToHostEnd(int index) { endEdit(index); }

// ---- programs ----

std::int32_t kwxVSTWrapper::getProgram()
{
    II_miscNativeAccess* e = getCurrentEngine();
    return e != nullptr ? e->getCurrentProgram() : 0;
}

void kwxVSTWrapper::setProgram(std::int32_t program)
{
    KWX_SCOPE("setProgram");
    II_miscNativeAccess* e = getCurrentEngine();
    if (e == nullptr)
        return;
    if (program == getProgram()) {
        KWX_LOG(ULX_LOG_WARNING, "setProgram equals getProgram. Canceling setProgram(int)");
        return;
    }
    if (program < 0 || program >= e->getProgramsInBank()) {
        KWX_LOG(ULX_LOG_WARNING, "setProgram: program %d is not in the bank. Canceling setProgram(int)",
                static_cast<int>(program));
        return;
    }
    if (e->testPresetTimerTooClose(1000)) {
        KWX_LOG(ULX_LOG_WARNING, "Preset timer too close. Canceling setProgram(int)");
        return;
    }
    KWX_LOG(ULX_LOG_STATUS, "Preset timer acceptable.");
    e->loadProgram(program);
}

void kwxVSTWrapper::getProgramName(char* text)
{
    II_miscNativeAccess* e = getCurrentEngine();
    if (e != nullptr) {
        e->getProgramName(text);
        return;
    }
    text[0] = '\0';
}

void kwxVSTWrapper::setProgramName(char* name)
{
    KWX_SCOPE("setProgramName");
    if (II_miscNativeAccess* e = getCurrentEngine())
        e->setProgramName(name);
}

bool kwxVSTWrapper::getProgramNameIndexed(std::int32_t, std::int32_t index, char* text)
{
    II_miscNativeAccess* e = getCurrentEngine();
    kwxVstCopyText(text, e != nullptr ? e->getProgramNameIndexed(index) : "", kwxVstProgramNameChars);
    return true;
}

// ---- chunks ----

std::int32_t kwxVSTWrapper::getChunk(void** data, bool isPreset)
{
    KWX_SCOPE("getChunk");
    delete[] m_chunk;
    m_chunk = nullptr;
    int size = 0;
    KWX_LOG(ULX_LOG_STATUS, "getChunk - is Preset? %s", yesNo(isPreset));
    II_miscNativeAccess* e = getCurrentEngine();
    if (e == nullptr) {
        *data = nullptr;
        return 0;
    }
    if (!lockToProgression()) {
        KWX_LOG(ULX_LOG_STATUS, "Forcing interpretation to be preset");
        isPreset = true;
    }
    const bool ok = isPreset ? e->getPreset(&m_chunk, &size) : e->getBank(&m_chunk, &size);
    if (m_chunk == nullptr)
        size = 0;
    KWX_LOG(ULX_LOG_STATUS, "getChunk: %s, %d bytes", ok ? "Ok" : "Error", size);
    *data = m_chunk;
    return size;
}

std::int32_t kwxVSTWrapper::setChunk(void* data, std::int32_t size, bool isPreset)
{
    KWX_SCOPE("setChunk");
    KWX_LOG(ULX_LOG_STATUS, "setChunk - is Preset? %s. %d bytes", yesNo(isPreset), static_cast<int>(size));
    II_miscNativeAccess* e = getCurrentEngine();
    if (e == nullptr)
        return 0;
    if (!lockToProgression()) {
        KWX_LOG(ULX_LOG_STATUS, "Forcing interpretation to be preset");
        isPreset = true;
    }
    // The engine reads a missing block as "empty chain": a host that hands
    // over no bytes must not wipe the program, so that is refused here.
    const bool hasBytes = data != nullptr && size > 0;
    if (!hasBytes)
        KWX_LOG(ULX_LOG_WARNING, "setChunk: the host gave no bytes (%d); the program is kept", static_cast<int>(size));
    char* block = static_cast<char*>(data);
    bool ok = false;
    if (isPreset) {
        if (hasBytes)
            ok = e->setPreset(block, size, false);
        KWX_LOG(ULX_LOG_STATUS, "Starting timer for setChunk / setProgram");
        e->startPresetTimer();
    } else if (hasBytes) {
        ok = e->setBank(block, size);
    }
    KWX_LOG(ULX_LOG_STATUS, "setChunk: %s", ok ? "Ok" : "Error");
    return 0;
}
