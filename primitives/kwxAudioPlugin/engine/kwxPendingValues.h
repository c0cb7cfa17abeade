#pragma once
// A fixed number of values handed from any threads (the audio thread among
// them) to one consumer without a lock or an allocation: a bounded ring in
// which every cell carries a sequence number telling whose turn it is. When
// the ring is full the newest value waits in a slot of its own, replacing an
// earlier overflow, so the consumer always ends on the newest value.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <std::size_t N>
class kwxPendingValues
{
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    kwxPendingValues()
    {
        for (std::size_t i = 0; i < N; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread; real-time safe. Answers false when the value went to the
    // overflow slot.
    bool push(int value)
    {
        std::size_t position = m_tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[position & (N - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto turn = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
            if (turn == 0) {
                if (m_tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                m_overflow.store(value, std::memory_order_release);
                return false;
            } else {
                position = m_tail.load(std::memory_order_relaxed);
            }
        }
    }

    // The consumer: the oldest waiting value, then the overflow; false when
    // nothing waits.
    bool pop(int& value)
    {
        std::size_t position = m_head.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[position & (N - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto turn = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position + 1);
            if (turn == 0) {
                if (m_head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    value = cell.value;
                    cell.sequence.store(position + N, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                const int overflow = m_overflow.exchange(kNone, std::memory_order_acq_rel);
                if (overflow == kNone)
                    return false;
                value = overflow;
                return true;
            } else {
                position = m_head.load(std::memory_order_relaxed);
            }
        }
    }

private:
    static constexpr int kNone = INT32_MIN;
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        int value = 0;
    };
    std::array<Cell, N> m_cells;
    std::atomic<std::size_t> m_tail{0};
    std::atomic<std::size_t> m_head{0};
    std::atomic<int> m_overflow{kNone};
};
