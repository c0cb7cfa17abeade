#pragma once
// First-in first-out buffer that grows on demand. The content always starts at
// element 0 of one contiguous, 32-byte aligned block, so users read it, or add
// into it, in place (the convolver transforms its input blocks right there).
// No lock: a FIFO belongs to one object and is used by one thread at a time.
#include "kwxSafeStorage.h"

template <typename T>
class kwxFifo
{
public:
    // Headroom added on growth, so that a stream of small appends rarely reallocates.
    static constexpr int kGrowHeadroom = 1024;

    kwxFifo() = default;
    virtual ~kwxFifo();
    kwxFifo(const kwxFifo&) = delete;
    kwxFifo& operator=(const kwxFifo&) = delete;

    // Appends n elements from source, or n zeros when source is null. With a null
    // source, n = -1 zeroes everything from the fill level to the capacity and
    // makes the FIFO full. Answers false, changing nothing, for any other
    // negative n or a count that would overflow the capacity.
    bool put(const T* source, int n);

    // Grows the storage to at least n elements, keeping the content.
    void reallocate(int n);

    // Removes the n oldest elements, copying them to destination when it is not
    // null. With fewer than n elements held nothing changes.
    void take(T* destination, int n);

    // Replaces the storage by exactly n zero elements, all counted as held.
    void resetFilled(int n);

    // Zeroes the whole storage up to the capacity; the fill level stays.
    void silence();

    T* getData() { return storage.data; }
    const T* getData() const { return storage.data; }
    int getFilled() const { return filled; }
    int getCapacity() const { return storage.size; }

    // The block and the number of valid elements at its front; users may read
    // and add into elements below `filled`.
    kwxSafeStorage<T> storage;
    int filled = 0;
};
