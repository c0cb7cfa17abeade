/*
 * Sizes, allocates and clears the two delay histories and sets their starting positions; moving
 * the positions and applying the gains is left to the owner.
 */
#include "kwxcAllpass.h"

#include <memory>

namespace {
// Far beyond any reverb delay; keeps a broken nominal delay from a huge allocation.
constexpr double kMaxNominalDelay = 1 << 22;
}

template <typename T, int Q>
kwxcAllpass<T, Q>::kwxcAllpass(T d)
{
    double nominal = double(d);
    // The negated test also turns NaN into 0, which the integer cast below could not take.
    if (!(nominal > 0.0))
        nominal = 0.0;
    if (nominal > kMaxNominalDelay)
        nominal = kMaxNominalDelay;
    const std::int32_t n = 30 + static_cast<std::int32_t>(nominal);
    const std::int32_t s = n + 10;
    // Both buffers are held before either is released, so a failed second allocation frees the
    // first.
    auto in = std::make_unique<T[]>(static_cast<std::size_t>(s));
    auto out = std::make_unique<T[]>(static_cast<std::size_t>(s));
    inputHistory = in.release();
    outputHistory = out.release();
    size = s;
    clearState();
    inputWrite = outputWrite = 0;
    // A delay of 100.7 gives n = 130, s = 140 and a read position of 10.
    inputRead = outputRead = s - n; // trails the write position by n
}

template <typename T, int Q>
kwxcAllpass<T, Q>::~kwxcAllpass()
{
    delete[] inputHistory;
    inputHistory = nullptr;
    delete[] outputHistory;
    outputHistory = nullptr;
}

template <typename T, int Q>
void kwxcAllpass<T, Q>::clearState()
{
    for (std::int32_t i = 0; i < size; ++i)
        inputHistory[i] = outputHistory[i] = T(0);
}

template class kwxcAllpass<float, 0>;
template class kwxcAllpass<double, 1>;
