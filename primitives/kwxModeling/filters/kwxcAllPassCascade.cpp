/*
 * Builds, clears and frees the chain of separately allocated sections that process() runs through
 * in order.
 */
#include "kwxcAllPassCascade.h"

#include <memory>

template <typename T, int Q>
kwxcAllPassCascade<T, Q>::kwxcAllPassCascade(const T* coefficients, int n)
    : sections(nullptr), count(0)
{
    if (n < 0)
        n = 0;
    // The unique_ptr frees the pointer array if a section's allocation throws.
    auto array = std::make_unique<kwxcAllPassSection<T, Q>*[]>(static_cast<std::size_t>(n));
    // Null entries make the cleanup below harmless for sections not yet built.
    for (int i = 0; i < n; ++i)
        array[i] = nullptr;
    try {
        for (int i = 0; i < n; ++i)
            array[i] = new kwxcAllPassSection<T, Q>(coefficients[i]);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the finished sections are
        // deleted here.
        for (int i = 0; i < n; ++i)
            delete array[i];
        throw;
    }
    sections = array.release();
    count = n;
}

template <typename T, int Q>
kwxcAllPassCascade<T, Q>::~kwxcAllPassCascade()
{
    for (std::int32_t i = 0; i < count; ++i)
        delete sections[i];
    delete[] sections;
}

template <typename T, int Q>
void kwxcAllPassCascade<T, Q>::clearState()
{
    for (std::int32_t i = 0; i < count; ++i)
        sections[i]->clearState();
}

template class kwxcAllPassCascade<float, 0>;
template class kwxcAllPassCascade<double, 1>;
