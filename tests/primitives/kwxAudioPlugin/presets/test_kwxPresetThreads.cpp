// Two users of one manager, each with its own engine lock taken first as the
// engines do: one saves while the other reads.
#include "kwxPresetTestSupport.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kwxtest;

using PresetThreads = PresetDirTest;

TEST_F(PresetThreads, SavingWhileAnotherUserReadsDoesNotDeadlock)
{
    putBank(0, rawBank(2, 0, "Shared", {{0, "first", {1, 2, 3}}}));
    // Static: a lock at a reused stack address would confuse lock-order checkers.
    static std::recursive_mutex engineLockA, engineLockB;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<bool> readerStarted{false};

    auto writer = std::async(std::launch::async, [&] {
        kwxPresetManager* m = createPresetManager(0);
        // Waits until the reader has its manager, so that the saves overlap with reads instead of
        // finishing before them.
        while (!readerStarted)
            std::this_thread::yield();
        const char data[] = {4, 5, 6, 7};
        int stored = 0;
        for (int i = 0; i < 40; ++i) {
            // The two threads never share an engine lock, so one can block the other only inside
            // the manager.
            std::lock_guard<std::recursive_mutex> engine(engineLockA);
            // The 40 rounds fill slots 1 to 20 twice and never touch slot 0, which is why the
            // reader can expect "first" and its three bytes throughout.
            const int id = m->savePresetToBank("", 0, wxString::Format("p%d", i), 1 + i % 20, data, 4);
            stored += id >= 0 ? 1 : 0;
            // Rounds 9, 19, 29 and 39 call again for the slot just saved, with no name and no
            // data. The result is not counted in stored.
            if (i % 10 == 9)
                m->savePresetToBank("", 0, "", 1 + i % 20, nullptr, 0);
        }
        stop = true;
        releasePresetManager(m);
        return stored;
    });
    auto reader = std::async(std::launch::async, [&] {
        kwxPresetManager* m = createPresetManager(0);
        int good = 0;
        readerStarted = true;
        // Runs at least 20 rounds even if the writer has already stopped.
        for (int round = 0; !stop || round < 20; ++round) {
            std::lock_guard<std::recursive_mutex> engine(engineLockB);
            kwxSafeStorage<char> s;
            if (m->getPresetContent(0, 0, &s, nullptr) && s.size == 3)
                ++good;
            const kwxCachedNameList names = m->getCachedPresetNames(0);
            const int next = m->getPresetIDNextPrev(0, 0, true);
            if (!names.empty() && m->getPresetName(0, 0) == "first" && next >= 0)
                reads++;
            kwxSafeStorage<char> whole;
            m->getBankContent(0, &whole);
        }
        releasePresetManager(m);
        return good;
    });

    const auto limit = std::chrono::seconds(60);
    // Leaving normally would hang, since the future of a std::async thread waits in its
    // destructor.
    if (writer.wait_for(limit) != std::future_status::ready || reader.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "preset manager users deadlocked";
        std::_Exit(1); // the threads cannot be joined
    }
    EXPECT_EQ(writer.get(), 40);
    EXPECT_GT(reader.get(), 0);
    EXPECT_GT(reads.load(), 0);
    kwxPresetManager* m = createPresetManager(0);
    EXPECT_EQ(m->getPresetName(0, 0), "first");
    // Both threads have released their manager, so the one created just above is the only user
    // left.
    EXPECT_EQ(g_iPresetManagerCounter, 1);
}
