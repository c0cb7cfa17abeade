#pragma once
// Helpers for file tests: a private folder, raw byte files, a little-endian
// byte builder, a capture of user messages and a seeded mutator for
// corrupted-input tests.
#include "kwxMessage.h"
#include "ulxLog.h"

#include <wx/string.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace kwxtest {

// The largest single heap block the calling thread asked for while tracking
// (sanitizer builds only, where the allocator reports every block's size).
class LargestAllocation
{
public:
    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#else
        return false;
#endif
    }
    static void start()
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
            return true;
        }();
        (void)installed;
#endif
        largest() = 0;
        tracking() = true;
    }
    static size_t stop()
    {
        tracking() = false;
        return largest();
    }

private:
    static size_t& largest()
    {
        thread_local size_t v = 0;
        return v;
    }
    static bool& tracking()
    {
        thread_local bool t = false;
        return t;
    }
    static void onMalloc(const volatile void*, size_t size)
    {
        if (tracking() && size > largest())
            largest() = size;
    }
    static void onFree(const volatile void*) {}
};

using Bytes = std::vector<unsigned char>;

inline std::string testFolder(const std::string& name)
{
    const char* root = std::getenv("KORVANTI_SHARED_DIR");
    std::filesystem::path p = std::filesystem::path(root != nullptr ? root : "/tmp") / name;
    std::filesystem::create_directories(p);
    return p.string();
}

inline wxString testPath(const std::string& folder, const std::string& file)
{
    return wxString::FromUTF8(testFolder(folder) + "/" + file);
}

inline void writeBytes(const wxString& path, const Bytes& bytes)
{
    // A fresh file each time: rewriting a truncated file makes some file
    // systems flush it to disk, which would make the mutation tests slow.
    std::error_code ec;
    std::filesystem::remove(std::string(path.utf8_str()), ec);
    std::ofstream f(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const wxString& path)
{
    std::ifstream f(std::string(path.utf8_str()), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline int filesIn(const std::string& folder)
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

struct ByteBuilder
{
    Bytes b;
    ByteBuilder& u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); return *this; }
    ByteBuilder& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    ByteBuilder& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    ByteBuilder& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    ByteBuilder& str(const char* s) { while (*s) u8(static_cast<unsigned char>(*s++)); return *this; }
    ByteBuilder& raw(const Bytes& x) { b.insert(b.end(), x.begin(), x.end()); return *this; }
    ByteBuilder& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    ByteBuilder& f32(float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return u32(u); }
    void patch32(size_t at, std::uint32_t v) { for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k)); }
};

// A RIFF chunk: id, size, payload and the pad byte of an odd payload.
inline Bytes riffChunk(const char* id, const Bytes& payload)
{
    ByteBuilder c;
    c.str(id).u32(static_cast<std::uint32_t>(payload.size())).raw(payload);
    if (payload.size() % 2)
        c.u8(0);
    return c.b;
}

inline Bytes fmtPayload(int tag, int channels, int rate, int bits, int blockAlign)
{
    ByteBuilder f;
    f.u16(static_cast<unsigned>(tag)).u16(static_cast<unsigned>(channels)).u32(static_cast<std::uint32_t>(rate))
        .u32(static_cast<std::uint32_t>(rate * blockAlign)).u16(static_cast<unsigned>(blockAlign))
        .u16(static_cast<unsigned>(bits));
    return f.b;
}

// "RIFF", size, "WAVE" and the chunks given.
inline Bytes riffFile(const std::vector<Bytes>& chunks, const char* master = "RIFF")
{
    ByteBuilder r;
    r.str(master).u32(0).str("WAVE");
    for (const auto& c : chunks)
        r.raw(c);
    r.patch32(4, static_cast<std::uint32_t>(r.b.size() - 8));
    return r.b;
}

// Collects every message handed to the sink while alive.
struct MessageCapture
{
    std::vector<std::string> texts;
    kwxMessageSink previous;
    MessageCapture()
    {
        previous = kwxSetMessageSink([this](const kwxMessageRecord& r) { texts.push_back(r.text); });
    }
    ~MessageCapture() { kwxSetMessageSink(previous); }
    bool contains(const std::string& part) const
    {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// Turns logging on and collects every record (type and message) while alive,
// so tests can check log lines and every log argument gets evaluated.
struct LogCapture
{
    std::vector<std::pair<unsigned, std::string>> records;
    ulxLogObserver previous;
    LogCapture()
    {
        previous = ulxLogSetObserver([this](const ulxLogRecord& r) { records.emplace_back(r.type, r.message); });
    }
    ~LogCapture() { ulxLogSetObserver(previous); }
    bool contains(unsigned type, const std::string& text) const
    {
        for (const auto& [t, m] : records)
            if (t == type && m == text)
                return true;
        return false;
    }
};

// Deterministic corruptions of a valid file: flipped bits, random bytes, cut
// ends, extreme values written over size fields, inserted and removed runs.
class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : m_rng(seed) {}

    Bytes mutate(const Bytes& original)
    {
        Bytes b = original;
        const int edits = 1 + static_cast<int>(m_rng() % 4);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const size_t at = m_rng() % b.size();
            switch (m_rng() % 7) {
            case 0: b[at] ^= static_cast<unsigned char>(1u << (m_rng() % 8)); break;
            case 1: b[at] = static_cast<unsigned char>(m_rng()); break;
            case 2: b.resize(at); break;
            case 3: { // an extreme 32-bit value at an aligned spot (size and count fields)
                static const std::uint32_t extremes[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u, 3u, 24u, 1679u, 1680u};
                const size_t p = at & ~size_t(3);
                const std::uint32_t v = extremes[m_rng() % (sizeof extremes / sizeof extremes[0])];
                for (int k = 0; k < 4 && p + k < b.size(); ++k)
                    b[p + k] = static_cast<unsigned char>(v >> (8 * k));
                break;
            }
            case 4: b.insert(b.begin() + static_cast<long>(at), 1 + m_rng() % 9, static_cast<unsigned char>(m_rng())); break;
            case 5: b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(std::min(b.size(), at + 1 + m_rng() % 16))); break;
            default: { // a 64-bit extreme (Wave64 sizes)
                const size_t p = at & ~size_t(7);
                const std::uint64_t v = (m_rng() % 2) ? ~0ull : (1ull << (20 + m_rng() % 44));
                for (int k = 0; k < 8 && p + k < b.size(); ++k)
                    b[p + k] = static_cast<unsigned char>(v >> (8 * k));
                break;
            }
            }
        }
        return b;
    }

private:
    std::mt19937 m_rng;
};

} // namespace kwxtest
