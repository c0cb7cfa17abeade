/*
 * Answers the wrapper's parameter queries from two vectors given at construction, and appends each
 * parameter write, MIDI message and processed block to public logs in order of arrival. A test
 * builds it with its parameter table, lets the code under test drive it through the overridden
 * methods, then compares the logs. Writes go to the log alone, so a value read back stays as it
 * was until the test itself changes it.
 */
#pragma once
// An engine stand-in that records what the plug-in hands it: parameters,
// MIDI, and the blocks it is asked to process (it doubles the input).
#include "kwxFormatWrapperLive.h"
#include "kwxParamKindTable.h"

#include <vector>

namespace kwxlv2test {

class SpyEngine : public kwxFormatWrapperLive
{
public:
    struct Midi
    {
        unsigned char status, data1, data2;
        bool operator==(const Midi& o) const { return status == o.status && data1 == o.data1 && data2 == o.data2; }
    };
    struct Set
    {
        int index;
        float value;
        bool operator==(const Set& o) const { return index == o.index && value == o.value; }
    };

    explicit SpyEngine(std::vector<AUTO_PARAMETER_INFO> parameters, std::vector<float> current)
        : info(std::move(parameters)), values(std::move(current))
    {
    }

    int getAutomatableParameters() override { return static_cast<int>(info.size()); }
    AUTO_PARAMETER_INFO* getAutomatableParameterInfo(int i) override
    {
        return i >= 0 && i < static_cast<int>(info.size()) ? &info[static_cast<std::size_t>(i)] : nullptr;
    }
    // Unlike the info lookup above, the index is not checked, so values needs an entry for each
    // index that is asked for.
    float getHostAutomationFloat_Now(int i) override { return values[static_cast<std::size_t>(i)]; }
    bool setPluginAutomationFloat(int i, float v) override
    {
        sets.push_back({i, v});
        return true;
    }
    bool processMidiMessage(unsigned char s, unsigned char a, unsigned char b) override
    {
        midi.push_back({s, a, b});
        return true;
    }
    int getCurrentProgram() override { return program; }
    int getCurrentlySelectedPreset() override { return program; }
    void processReplacing32bit(float** in, float** out, int frames) override
    {
        calls.push_back(frames);
        // Stays parallel to calls, one entry per block. It reads in[1] for mono too, so the caller
        // passes two pointers, the second null when absent.
        secondChannel.push_back(in[1] != nullptr);
        // A channel that is null on either side is skipped and its output left untouched.
        for (int c = 0; c < 2; ++c)
            if (in[c] != nullptr && out[c] != nullptr)
                for (int i = 0; i < frames; ++i)
                    out[c][i] = 2.0f * in[c][i];
    }

    std::vector<AUTO_PARAMETER_INFO> info;
    std::vector<float> values;
    std::vector<Set> sets;
    std::vector<Midi> midi;
    std::vector<int> calls;
    std::vector<bool> secondChannel;
    int program = 4;
};

} // namespace kwxlv2test
