/*
 * Builds a list of per-module processing costs from looked-up text and converts the stereo cost to
 * a processor load. load must run before the queries, which search its entries in order.
 */
#include "kwxBenchmarkTable.h"

#include "ulxLog.h"

#include <cstdio>

double kwxBenchmarkTable::parseFigure(const std::string& text)
{
    float v = 0.0f;
    // Text after the number is ignored, so "12.5 us" gives 12.5.
    if (std::sscanf(text.c_str(), "%f", &v) != 1)
        return -1.0;
    return v;
}

void kwxBenchmarkTable::load(const KeyLookup& lookup, const std::vector<std::string>& identifiers)
{
    for (const std::string& id : identifiers) {
        std::string monoText;
        std::string stereoText;
        if (!lookup(id + " mono", monoText))
            monoText = "-1.0";
        if (!lookup(id + " stereo", stereoText))
            stereoText = "-1.0";
        BENCHMARK_STRUCT entry;
        entry.strName = id;
        entry.mono = parseFigure(monoText);
        entry.stereo = parseFigure(stereoText);
        // Only an exact zero is filled in from the other figure (mono 3 gives stereo 6); an
        // unknown -1 stays.
        if (entry.stereo == 0.0 && entry.mono > 0.0)
            entry.stereo = 2.0 * entry.mono;
        if (entry.mono == 0.0 && entry.stereo > 0.0)
            entry.mono = entry.stereo / 2.0;
        // Appended before logging, because stereoLoadPercent searches entries.
        entries.push_back(entry);
        KWX_LOG(ULX_LOG_TEXTDUMP, "Module %s consumes %.02f %% CPU at 44100 samplerate, stereo.", id.c_str(),
                static_cast<double>(stereoLoadPercent(id)));
    }
}

const BENCHMARK_STRUCT* kwxBenchmarkTable::find(const std::string& identifier) const
{
    for (const BENCHMARK_STRUCT& e : entries)
        if (e.strName == identifier)
            return &e;
    return nullptr;
}

float kwxBenchmarkTable::stereoLoadPercent(const std::string& identifier) const
{
    const BENCHMARK_STRUCT* e = find(identifier);
    if (e == nullptr)
        return -100.0f;
    // Microseconds per frame times frames per second: 2.0 gives 8.82 percent.
    return static_cast<float>(e->stereo) * 44100.0f / 1000000.0f * 100.0f;
}
