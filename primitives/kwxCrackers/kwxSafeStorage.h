#pragma once
// Growable sample or byte buffer: data 32-byte aligned, padded by 32 elements so
// that vector loops may read past the end. It only grows and keeps its content.
#include <cstdint>
#include <cstring>
#include <new>

template <typename T>
class kwxSafeStorage
{
public:
    static constexpr int kPad = 32;
    static constexpr std::uintptr_t kAlign = 32;

    kwxSafeStorage() = default;
    explicit kwxSafeStorage(int n) { reset(n); }
    ~kwxSafeStorage() { release(); }
    kwxSafeStorage(const kwxSafeStorage&) = delete;
    kwxSafeStorage& operator=(const kwxSafeStorage&) = delete;

    // A block of n + 32 elements; data is its first 32-byte aligned address.
    // Throws std::bad_alloc like any allocation; n < 0 counts as 0.
    static void newAligned(int n, T** alignedOut, T** rawOut)
    {
        if (n < 0)
            n = 0;
        T* raw = new T[static_cast<std::size_t>(n) + kPad];
        const std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (addr + kAlign - 1) & ~(kAlign - 1);
        *rawOut = raw;
        *alignedOut = reinterpret_cast<T*>(aligned);
    }

    // Replaces the block by n zeroed elements; earlier content is lost.
    void reset(int n)
    {
        if (n < 0)
            n = 0;
        T* aligned = nullptr;
        T* raw = nullptr;
        newAligned(n, &aligned, &raw);
        std::memset(static_cast<void*>(aligned), 0, sizeof(T) * (static_cast<std::size_t>(n) + kPad - (aligned - raw)));
        release();
        rawBlock = raw;
        data = aligned;
        size = n;
        ownsBlock = true;
    }

    // Grows to n elements keeping the content; never shrinks. Answers 0 when the
    // block is borrowed, 1 otherwise.
    int enlarge(int n)
    {
        if (!ownsBlock)
            return 0;
        if (size >= n)
            return 1;
        T* aligned = nullptr;
        T* raw = nullptr;
        newAligned(n, &aligned, &raw);
        std::memset(static_cast<void*>(aligned), 0, sizeof(T) * (static_cast<std::size_t>(n) + kPad - (aligned - raw)));
        if (size > 0)
            std::memcpy(static_cast<void*>(aligned), data, sizeof(T) * static_cast<std::size_t>(size));
        release();
        rawBlock = raw;
        data = aligned;
        size = n;
        ownsBlock = true;
        return 1;
    }

    void copy(const T* source, int count, int sourceIndex, int destIndex)
    {
        if (count <= 0)
            return;
        if (ownsBlock)
            enlarge(destIndex + count);
        std::memmove(data + destIndex, source + sourceIndex, sizeof(T) * static_cast<std::size_t>(count));
    }

    void move(int from, int to, int count)
    {
        if (count <= 0)
            return;
        std::memmove(data + to, data + from, sizeof(T) * static_cast<std::size_t>(count));
    }

    T* rawBlock = nullptr;
    T* data = nullptr;
    int size = 0;
    bool ownsBlock = true;

private:
    void release()
    {
        if (ownsBlock && rawBlock != nullptr)
            delete[] rawBlock;
        rawBlock = nullptr;
        data = nullptr;
        size = 0;
        ownsBlock = true;
    }
};
