#pragma once
// Plain integer delay: a ring that returns each sample a whole number of samples
// after it went in. No interpolation, feedback or gain; users build those around it.

template <typename T, int Q>
class kwxcDelayline
{
public:
    kwxcDelayline() = default;
    explicit kwxcDelayline(int n) { setLength(n); }
    virtual ~kwxcDelayline();
    kwxcDelayline(const kwxcDelayline&) = delete;
    kwxcDelayline& operator=(const kwxcDelayline&) = delete;

    // Delay of |n| samples; clears the history. Allocates.
    void setLength(int n);

    // RT: one sample in, the sample of `length` (or the user's shorter delay) ago out.
    inline T inline_process(T x)
    {
        if (length == 0)
            return x;
        const T y = buffer[readPosition];
        buffer[writePosition] = x;
        if (++readPosition >= length)
            readPosition = 0;
        if (++writePosition >= length)
            writePosition = 0;
        return y;
    }

    // Makes the delay d samples, limited to 1..length; the history stays.
    void setDelay(int d);

    int length = 0;        // delay in samples, never negative
    int readPosition = 0;  // next slot to read, 0..length-1
    int writePosition = 0; // next slot to write, 0..length-1
    T* buffer = nullptr;   // owned ring of max(length, 4) samples
};
