/*
 * Keeps queued elements at the front of one block: put appends behind the fill level, growing the
 * storage when needed, and take shifts what remains down to element 0. Elements are copied as raw
 * bytes, which suits the three plain number types instantiated at the end.
 */
#include "kwxFifo.h"

#include <climits>
#include <cstring>

template <typename T>
kwxFifo<T>::~kwxFifo() = default;

template <typename T>
bool kwxFifo<T>::put(const T* source, int n)
{
    if (n == -1 && source == nullptr) {
        const int rest = storage.size - filled;
        if (rest > 0)
            std::memset(static_cast<void*>(storage.data + filled), 0, sizeof(T) * static_cast<std::size_t>(rest));
        filled = storage.size;
        return true;
    }
    // With filled = 1000 the largest n accepted is INT_MAX - 2024, so filled + n + kGrowHeadroom
    // below cannot overflow.
    if (n < 0 || n > INT_MAX - kGrowHeadroom - filled)
        return false;
    if (storage.size < filled + n)
        reallocate(filled + n + kGrowHeadroom);
    if (n == 0)
        return true;
    if (source != nullptr)
        std::memmove(static_cast<void*>(storage.data + filled), source, sizeof(T) * static_cast<std::size_t>(n));
    else
        std::memset(static_cast<void*>(storage.data + filled), 0, sizeof(T) * static_cast<std::size_t>(n));
    filled += n;
    return true;
}

template <typename T>
void kwxFifo<T>::reallocate(int n)
{
    storage.enlarge(n);
}

template <typename T>
void kwxFifo<T>::take(T* destination, int n)
{
    if (n <= 0 || filled < n)
        return;
    if (destination != nullptr)
        std::memmove(static_cast<void*>(destination), storage.data, sizeof(T) * static_cast<std::size_t>(n));
    // filled still holds the old count here: with 10 held and 4 taken, 6 elements move to the
    // front.
    storage.move(n, 0, filled - n);
    filled -= n;
}

template <typename T>
void kwxFifo<T>::resetFilled(int n)
{
    if (n < 0)
        n = 0;
    storage.reset(n);
    filled = n;
}

template <typename T>
void kwxFifo<T>::silence()
{
    if (storage.size > 0)
        std::memset(static_cast<void*>(storage.data), 0, sizeof(T) * static_cast<std::size_t>(storage.size));
}

// Another element type needs its own line here, or its users fail to link.
template class kwxFifo<float>;
template class kwxFifo<double>;
template class kwxFifo<unsigned char>;
