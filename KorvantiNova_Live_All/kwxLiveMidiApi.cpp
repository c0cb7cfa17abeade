/*
 * Forwards each call to PortMidi or PortTime and turns their structures, null strings and
 * missing-device value into the plain types of the interface. The stream pointer is the only
 * state: null means closed, and poll(), read() and close() then return 0 without calling PortMidi.
 */
#include "kwxLiveMidiApi.h"

#include <portmidi.h>
#include <porttime.h>

namespace {
// PortMidi passes its time function a pointer argument that Pt_Time() does not take, hence this
// adapter.
PmTimestamp portTimeNow(void*) { return Pt_Time(); }
} // namespace

kwxPortMidiApi::~kwxPortMidiApi()
{
    if (m_stream != nullptr)
        close();
}

int kwxPortMidiApi::initialize() { return Pm_Initialize(); }
int kwxPortMidiApi::terminate() { return Pm_Terminate(); }
int kwxPortMidiApi::countDevices() { return Pm_CountDevices(); }

bool kwxPortMidiApi::deviceInfo(int id, kwxLiveMidiDevice& info)
{
    // On false, info keeps what the caller had in it.
    if (id < 0 || id >= Pm_CountDevices())
        return false;
    const PmDeviceInfo* pm = Pm_GetDeviceInfo(id);
    if (pm == nullptr)
        return false;
    info.interf = pm->interf != nullptr ? pm->interf : "";
    info.name = pm->name != nullptr ? pm->name : "";
    info.input = pm->input != 0;
    info.output = pm->output != 0;
    return true;
}

int kwxPortMidiApi::defaultInputId()
{
    const PmDeviceID id = Pm_GetDefaultInputDeviceID();
    return id == pmNoDevice ? -1 : id;
}

void kwxPortMidiApi::startClock() { Pt_Start(1, nullptr, nullptr); }

int kwxPortMidiApi::openInput(int id, int bufferSize)
{
    PortMidiStream* stream = nullptr;
    const PmError error = Pm_OpenInput(&stream, id, nullptr, bufferSize,
                                       &portTimeNow, nullptr);
    if (error != pmNoError) {
        m_stream = nullptr;
        return error;
    }
    // This overwrites the previous pointer, so an open input must be closed first;
    // kwxLiveMidi::startMidi() ensures that by returning early when already open.
    m_stream = stream;
    return pmNoError;
}

int kwxPortMidiApi::poll()
{
    if (m_stream == nullptr)
        return 0;
    return Pm_Poll(static_cast<PortMidiStream*>(m_stream));
}

int kwxPortMidiApi::read(kwxLiveMidiEvent* events, int max)
{
    if (m_stream == nullptr || events == nullptr || max <= 0)
        return 0;
    PmEvent buffer[16];
    // At most 16 events come back per call even if max is larger. A negative result skips the copy
    // loop and is returned as the error.
    const int n = Pm_Read(static_cast<PortMidiStream*>(m_stream), buffer, max < 16 ? max : 16);
    for (int i = 0; i < n; ++i) {
        events[i].message = buffer[i].message;
        events[i].timestamp = buffer[i].timestamp;
    }
    return n;
}

int kwxPortMidiApi::close()
{
    if (m_stream == nullptr)
        return pmNoError;
    const PmError error = Pm_Close(static_cast<PortMidiStream*>(m_stream));
    // Cleared even if closing failed, so the destructor does not close the same stream twice.
    m_stream = nullptr;
    return error;
}

std::string kwxPortMidiApi::errorText(int error)
{
    const char* text = Pm_GetErrorText(static_cast<PmError>(error));
    return text != nullptr ? text : "";
}
