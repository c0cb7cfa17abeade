#pragma once
// Which control ports reach the engine. Hosts start every port at its default
// and re-send a project's stored port values, while the engine's own program
// (restored from state, a preset or a program change) may differ from both:
// a port is applied only when it moved away from the value last applied and
// from the value the engine last reported. The first block therefore applies
// only ports that differ from their defaults.
#include <atomic>
#include <cmath>
#include <vector>

class kwxLv2ControlGate
{
public:
    explicit kwxLv2ControlGate(const std::vector<float>& defaults)
        : lastApplied(defaults), lastReported(defaults.size())
    {
        for (auto& r : lastReported)
            r.store(NAN, std::memory_order_relaxed);
    }

    int size() const { return static_cast<int>(lastApplied.size()); }

    // Audio thread: true when the port's value is to go to the engine. A value
    // that is not a number is never applied.
    bool take(int index, float port)
    {
        float& applied = lastApplied[static_cast<std::size_t>(index)];
        if (port == applied || !std::isfinite(port))
            return false;
        applied = port;
        return port != lastReported[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }

    // Any thread: the engine reported this value to the host (the port follows).
    void reported(int index, float value)
    {
        if (index >= 0 && index < size())
            lastReported[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    }

private:
    std::vector<float> lastApplied;                // RT: the port value last seen and dealt with
    std::vector<std::atomic<float>> lastReported;  // RT reads: the engine's last report, NaN for none
};
