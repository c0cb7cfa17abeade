#pragma once
// Copying a module's fixed preset record to and from a preset block. A block
// longer than the record gives only the record's bytes; a shorter one leaves
// the rest of the record as it was.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

template <typename R>
inline void kwxCopyIntoRecord(R& record, const char* data, int size)
{
    static_assert(std::is_trivially_copyable_v<R>, "records are plain bytes");
    if (data == nullptr || size <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(size) < sizeof(R) ? static_cast<std::size_t>(size) : sizeof(R);
    std::memcpy(static_cast<void*>(&record), data, n);
}

// A new[] copy of the record for the caller to delete[]; null when memory is short.
template <typename R>
inline char* kwxCopyOfRecord(const R& record)
{
    static_assert(std::is_trivially_copyable_v<R>, "records are plain bytes");
    char* copy = new (std::nothrow) char[sizeof(R)];
    if (copy != nullptr)
        std::memcpy(copy, static_cast<const void*>(&record), sizeof(R));
    return copy;
}
