#pragma once
// Direct-form FIR convolution with one loudspeaker-cabinet impulse response of
// one or two channels: no block latency, no FFT. The impulse is read from a
// RIFF WAVE (or encoded .ewav) file, near-silence is cut off both ends, the
// rest is converted to the processing rate and normalised so that its mean of
// absolute sum and its DC gain are 1. The impulse is kept time-reversed and
// zero-padded beside a circular history per channel that is stored twice in a
// row, so each output is one contiguous dot product and a group of eight
// outputs is one pass over the aligned taps. A long impulse (the quality
// engine's, four times the rate and the length) keeps only its first taps in
// that form and convolves the rest in growing FFT partitions, still without
// latency, at a fraction of the direct cost.
#include "kwxFlushDenormal.h"
#include "kwxPartitionedTail.h"
#include "kwxSafeStorage.h"
#include "kwxcConvolverDot.h"

#include <memory>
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
    // Taps convolved directly ahead of the FFT partitions of a long impulse.
    static constexpr int kFftHead = 64;
    // Impulses longer than this go through the FFT partitions: from there
    // they cost less than the direct sum, where bench_kvn_cabinet's FirForm
    // rows for the two forms cross (the partitions' cost hardly grows with the
    // length, the direct sum's grows with every tap).
    static constexpr int kFftFromLength = sizeof(T) == sizeof(float) ? 768 : 640;

    // Loads path and prepares it for processingRate, trimming below
    // thresholdDb. A file that cannot be used is logged and reported to the
    // user (only logged when quiet) and leaves the object empty (getLength() 0).
    kwxcConvolver(const wxString& path, float processingRate, float thresholdDb, bool quiet = false);
    // Empty object; set() fills it.
    kwxcConvolver();
    // Lowest file rate accepted: below it an impulse cannot describe a cabinet,
    // and converting it would make it enormous.
    static constexpr float kMinFileRate = 8000.0f;
    virtual ~kwxcConvolver();
    kwxcConvolver(const kwxcConvolver&) = delete;
    kwxcConvolver& operator=(const kwxcConvolver&) = delete;

    // Rebuilds the impulse from frames x channels interleaved samples (1 or 2
    // channels). Answers false when the data are refused (bad arguments, a
    // file rate below kMinFileRate, an impulse longer than kMaxPreparedFrames,
    // or taps that are not finite after conversion); an impulse with at
    // most one sample above the threshold is dropped quietly (true, length 0).
    bool set(const T* samples, int frames, int channels, float fileRate, float processingRate, float thresholdDb);

    // RT: one sample of channel c (0 or 1). Only when getLength() > 0.
    inline T inline_process(T x, int c)
    {
        const T v = kwxFlushDenormal(x);
        T acc = directSample(v, c);
        if (tail) {
            tail->take(&v, 1, c);
            tail->give(&acc, 1, c);
        }
        return kwxFlushDenormal(acc);
    }

    // RT: frames samples of channel c in place: the same outputs as
    // inline_process sample by sample (up to the order of additions), eight
    // neighbouring outputs sharing each pass over taps and history.
    void processBlock(T* x, int frames, int c);

    int getLength() const { return length; }
    // True when the constructor read a file whose content cannot be used
    // (refused by set() or by its rate): the owner may keep its previous impulse.
    bool unusableFile() const { return unusable; }
    // The file could not be opened or used (reported unless quiet).
    bool loadFailed() const { return failed; }
    // Impulse sample k (natural order) of channel c, for inspection.
    T impulseAt(int c, int k) const { return natural[c].data[k]; }
    // Whether the impulse runs through FFT partitions behind a direct head.
    bool isPartitioned() const { return tail != nullptr; }
    // Length from which set() partitions; tests move it to reach both forms.
    int partitionFrom = kFftFromLength;

    // Sums used by inline_process and processBlock; tests swap in the scalar
    // references.
    kwxFirDotFn<T> dot;
    kwxFirDot8Fn<T> dot8;

private:
    // Outputs computed together by processBlock; the ring length is a multiple of it.
    static constexpr int kGroup = 8;
    // Zeros before the taps: the grouped sum reads up to three taps early, and
    // eight keep the taps 32-byte aligned for both sample types.
    static constexpr int kTapLead = 8;
    // Slot p of the ring is stored at history[kHistoryOffset + p] and again
    // ring slots later; with 7, a group starting at a slot that is a multiple
    // of kGroup reads the history from an aligned address.
    static constexpr int kHistoryOffset = kGroup - 1;

    void release();
    void processDirect(T* x, int frames, int c);

    // RT: files v (flushed) in the ring and sums the direct taps over it.
    inline T directSample(T v, int c)
    {
        T* h = history[c].data + kHistoryOffset;
        const int p = position[c];
        h[p] = v;
        h[p + ring] = v;
        // The last `direct` inputs, oldest first, end at h[p + ring].
        const int skip = ring - direct;
        const T acc = dot(impulse[c].data + kTapLead + skip, h + p + 1 + skip, direct);
        position[c] = p + 1 == ring ? 0 : p + 1;
        return acc;
    }
    void load(const wxString& path, float processingRate, float thresholdDb, bool quiet);

    kwxSafeStorage<T> impulse[2]; // kTapLead zeros, the impulse reversed in `ring` slots (zeros first), zeros
    kwxSafeStorage<T> history[2]; // RT: the ring twice in a row per channel
    kwxSafeStorage<T> natural[2]; // the whole impulse in natural order
    std::unique_ptr<kwxPartitionedTail<T>> tail; // RT: taps from kFftHead on, or null
    int position[2] = {0, 0};     // RT: ring slot of the next input per channel
    int length = 0;               // impulse length; 0 = no impulse held
    int direct = 0;               // taps summed directly: length, or kFftHead with a tail
    int ring = 0;                 // direct rounded up to a multiple of kGroup
    bool unusable = false;
    bool failed = false;
};

extern template class kwxcConvolver<float, 0>;
extern template class kwxcConvolver<double, 1>;
