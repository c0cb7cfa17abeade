#pragma once
// Uniformly partitioned FFT convolution (overlap-add, FFT length N, partitions
// and hops of N/2) of a two-channel stream with a long impulse response read
// from a file: the built-in reverb of the amplifier modules. Sixteen instances
// of one design: float/double and N = 128 .. 16384.
//
// Everything is sized in setup and prepare; the streaming paths neither
// allocate nor lock. The block path handles any call size by working through
// it in steps of at most N/2 samples, which gives the same stream as one step
// per call and keeps the queues within the capacity that setup reserves.
//
// A step's composition is played no earlier than the step after it, so up to
// two steps are left pending and composed together with the next: one pass
// over the spectra serves two or three blocks, which halves (or thirds) the
// memory traffic of long impulses. A pending step is composed early whenever
// its output is about to be taken (the per-sample path at half rate composes
// in pairs). The sums are formed in the same order: the output is the same.
#include <memory>

#include <wx/string.h>

#include "FFTReal.h"
#include "FFT_CONVOLVER_SET.h"
#include "II_fftconv.h"
#include "kwxFifo.h"
#include "kwxQuickDoubleHalf.h"
#include "kwxSafeStorage.h"
#include "kwxSpectralMac.h"

template <typename T, int Q, int LOG2N, int N>
class kwxcFFTConvolver : public II_fftconv<T, Q>
{
    static_assert(N == (1 << LOG2N) && LOG2N >= 7 && LOG2N <= 14);

public:
    static constexpr int H = N / 2;               // partition and hop length
    static constexpr int kLatency = N;            // block path delay in samples
    static constexpr int kInCapacity = N;         // in queue: < N/2 held + one step
    static constexpr int kOutCapacity = 2 * N;    // out queue: 3N/2 held + one step
    static constexpr double kMaxSeconds = 10.0;   // longest prepared impulse

    kwxcFFTConvolver();
    ~kwxcFFTConvolver() override;

    void process(T** channels, int count, int channelCount) override;
    T processWet(T sample, int channel, int channelCount) override;
    void setup(float sampleRate, FFT_CONVOLVER_SET* settings, const wxString& baseDirectory) override;
    void setWetLin10(float level) override;
    void silenceBuffers() override;

    // Block path: count samples of one channel replaced in place by the wet
    // signal (no gain), N samples late. Unchanged before an impulse is prepared.
    void processWet(T* buffer, int count, int channel, int channelCount);

    // Builds the partition spectra from an interleaved impulse (1 or 2
    // channels). Answers false, keeping the previous impulse, when the result
    // would exceed kMaxSeconds at targetRate or the rates are unusable; throws
    // std::bad_alloc, also keeping it, when memory runs out.
    bool prepare(const T* samples, int& frameCount, int channels, float sourceRate, float targetRate);
    // Scales one channel to an RMS of -55 dB (0.0017398195).
    void normalizeImpulses(T* samples, int count);
    // Files the next N/2 input samples as the newest input spectrum.
    void addStreamChunk(const T* input, int channel, int count);
    // Writes the N samples of the current block's convolution into output.
    void compose(T* output, int channel);
    // Overlap-adds the pending steps' compositions into the out queue now.
    void composePending(int channel);

    bool isPrepared() const { return partitionCount > 0; }

    // Fields; public so that the owner's tests can inspect them.
    FFT_CONVOLVER_SET settings;                  // private copy made by setup
    kwxQuickDoubleHalf<T, Q> halfRateSampler;    // RT: half-rate mode
    kwxSafeStorage<T> partitionWindow;           // N: ones, then zeros
    kwxSafeStorage<T> fftWork;                   // RT: N, padded block or accumulator
    kwxSafeStorage<T> olderWork[2];              // RT: N each, the pending blocks' accumulators
    T fadeGain[2] = {0, 0};                      // RT: per-sample input fade, 0 .. 1
    std::unique_ptr<FFTReal<T>> fft;             // RT: the transforms of length N
    int samplePos[2] = {0, 0};                   // RT: per-sample position in the half block
    kwxSafeStorage<T> sampleIn[2];               // RT: H faded inputs of the per-sample path
    kwxSafeStorage<T> sampleOut[2];              // RT: H wet outputs being played back
    kwxFifo<T> inQueue[2];                       // RT: inputs waiting for a full half block
    kwxSafeStorage<T> blockOut[2];               // RT: N samples of one composition
    kwxFifo<T> outQueue[2];                      // RT: wet samples, blocks overlap-added
    int partitionCount = 0;                      // P; 0 until an impulse is prepared
    kwxSafeStorage<T> impulseStore[2];           // P x N impulse spectra
    kwxSafeStorage<T> inputStore[2];             // RT: (P + 2) x N input spectra (delay line)
    std::unique_ptr<T*[]> impulseSpectra[2];     // P pointers, partition 0 first
    std::unique_ptr<T*[]> inputSpectra[2];       // RT: ring of P + 2 pointers, twice over
    int inputHead[2] = {0, 0};                   // RT: ring index of the newest spectrum
    int pendingSteps[2] = {0, 0};                // RT: newest steps not composed yet, 0 .. 2
    int streamChannels = 0;                      // RT: channel count of the last block call
    float wetGain = 0.0f;                        // RT: 0.1 x level
    float dryGain = 1.0f;                        // RT: 1 - wetGain
    kwxSafeStorage<T> dryCopy[2];                // RT: process's dry copy, one step long
    kwxMacKernel macKernel = kwxMacKernel::automatic; // spectral multiply-add in use

private:
    void channelCountStep(int channelCount);
    void runSteps(T* buffer, int count, int channel);
    void overlapAdd(const T* block, int channel, int endOffset);
    void composeNewest(int channel, int steps);
    void sizeWork();
    bool loadImpulse(const wxString& path, float targetRate);
};
