/*
 * Brings up PortMidi, settles on an input device, opens it and passes its messages on to the
 * format wrapper. Two flags carry the order of calls: startMidi() opens nothing until the
 * subsystem is prepared, and pollMidi() reads nothing until the device is open. The destructor
 * stops and unprepares by itself, and both steps do no work when there is nothing to undo. The
 * device number is shared: preparing sets it, a caller can change it through device(), and
 * startMidi() uses whatever it then holds.
 */
#include "kwxLiveMidi.h"

#include "kwxFormatWrapper.h"
#include "kwxLiveSettings.h"
#include "kwxMessage.h"
#include "kwxPref.h"
#include "ulxLog.h"

#include <wx/defs.h>

#include <chrono>
#include <thread>

kwxLiveMidi::kwxLiveMidi(kwxLiveMidiApi& api, kwxPref& prefs, kwxFormatWrapper& wrapper)
    : m_api(api), m_prefs(prefs), m_wrapper(wrapper)
{
}

kwxLiveMidi::~kwxLiveMidi()
{
    stopMidi();
    unprepareMidiSubSystem();
}

bool kwxLiveMidi::prepareMidiSubSystem()
{
    KWX_SCOPE("prepareMidiSubSystem");
    if (m_prepared)
        return true;
    // Set before the result of initialize() is known, so after a failure a second call does not
    // try again, and unprepareMidiSubSystem() still calls terminate().
    m_prepared = true;
    if (m_splash)
        m_splash("Finding midi devices...", false);
    m_open = false;
    // PortMidi is initialised here, not by its first device count.
    const int error = m_api.initialize();
    if (error != 0)
        KWX_LOG(ULX_LOG_ERROR, "PortMidi could not initialize: %s", m_api.errorText(error).c_str());
    // After a failed initialisation the count is 0, so the loop is skipped and the branch for no
    // inputs turns MIDI off.
    const int count = error == 0 ? m_api.countDevices() : 0;
    KWX_LOG(ULX_LOG_STATUS, "Finding MIDI devices");
    KWX_LOG(ULX_LOG_TEXTDUMP, "Midi device counts: %d", count);
    int inputs = 0;
    for (int id = 0; id < count; ++id) {
        kwxLiveMidiDevice d;
        if (!m_api.deviceInfo(id, d) || !d.input)
            continue;
        ++inputs;
        if (m_splash) {
            m_splash(d.name, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        KWX_LOG(ULX_LOG_TEXTDUMP, "DEVICE: %d,   %s, %s, input:%s, output:%s", id, d.name.c_str(), d.interf.c_str(),
                d.input ? "YES" : "no", d.output ? "YES" : "no");
    }
    if (m_splash) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_splash(std::to_string(inputs) + " midi input devices found", true);
    }
    m_device = m_prefs.getInt(kLiveKeyMidiIn, error == 0 ? m_api.defaultInputId() : -1);
    // This overrides the stored preference as well: with no inputs the device becomes -1 whatever
    // was saved, and startMidi() then declines.
    if (inputs == 0) {
        KWX_LOG(ULX_LOG_STATUS, "No midi input devices, disabling midi...");
        m_device = -1;
    }
    return true;
}

bool kwxLiveMidi::startMidi()
{
    KWX_SCOPE("startMidi");
    if (m_open)
        return true;
    if (!m_prepared || m_device == -1) {
        KWX_LOG(ULX_LOG_STATUS, "No midi device selected. Will not use midi.");
        return false;
    }
    KWX_LOG(ULX_LOG_STATUS, "MIDI device %d selected. Starting...", m_device);
    // The clock has to run before the input is opened, because openInput() hands PortMidi a time
    // function that reads it.
    m_api.startClock();
    const int error = m_api.openInput(m_device, kBufferEvents);
    if (error != 0) {
        kwxLiveMidiDevice d;
        m_api.deviceInfo(m_device, d); // an unknown identifier leaves the name empty
        KWX_LOG(ULX_LOG_ERROR, "Could not open MIDI device %s", d.name.c_str());
        kwxMessage(wxOK | wxICON_ERROR, "Could not open MIDI device %s.\nError code %d", d.name.c_str(), error);
        return false;
    }
    m_open = true;
    return true;
}

int kwxLiveMidi::pollMidi()
{
    if (!m_open)
        return 0;
    int delivered = 0;
    while (m_api.poll() > 0) {
        kwxLiveMidiEvent event;
        // One event is read at a time, which keeps arrival order. A read error ends the drain like
        // an empty queue, and the messages already delivered still count.
        if (m_api.read(&event, 1) != 1)
            break;
        // The bytes are unpacked from the low end: 0x7F3C90 goes to the wrapper as 0x90, 0x3C,
        // 0x7F.
        const unsigned word = static_cast<unsigned>(event.message);
        KWX_LOG(ULX_LOG_VERBOSE, "MIDI event: time %ld, %2lx %2lx %2lx", static_cast<long>(event.timestamp),
                static_cast<unsigned long>(word & 0xFFu), static_cast<unsigned long>((word >> 8) & 0xFFu),
                static_cast<unsigned long>((word >> 16) & 0xFFu));
        m_wrapper.processMidiMessage(static_cast<unsigned char>(word & 0xFFu),
                                     static_cast<unsigned char>((word >> 8) & 0xFFu),
                                     static_cast<unsigned char>((word >> 16) & 0xFFu));
        ++delivered;
    }
    return delivered;
}

bool kwxLiveMidi::stopMidi()
{
    KWX_SCOPE("stopMidi");
    if (!m_prepared || !m_open)
        return false;
    m_api.close();
    m_open = false;
    return true;
}

bool kwxLiveMidi::unprepareMidiSubSystem()
{
    KWX_SCOPE("unprepareMidiSubSystem");
    if (m_prepared) {
        // The stream is closed before PortMidi is terminated, and before m_prepared is cleared,
        // since stopMidi() refuses to close anything once that flag is false.
        if (m_open)
            stopMidi();
        m_prepared = false;
        m_api.terminate();
    }
    return true;
}

std::vector<std::pair<int, std::string>> kwxLiveMidi::inputDevices()
{
    std::vector<std::pair<int, std::string>> devices;
    if (!m_prepared)
        return devices;
    const int count = m_api.countDevices();
    for (int id = 0; id < count; ++id) {
        kwxLiveMidiDevice d;
        // Output-only devices are left out, so identifiers can have gaps and a row's position is
        // not its identifier.
        if (m_api.deviceInfo(id, d) && d.input)
            devices.emplace_back(id, d.name);
    }
    return devices;
}
