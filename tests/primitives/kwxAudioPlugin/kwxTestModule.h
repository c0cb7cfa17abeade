/*
 * The module gives each hook a simple, predictable effect, so a test can drive the base class and
 * compare results by arithmetic. The base reaches it through the overrides; these update the
 * record, the two parameters and the counters, which the test reads directly as public fields.
 * Presets carry the record alone, while the parameters travel only through the two param hooks.
 */
#pragma once
// A module for the framework tests: a 100-byte record between guard words,
// one float parameter (id 7) and one int parameter (id 8), and counters of
// every hook the base calls.
#include "kwxcModuleCore.h"

#include <cstdint>
#include <cstring>

struct TEST_MODULE_RECORD
{
    std::uint8_t bytes[100];
};

template <typename T, int Q>
class kwxTestModule : public kwxcModuleCore<T, Q>
{
public:
    using Base = kwxcModuleCore<T, Q>;

    explicit kwxTestModule(II_miscModuleEngine* engine, bool useGuards = true) : Base(engine)
    {
        applyDefaults();
        // Without useGuards the base's four pointers stay as the base left them, though the guard
        // words themselves are still filled in.
        if (useGuards) {
            this->pCheckGuardBytes00 = &guard0;
            this->pCheckGuardBytes01 = &guard1;
            this->pCheckGuardBytes02 = &guard2;
            this->pCheckGuardBytes03 = &guard3;
        }
        guard0 = guard1 = guard2 = guard3 = KWX_GUARD_BYTES;
    }

    const char* getName() override { return "test_module"; }
    int getCategory() override { return 6; }

    void OnPrepare() override
    {
        ++prepareCalls;
        // Keeps whether the lock depth was above zero during the latest OnPrepare or
        // OnParamToCore; OnParamFromCore leaves it alone.
        lockMarkedInHook = t_kwxEngineLockDepth > 0;
    }
    void OnUnprepare() override { ++unprepareCalls; }
    kwxModulePanel* OnGetGUI(kwxGenericGUI*, wxPoint&) override { return nullptr; }
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override
    {
        ++processCalls;
        lastFrames = frames;
        lastChannels = channelCount;
        // Doubles each sample and adds the channel's index, so swapped channels or a second pass
        // show: 0.5 on channel 1 becomes 2.0, and 5.0 if processed twice.
        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < frames; ++i)
                channels[c].data[i] = channels[c].data[i] * T(2) + T(c);
    }
    bool OnSetPreset(char* data, int size) override
    {
        ++setPresetCalls;
        lastSetSize = size;
        // Null data asks for the defaults and succeeds whatever setPresetAnswer says.
        if (data == nullptr) {
            ++defaultCalls;
            applyDefaults();
            return true;
        }
        // A size of 40 replaces bytes 0 to 39 and keeps the rest; a size of 250 copies only 100.
        // The copy is made even when the answer is false.
        std::memcpy(record.bytes, data, size < 100 ? static_cast<std::size_t>(size) : 100u);
        return setPresetAnswer;
    }
    int OnGetPresetSize() override { return 100; }
    char* OnGetPreset() override
    {
        // Nothing here keeps the pointer, so the caller owns the copy and must release it with
        // delete[].
        char* copy = new char[100];
        std::memcpy(copy, record.bytes, 100);
        return copy;
    }
    bool OnParamToCore(int id, float f, int i, bool) override
    {
        ++paramHookCalls;
        lockMarkedInHook = t_kwxEngineLockDepth > 0;
        if (id == 7) {
            floatParam = f;
            return true;
        }
        if (id == 8) {
            intParam = i;
            return true;
        }
        return false;
    }
    bool OnParamFromCore(int id, float& f, int& i, bool&) override
    {
        ++paramHookCalls;
        if (id == 7) {
            f = floatParam;
            return true;
        }
        if (id == 8) {
            i = intParam;
            return true;
        }
        return false;
    }

    // Byte k holds k, so a shifted or shortened copy is visible. The parameters are not reset.
    void applyDefaults()
    {
        for (int k = 0; k < 100; ++k)
            record.bytes[k] = static_cast<std::uint8_t>(k);
    }

    // Views of the base's state for the tests.
    bool inputFading() const { return this->inputFadeActive; }
    bool outputFading() const { return this->outputFadeActive; }
    bool downPendingOf(int c) const { return this->downPending[c]; }
    bool upPendingOf(int c) const { return this->upPending[c]; }
    const kwxSafeStorage<T>& storage(int c) const { return this->channelStorage[c]; }

    // The order of these fields matters: guard0 and guard1 enclose the record, and a write just
    // past its last byte lands in guard1.
    std::uint32_t guard0;
    TEST_MODULE_RECORD record;
    std::uint32_t guard1;
    float floatParam = 0.0f;
    int intParam = 0;
    std::uint32_t guard2;
    std::uint32_t guard3;

    bool setPresetAnswer = true;
    bool lockMarkedInHook = false;
    int prepareCalls = 0;
    int unprepareCalls = 0;
    int processCalls = 0;
    int lastFrames = 0;
    int lastChannels = 0;
    int setPresetCalls = 0;
    int defaultCalls = 0;
    int lastSetSize = -1;
    int paramHookCalls = 0;
};
