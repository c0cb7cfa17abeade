/*
 * Convolves two channels with the taps from headLength onwards, in the frequency domain, using
 * blocks that grow fourfold from level to level. build cuts the taps into partitions and stores
 * their spectra. For each chunk and channel, take must come first to store the input, then give
 * with the same n adds the ready output and advances the counter. When that counter completes a
 * level's block, boundary computes the level's next block of output.
 */
#include "kwxPartitionedTail.h"

#include "kwxSpectralMac.h"

#include <cstring>
#include <stdexcept>

template <typename T>
void kwxPartitionedTail<T>::build(const T* const taps[2], int length, int headLength)
{
    // Block positions are found by masking, which works only for powers of two.
    if (headLength < 8 || (headLength & (headLength - 1)) != 0 || headLength >= length)
        throw std::invalid_argument("kwxPartitionedTail: bad head");
    levels.clear();
    head = headLength;
    counter[0] = counter[1] = 0;
    // Each level starts at its own block length, where the level before ends.
    int start = head;
    int block = head;
    while (start < length) {
        // Example with head 128 and length 5000, kMaxBlock not reached: blocks of 128 cover taps
        // 128 to 511 in 3 partitions, blocks of 512 cover 512 to 2047 in 3, and blocks of 2048
        // take the rest in 2, the last one padded with zeros.
        const bool last = block >= kMaxBlock || length <= 4 * block;
        const int end = last ? length : 4 * block;
        Level& level = *levels.emplace_back(std::make_unique<Level>());
        level.block = block;
        level.first = start / block;
        level.count = (end - start + block - 1) / block;
        // Partitions look back at most first + count - 2 windows, so this many slots hold all the
        // spectra needed, the newest included.
        level.ringSize = level.first + level.count - 1;
        const int n = 2 * block;
        level.fft = std::make_unique<FFTReal<T>>(n);
        level.acc.reset(n);
        level.time.reset(n);
        level.a.assign(static_cast<std::size_t>(level.count), nullptr);
        level.b.assign(static_cast<std::size_t>(level.count), nullptr);
        // do_ifft returns n times the signal; scaling the taps once here saves a pass over every
        // output block.
        const T scale = T(1) / static_cast<T>(n);
        for (int c = 0; c < 2; ++c) {
            level.spectra[c].reset(level.count * n);
            level.window[c].reset(n);
            level.ring[c].reset(level.ringSize * n);
            level.out[c].reset(block);
            for (int p = 0; p < level.count; ++p) {
                const int from = (level.first + p) * block;
                T* padded = level.time.data;
                std::memset(static_cast<void*>(padded), 0, sizeof(T) * static_cast<std::size_t>(n));
                for (int k = 0; k < block && from + k < length; ++k)
                    padded[k] = taps[c][from + k] * scale;
                level.fft->do_fft(level.spectra[c].data + p * n, padded);
            }
        }
        // Ends as the last and biggest block. The smaller ones divide it, so a counter wrapped at
        // this value stays right for every level.
        largest = block;
        start += level.count * block;
        block *= 4;
    }
}

template <typename T>
void kwxPartitionedTail<T>::take(const T* x, int n, int c)
{
    const int at = counter[c];
    for (auto& l : levels) {
        Level& level = *l;
        const int pos = at & (level.block - 1);
        // New input fills the upper half of the window, behind the previous block. The chunk must
        // end at or before the next boundary of the smallest block: with head 128 and the counter
        // at 96, n may be at most 32.
        std::memcpy(level.window[c].data + level.block + pos, x, sizeof(T) * static_cast<std::size_t>(n));
    }
}

template <typename T>
void kwxPartitionedTail<T>::give(T* y, int n, int c)
{
    const int at = counter[c];
    for (auto& l : levels) {
        Level& level = *l;
        // This block was computed at the last boundary from input up to that point. The level's
        // taps start one block late, which matches that wait exactly, so no extra delay arises.
        const T* out = level.out[c].data + (at & (level.block - 1));
        for (int i = 0; i < n; ++i)
            y[i] += out[i];
    }
    const int next = (at + n) & (largest - 1);
    counter[c] = next;
    // Runs only after all output has been added, because boundary overwrites out. When the counter
    // wraps to 0, every level is due in the same call.
    for (auto& level : levels)
        if ((next & (level->block - 1)) == 0)
            boundary(*level, c);
}

template <typename T>
void kwxPartitionedTail<T>::boundary(Level& level, int c)
{
    const int B = level.block;
    const int n = 2 * B;
    const int K = level.ringSize;
    int newest = level.newest[c] + 1;
    if (newest == K)
        newest = 0;
    level.newest[c] = newest;
    T* window = level.window[c].data;
    T* ring = level.ring[c].data;
    level.fft->do_fft(ring + newest * n, window);
    // Partition q meets the spectrum of the window that ended q - 1 blocks ago.
    for (int p = 0; p < level.count; ++p) {
        // With K = 3, first = 1 and newest = 0, partitions 0, 1 and 2 use slots 0, 2 and 1. The
        // distance stays below K, so one correction is enough.
        int slot = newest - (level.first + p - 1);
        if (slot < 0)
            slot += K;
        level.a[static_cast<std::size_t>(p)] = level.spectra[c].data + p * n;
        level.b[static_cast<std::size_t>(p)] = ring + slot * n;
    }
    T* acc = level.acc.data;
    std::memset(static_cast<void*>(acc), 0, sizeof(T) * static_cast<std::size_t>(n));
    kwxSpectralMac<T>::accumulate(acc, level.a.data(), level.b.data(), level.count, n);
    level.fft->do_ifft(acc, level.time.data);
    // Overlap-save: the second half is the linear convolution.
    std::memcpy(level.out[c].data, level.time.data + B, sizeof(T) * static_cast<std::size_t>(B));
    // The block just finished becomes the history half of the next window; take refills the other
    // half before the next boundary.
    std::memcpy(window, window + B, sizeof(T) * static_cast<std::size_t>(B));
}

template class kwxPartitionedTail<float>;
template class kwxPartitionedTail<double>;
