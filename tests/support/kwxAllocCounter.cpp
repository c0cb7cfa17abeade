/*
 * Replaces the global operator new and delete with versions built on malloc and free that add each
 * allocation to a per-thread counter. An AllocationCounter only notes that counter when it is
 * made, and count() subtracts the note from the current value, so guards can nest without
 * disturbing each other. Memory taken by calling malloc directly is not counted.
 */
#include "kwxAllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
// One per thread, so no lock is needed; count() must be called on the thread that made the guard.
thread_local std::size_t t_allocations = 0;

void* countedAlloc(std::size_t size)
{
    ++t_allocations;
    // malloc(0) may return null, which would be taken for lack of memory below.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    ++t_allocations;
    std::size_t a = static_cast<std::size_t>(align);
    // posix_memalign wants a multiple of the pointer size: with 8-byte pointers, 4 becomes 8.
    if (a < sizeof(void*))
        a = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, a); }
// free also releases what posix_memalign gave, so one body fits both kinds of new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kwxtest {

std::size_t threadAllocationCount() { return t_allocations; }

AllocationCounter::AllocationCounter() : m_start(t_allocations) {}
AllocationCounter::~AllocationCounter() = default;
std::size_t AllocationCounter::count() const { return t_allocations - m_start; }

} // namespace kwxtest
