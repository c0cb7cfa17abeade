#pragma once
// The switchable filter bank that frames a circuit model: the input scaled to
// the model's nominal level and shaped by up to three filters, the output
// shaped by up to three more. Each filter is a general filter run as a biquad.
#include <cstring>

#include "kwxCrackers.h"
#include "kwxcGenfilter.h"

// Stored filter-bank record (inside module presets).
struct SIGNALIO_SET
{
    float32le inputLevel;           // "Nominal input level", volts
    GENFILTER_SET inputFilter[3];   // "Input shaping"
    GENFILTER_SET outputFilter[3];  // "Output shaping"
    boolxe inputEnabled[3];
    boolxe outputEnabled[3];

    SIGNALIO_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(SIGNALIO_SET) == 244);

// What the signal-I/O editor needs: hand an edited record back.
class II_kwxcSignalIO
{
public:
    virtual void refresh(SIGNALIO_SET* set) = 0;
    virtual ~II_kwxcSignalIO() = default;
};

template <typename T, int Q>
class kwxcSignalIO : public II_kwxcSignalIO
{
public:
    kwxcSignalIO();
    ~kwxcSignalIO() override;

    // Takes over a whole record at the bank's sample rate (set that first).
    // No lock: hold the engine lock while the module may be processing.
    // A stored input level above the editor's 10 V (or negative) takes
    // fallbackLevel (the module's own default; the template's -20 dB unless set).
    void refresh(SIGNALIO_SET* set) override;
    // Writes the default bank: input level -20 dB, all filters neutral and off.
    static int loadTemplate(SIGNALIO_SET* set);
    void clearState();

    inline T process_input(T x, int c)
    {
        x *= inputLevel;
        for (int k = 0; k < 3; ++k)
            if (inputEnabled[k])
                x = inputFilter[k].inline_process_2nd_denorm(x, c);
        return x;
    }

    inline T process_output(T x, int c)
    {
        for (int k = 0; k < 3; ++k)
            if (outputEnabled[k])
                x = outputFilter[k].inline_process_2nd_denorm(x, c);
        return x;
    }

    T inputLevel = T(1);                // RT
    kwxcGenfilter<T, Q> inputFilter[3];  // RT
    kwxcGenfilter<T, Q> outputFilter[3]; // RT
    bool inputEnabled[3] = {false, false, false};  // RT
    bool outputEnabled[3] = {false, false, false}; // RT
    T sampleRate = T(44100);
    float fallbackLevel;
    static constexpr float kMaxInputLevel = 10.0f;
};
