#pragma once
// Direct-form FIR convolution with one loudspeaker-cabinet impulse response of
// one or two channels: no block latency, no FFT. The impulse is read from a
// RIFF WAVE (or encoded .ewav) file, near-silence is cut off both ends, the
// rest is converted to the processing rate and normalised so that its mean of
// absolute sum and its DC gain are 1. The impulse is kept time-reversed beside
// a circular history per channel, so each output is two contiguous dot
// products.
#include "kwxFlushDenormal.h"
#include "kwxSafeStorage.h"
#include "kwxcConvolverDot.h"

#include <wx/string.h>

template <typename T, int Q>
class kwxcConvolver
{
public:
    // Frames read from a file at most.
    static constexpr int kMaxFileFrames = 100000;
    // Longest impulse after rate conversion; a longer one is refused (about
    // five seconds at 192 kHz, far beyond any cabinet).
    static constexpr int kMaxPreparedFrames = 1 << 20;

    // Loads path and prepares it for processingRate, trimming below
    // thresholdDb. A file that cannot be used is logged and reported to the
    // user and leaves the object empty (getLength() 0).
    kwxcConvolver(const wxString& path, float processingRate, float thresholdDb);
    // Empty object; set() fills it.
    kwxcConvolver();
    virtual ~kwxcConvolver();
    kwxcConvolver(const kwxcConvolver&) = delete;
    kwxcConvolver& operator=(const kwxcConvolver&) = delete;

    // Rebuilds the impulse from frames x channels interleaved samples (1 or 2
    // channels). Answers false when the data are refused (bad arguments or
    // rates, or an impulse longer than kMaxPreparedFrames); an impulse with at
    // most one sample above the threshold is dropped quietly (true, length 0).
    bool set(const T* samples, int frames, int channels, float fileRate, float processingRate, float thresholdDb);

    // RT: one sample of channel c (0 or 1). Only when getLength() > 0.
    inline T inline_process(T x, int c)
    {
        T* h = history[c].data;
        const int p = position[c];
        h[p] = kwxFlushDenormal(x);
        const T* r = impulse[c].data;
        // Slots p .. 0 meet h[0] .. h[p], slots L-1 .. p+1 the rest.
        T acc = dot(r + (length - 1 - p), h, p + 1);
        acc += dot(r, h + p + 1, length - 1 - p);
        position[c] = p + 1 == length ? 0 : p + 1;
        return kwxFlushDenormal(acc);
    }

    // RT: frames samples of channel c in place: the same outputs as
    // inline_process sample by sample (up to the order of additions), four
    // neighbouring outputs sharing each pass over the history.
    void processBlock(T* x, int frames, int c);

    int getLength() const { return length; }
    // Impulse sample k (natural order) of channel c, for inspection.
    T impulseAt(int c, int k) const { return impulse[c].data[length - 1 - k]; }

    // Sums used by inline_process and processBlock; tests swap in the scalar
    // references.
    kwxFirDotFn<T> dot;
    kwxFirDot4Fn<T> dot4;

private:
    void release();
    void load(const wxString& path, float processingRate, float thresholdDb);

    kwxSafeStorage<T> impulse[2]; // time-reversed impulse per channel
    kwxSafeStorage<T> history[2]; // RT: last `length` inputs per channel, circular
    int position[2] = {0, 0};     // RT: slot of the next input per channel
    int length = 0;               // impulse length; 0 = no impulse held
};

extern template class kwxcConvolver<float, 0>;
extern template class kwxcConvolver<double, 1>;
