#pragma once
// The PortMidi and PortTime calls KorvantiLive makes, behind one interface so
// that tests can script a MIDI source. kwxPortMidiApi is the real one; it holds
// at most one open input.
#include <cstdint>
#include <string>

struct kwxLiveMidiDevice
{
    std::string interf; // "ALSA"
    std::string name;
    bool input = false;
    bool output = false;
};

struct kwxLiveMidiEvent
{
    std::int32_t message = 0;   // status bits 0-7, data 1 bits 8-15, data 2 bits 16-23
    std::int32_t timestamp = 0; // PortTime milliseconds
};

class kwxLiveMidiApi
{
public:
    virtual ~kwxLiveMidiApi() = default;

    // PortMidi error codes: 0 = no error.
    virtual int initialize() = 0;
    virtual int terminate() = 0;
    virtual int countDevices() = 0;
    virtual bool deviceInfo(int id, kwxLiveMidiDevice& info) = 0;
    // -1 when there is none.
    virtual int defaultInputId() = 0;
    // Starts the PortTime clock (1 ms, no callback).
    virtual void startClock() = 0;
    virtual int openInput(int id, int bufferSize) = 0;
    virtual bool isOpen() = 0;
    // > 0 when events wait, 0 when none, < 0 on error.
    virtual int poll() = 0;
    // Events read (at most max), or a negative error.
    virtual int read(kwxLiveMidiEvent* events, int max) = 0;
    virtual int close() = 0;
    virtual std::string errorText(int error) = 0;
};

class kwxPortMidiApi : public kwxLiveMidiApi
{
public:
    ~kwxPortMidiApi() override;

    int initialize() override;
    int terminate() override;
    int countDevices() override;
    bool deviceInfo(int id, kwxLiveMidiDevice& info) override;
    int defaultInputId() override;
    void startClock() override;
    int openInput(int id, int bufferSize) override;
    bool isOpen() override { return m_stream != nullptr; }
    int poll() override;
    int read(kwxLiveMidiEvent* events, int max) override;
    int close() override;
    std::string errorText(int error) override;

private:
    void* m_stream = nullptr; // PortMidiStream
};
