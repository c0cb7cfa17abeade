#pragma once
// The MIDI half of KorvantiLive's main window, without the window: finds the
// input devices, opens the stored one and drains it on every poll tick into the
// format wrapper. Everything runs on the GUI thread.
//
// Use (the main window): prepareMidiSubSystem(); if (startMidi()) start a
// 20 ms one-shot timer; on each tick call pollMidi() and restart the timer as
// a repeating one (timer stopped during the drain); stopMidi() true = delete
// the timer; unprepareMidiSubSystem() at the end. The MIDI device dialog binds
// to device() and lists inputDevices().
#include "kwxLiveMidiApi.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class kwxFormatWrapper;
class kwxPref;

class kwxLiveMidi
{
public:
    static constexpr int kBufferEvents = 100;
    static constexpr int kPollMilliseconds = 20;

    kwxLiveMidi(kwxLiveMidiApi& api, kwxPref& prefs, kwxFormatWrapper& wrapper);
    ~kwxLiveMidi();
    kwxLiveMidi(const kwxLiveMidi&) = delete;
    kwxLiveMidi& operator=(const kwxLiveMidi&) = delete;

    // Initialises PortMidi and picks the stored device ("midi device in",
    // default PortMidi's default input); no input device at all means MIDI
    // off (device -1), silently. Always true.
    bool prepareMidiSubSystem();
    // Opens the device; true when open (also when it was open already), false
    // for device -1 (silently) or an open error (with a message).
    bool startMidi();
    // Hands every waiting message to the wrapper in arrival order; answers
    // how many.
    int pollMidi();
    bool stopMidi();
    bool unprepareMidiSubSystem();

    bool isPrepared() const { return m_prepared; }
    bool isOpen() const { return m_open; }
    int& device() { return m_device; }
    // (identifier, name) of every input device, in identifier order.
    std::vector<std::pair<int, std::string>> inputDevices();
    void setSplash(std::function<void(const std::string&, bool)> say) { m_splash = std::move(say); }

private:
    kwxLiveMidiApi& m_api;
    kwxPref& m_prefs;
    kwxFormatWrapper& m_wrapper;
    bool m_prepared = false;
    bool m_open = false;
    int m_device = -1;
    std::function<void(const std::string&, bool)> m_splash;
};
