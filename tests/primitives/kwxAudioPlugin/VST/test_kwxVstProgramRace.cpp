// Program changes and chunks from two host threads while the processing
// thread runs: effSetProgram on one, effSetChunk and effGetChunk on another.
// Each load must see only modules that exist. Runs KWX_STRESS_SECONDS
// seconds (3 by default); the minute-long run under AddressSanitizer is
//   KWX_STRESS_SECONDS=60 build-asan/.../test_kwx_vst_program_race
#include "kwxBuildPath.h"
#include "kwxPresetTimer.h"
#include "kwxVSTWrapper.h"
#include "kwxVstEntry.h"
#include "kwxcGenericNative.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

int stressSeconds()
{
    const char* text = std::getenv("KWX_STRESS_SECONDS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 3;
}

// A host that answers from any thread and records nothing.
std::intptr_t host(kwxVstEffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    if (opcode == kwxVstHostVersion)
        return 2400;
    if (opcode == kwxVstHostGetSampleRate)
        return 48000;
    return 0;
}

std::vector<char> chunkOf(kwxVstEffectRecord* record, int program)
{
    record->dispatcher(record, kwxVstEffSetProgram, 0, program, nullptr, 0.0f);
    void* data = nullptr;
    const auto size = record->dispatcher(record, kwxVstEffGetChunk, 1, 0, &data, 0.0f);
    return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size);
}

} // namespace

TEST(VstProgramRace, SetProgramAgainstSetChunkWhileProcessing)
{
    setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
    // Every program change would be refused within a second of a chunk: the
    // clock moves on by a second at every look, so that both threads load.
    static std::atomic<std::int64_t> now{1000000};
    kwxPresetTimer::setClock([] { return now.fetch_add(1001); });

    kwxVstEffectRecord* record = kwxVstCreateEffect(&host);
    ASSERT_NE(record, nullptr);
    auto* effect = static_cast<kwxVSTWrapper*>(kwxVstEffectBase::fromRecord(record));
    record->dispatcher(record, kwxVstEffOpen, 0, 0, nullptr, 0.0f);
    record->dispatcher(record, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    record->dispatcher(record, kwxVstEffSetBlockSize, 0, 64, nullptr, 0.0f);
    record->dispatcher(record, kwxVstEffMainsChanged, 0, 1, nullptr, 0.0f);
    II_miscNativeAccess* engine = effect->getCurrentEngine();
    const int programs = engine->getProgramsInBank();
    ASSERT_GE(programs, 2);
    const std::vector<char> chunks[2] = {chunkOf(record, 0), chunkOf(record, programs - 1)};

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, changes{0};
    std::thread audio([&] {
        std::vector<float> l(64, 0.1f), r(64, -0.1f), ol(64), orr(64);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        while (!stop.load()) {
            record->processReplacing(record, in, out, 64);
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) {
            record->dispatcher(record, kwxVstEffSetProgram, 0, i % programs, nullptr, 0.0f);
            changes.fetch_add(1);
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(stressSeconds());
    long chunksLoaded = 0;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const std::vector<char>& c = chunks[i % 2];
        record->dispatcher(record, kwxVstEffSetChunk, 1, static_cast<std::intptr_t>(c.size()),
                           const_cast<char*>(c.data()), 0.0f);
        void* data = nullptr;
        EXPECT_GE(record->dispatcher(record, kwxVstEffGetChunk, 1, 0, &data, 0.0f), 76);
        ++chunksLoaded;
    }
    stop.store(true);
    changer.join();
    audio.join();
    kwxPresetTimer::setClock(nullptr);

    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(changes.load(), 0);
    EXPECT_GT(chunksLoaded, 0);
    auto* native = dynamic_cast<kwxcGenericNative<float, 0>*>(engine);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getSkipCounter(), 0);
    record->dispatcher(record, kwxVstEffMainsChanged, 0, 0, nullptr, 0.0f);
    record->dispatcher(record, kwxVstEffClose, 0, 0, nullptr, 0.0f);
}
