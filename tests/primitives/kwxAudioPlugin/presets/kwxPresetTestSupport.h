/*
 * Builds bank images in memory and gives each test its own folder to put them in. putLe32 and
 * putName append fields to a byte vector, and rawBank strings them together into a whole bank that
 * a test writes to disk or compares with what the program wrote. The fixture swaps the global
 * shared directory and message sink in SetUp and puts both back in TearDown, so a test creates its
 * preset manager after SetUp has run.
 */
#pragma once
// Helpers of the preset tests: a private banks folder per test, and bank files
// built byte by byte without the code under test.
#include "kwxBankFile.h"
#include "kwxDirectories.h"
#include "kwxMessage.h"
#include "kwxPresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace kwxtest {

inline void putLe32(std::vector<char>& out, std::int32_t v)
{
    // Shifting an unsigned copy keeps negative values well defined: -1 gives four 0xFF bytes,
    // 0x0102 gives 02 01 00 00.
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

inline std::int32_t getLe32(const std::vector<char>& in, std::size_t offset)
{
    // Each byte passes through unsigned char, or 0x80 would be sign-extended and spill into the
    // higher bytes; at() throws if the offset runs past the end.
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(in.at(offset + i))) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// A 512-byte name field written by hand: ASCII text as UTF-32BE.
inline void putName(std::vector<char>& out, const std::string& ascii)
{
    // The field holds 128 units of four bytes. Stopping at 127 characters leaves the last unit
    // zero as terminator, and character i lands in byte 4*i+3.
    std::vector<char> field(512, 0);
    for (std::size_t i = 0; i < ascii.size() && i < 127; ++i)
        field[4 * i + 3] = ascii[i];
    out.insert(out.end(), field.begin(), field.end());
}

struct RawProgram
{
    std::int32_t id;
    std::string name;
    std::vector<char> data;
};

// The head takes 4 + 4 + 512 + 512 = 1032 bytes and each program 4 + 512 + 4 = 520 plus its data.
// Nothing is checked or sorted, so tests can build wrong versions and odd ids.
inline std::vector<char> rawBank(std::int32_t version, std::int32_t headerId, const std::string& name,
                                 const std::vector<RawProgram>& programs)
{
    std::vector<char> out;
    putLe32(out, version);
    putLe32(out, headerId);
    putName(out, name);
    out.insert(out.end(), 512, 0);
    for (const RawProgram& p : programs) {
        putLe32(out, p.id);
        putName(out, p.name);
        putLe32(out, static_cast<std::int32_t>(p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
    }
    return out;
}

inline std::vector<char> bytesOf(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

inline void writeFile(const std::string& path, const std::vector<char>& bytes)
{
    // A new file rather than a truncated one: truncating makes the file system flush.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, not as an error.
inline std::vector<char> readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Points the shared directory at a fresh folder with an empty "banks" folder,
// captures messages, and releases every manager holder a test leaves behind.
class PresetDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart, the counter the tests within one
        // process.
        static std::atomic<int> counter{0};
        const char* base = std::getenv("KORVANTI_SHARED_DIR");
        root = std::string(base != nullptr ? base : "/tmp") + "/presets-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/banks");
        previousShared = g_sharedDirectory;
        g_sharedDirectory = wxString::FromUTF8(root);
        previousSink = kwxSetMessageSink([this](const kwxMessageRecord& r) {
            std::lock_guard<std::mutex> lock(messageLock);
            messages.push_back(r);
        });
    }
    void TearDown() override
    {
        // Managers go first, while the shared directory still names this test's folder.
        while (g_iPresetManagerCounter > 0)
            releasePresetManager();
        kwxSetMessageSink(previousSink);
        g_sharedDirectory = previousShared;
        std::filesystem::remove_all(root);
    }

    std::string bankPath(int id) const { return root + "/banks/" + std::to_string(id) + ".bank"; }
    void putBank(int id, const std::vector<char>& bytes) const { writeFile(bankPath(id), bytes); }
    void putEmptyBank(int id, const std::string& name = "Bank") const { putBank(id, rawBank(2, id, name, {})); }
    std::size_t messageCount()
    {
        std::lock_guard<std::mutex> lock(messageLock);
        return messages.size();
    }

    std::string root;
    wxString previousShared;
    kwxMessageSink previousSink;
    std::mutex messageLock;
    std::vector<kwxMessageRecord> messages;
};

} // namespace kwxtest
