#pragma once
// Per-module processor times read from the benchmark file at start-up, used
// to estimate the load of a program. A missing file only means no estimate.
#include <functional>
#include <string>
#include <vector>

struct BENCHMARK_STRUCT
{
    std::string strName; // module identifier as registered
    double mono = -1.0;  // microseconds per frame with one channel; -1 unknown
    double stereo = -1.0; // the same with two channels; -1 unknown
};

class kwxBenchmarkTable
{
public:
    // Answers the value of the first line with exactly that key, or false.
    using KeyLookup = std::function<bool(const std::string& key, std::string& value)>;

    // Appends one entry per identifier, in the order given (the stock order).
    void load(const KeyLookup& lookup, const std::vector<std::string>& identifiers);

    // First entry with that identifier, or null.
    const BENCHMARK_STRUCT* find(const std::string& identifier) const;
    // Stereo load in percent of one processor at 44100 Hz (single precision),
    // -100 when the identifier has no entry.
    float stereoLoadPercent(const std::string& identifier) const;

    // A figure as the file gives it: "%f" parsing, -1 when it does not parse.
    static double parseFigure(const std::string& text);

    std::vector<BENCHMARK_STRUCT> entries; // registry order
};
