#pragma once
// The tail of a long FIR without latency: taps head .. L-1 of one impulse per
// channel, by overlap-save FFT convolution in partitions that grow fourfold
// (head, 4 head, ... until a level's block reaches kMaxBlock; that level
// takes the rest). A partition of block B
// starts at a tap of B or later, so the input block that just completed is all
// it needs for the whole next block of output: the transforms run at block
// boundaries and nothing is delayed. The caller convolves taps 0 .. head-1
// directly and adds what this object gives.
//
// build() allocates everything; take() and give() neither allocate nor lock.
// One object serves one thread (the transforms own their scratch).
#include "FFTReal.h"
#include "kwxSafeStorage.h"

#include <memory>
#include <vector>

template <typename T>
class kwxPartitionedTail
{
public:
    // The first level whose block reaches this takes the whole rest of the
    // impulse in partitions of that block (fewest instructions per sample
    // for cabinet lengths, measured from 1626 to 6600 taps).
    static constexpr int kMaxBlock = 256;

    // taps[c]: the natural-order impulse of channel c (0, 1), length taps;
    // head: a power of two from 8 on, below length. Throws std::bad_alloc.
    void build(const T* const taps[2], int length, int head);

    // Samples until the next boundary of the smallest partition on channel c;
    // a take/give pair must not pass it.
    int room(int c) const { return head - (counter[c] & (head - 1)); }
    // RT: n (<= room) new inputs of channel c, denormals already flushed.
    void take(const T* x, int n, int c);
    // RT: adds the tail's n outputs for those inputs to y and moves on; at a
    // boundary it computes the next block of every level that ends there.
    void give(T* y, int n, int c);

    int levelCount() const { return static_cast<int>(levels.size()); }
    int levelBlock(int i) const { return levels[static_cast<std::size_t>(i)]->block; }

private:
    struct Level
    {
        int block = 0;      // B: hop and partition length
        int first = 0;      // partition index (in blocks of B) of the first tap covered
        int count = 0;      // partitions covered
        int ringSize = 0;   // input spectra kept: first + count - 1
        std::unique_ptr<FFTReal<T>> fft;     // length 2B
        kwxSafeStorage<T> spectra[2];        // count x 2B impulse spectra, scaled by 1 / 2B
        kwxSafeStorage<T> window[2];         // RT: previous and current input block
        kwxSafeStorage<T> ring[2];           // RT: ringSize x 2B input spectra
        kwxSafeStorage<T> out[2];            // RT: B outputs of the current block
        int newest[2] = {0, 0};              // RT: ring slot of the newest spectrum
        kwxSafeStorage<T> acc;               // RT: 2B
        kwxSafeStorage<T> time;              // RT: 2B
        std::vector<const T*> a, b;          // RT: count pointers each
    };

    void boundary(Level& level, int c);

    std::vector<std::unique_ptr<Level>> levels;
    int head = 0;
    int largest = 0;
    int counter[2] = {0, 0}; // RT: samples since start, modulo the largest block
};

extern template class kwxPartitionedTail<float>;
extern template class kwxPartitionedTail<double>;
