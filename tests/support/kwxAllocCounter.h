#pragma once
// Counts heap allocations made by the calling thread while a guard is alive,
// so a test can prove that an audio path does not allocate.
#include <cstddef>

namespace kwxtest {

// Number of allocations the calling thread made since the counter was created.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t m_start;
};

std::size_t threadAllocationCount();

} // namespace kwxtest
