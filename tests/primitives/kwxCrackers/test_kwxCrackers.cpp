/*
 * Checks that the fixed-endian wrapper types keep an exact byte layout and convert correctly on
 * reading, and that the aligned storage class grows and moves its elements without losing them.
 * The wrapper tests go both ways: they assign a value and inspect its bytes, or copy bytes in and
 * read the value. Floats are stored as given and sanitised on reading; kwxSanitizeFloat yields the
 * same values but also logs a replacement, which an ulxLogCapture in scope collects.
 */
#include "kwxCrackers.h"
#include "ulxLogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <typename T>
std::array<unsigned char, sizeof(T)> bytesOf(const T& v)
{
    std::array<unsigned char, sizeof(T)> b;
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

// Builds a value from its stored bytes. The list must hold at least sizeof(T) bytes, because that
// many are copied whatever its length.
template <typename T>
T fromBytes(std::initializer_list<unsigned char> bytes)
{
    T v;
    std::memcpy(&v, bytes.begin(), sizeof(T));
    return v;
}

float floatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

} // namespace

TEST(FixedEndian, BoolxeStoresTheYear)
{
    // 2006 is 0x07D6, so the low byte D6 comes first; false is stored as a zero word.
    boolxe b;
    b = true;
    EXPECT_EQ(bytesOf(b), (std::array<unsigned char, 4>{0xD6, 0x07, 0x00, 0x00}));
    EXPECT_TRUE(static_cast<bool>(b));
    b = false;
    EXPECT_EQ(bytesOf(b), (std::array<unsigned char, 4>{0, 0, 0, 0}));

    // Only 2006 is true: 1, -1, 2005 and the byte-swapped word read false.
    for (auto bytes : {std::array<unsigned char, 4>{1, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF},
                       {0xD5, 0x07, 0, 0}, {0, 0, 0x07, 0xD6}}) {
        // The bytes are copied in because assignment can only produce the two words 2006 and 0.
        boolxe x;
        std::memcpy(&x, bytes.data(), 4);
        EXPECT_FALSE(static_cast<bool>(x));
    }
}

TEST(FixedEndian, IntegersAreLittleEndianAtAnyOffset)
{
    struct Rec
    {
        unsigned char pad;
        int32le i;
        int16le s;
        uint64le u;
        float64le d;
    } r;
    // The sum has no padding, so i lies at offset 1, s at 5, u at 7 and d at 15. The wrappers must
    // work at such odd offsets, and a member with stricter alignment would break the layout.
    static_assert(sizeof(Rec) == 1 + 4 + 2 + 8 + 8);
    r.i = -2;
    r.s = 0x1234;
    r.u = 0x0102030405060708ull;
    r.d = 1.0;
    // -2 is 0xFFFFFFFE, so FE comes first. 1.0 as a double is 0x3FF0000000000000, which puts F0 3F
    // at the end.
    EXPECT_EQ(bytesOf(r.i), (std::array<unsigned char, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytesOf(r.s), (std::array<unsigned char, 2>{0x34, 0x12}));
    EXPECT_EQ(bytesOf(r.u), (std::array<unsigned char, 8>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(bytesOf(r.d), (std::array<unsigned char, 8>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(int(r.i), -2);
    EXPECT_TRUE(r.i == -2);
    EXPECT_EQ(fromBytes<uint32le>({0x78, 0x56, 0x34, 0x12}).getNative(), 0x12345678u);
}

TEST(FixedEndian, Float32leSanitisesOnRead)
{
    struct Case
    {
        std::uint32_t bits;
        float expected;
        bool negativeZero;
    };
    const Case cases[] = {
        {0x7F800000u, 0.5f, false},  // +inf
        {0xFF800000u, 0.5f, false},  // -inf
        {0x7FC00000u, 0.5f, false},  // quiet NaN
        {0xFFBFFFFFu, 0.5f, false},  // negative NaN with payload
        {0x00000001u, 0.0f, false},  // smallest denormal
        {0x007FFFFFu, 0.0f, false},  // largest denormal
        {0x807FFFFFu, 0.0f, false},  // negative denormal becomes +0
        {0x80000000u, -0.0f, true},  // -0 stays -0
        {0x00800000u, floatFromBits(0x00800000u), false}, // smallest normal
        {0x7F7FFFFFu, std::numeric_limits<float>::max(), false},
    };
    for (const Case& c : cases) {
        float32le f;
        f = floatFromBits(c.bits);
        // Writing keeps the bit pattern, reading sanitises.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f.getRaw()), c.bits);
        const float read = f;
        EXPECT_EQ(read, c.expected) << std::hex << c.bits;
        // Zero and negative zero compare equal, so the sign has to be checked separately: -0 keeps
        // it, a negative denormal loses it.
        EXPECT_EQ(std::signbit(read), c.negativeZero) << std::hex << c.bits;
        // Compared as bits, so that both ways of reading have to agree even on the sign of zero.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f.getNative()), std::bit_cast<std::uint32_t>(read));
    }
}

TEST(FixedEndian, LoggingSanitiserGivesTheSameValues)
{
    EXPECT_EQ(kwxSanitizeFloat(std::numeric_limits<float>::quiet_NaN()), 0.5f);
    EXPECT_EQ(kwxSanitizeFloat(-std::numeric_limits<float>::infinity()), 0.5f);
    EXPECT_EQ(kwxSanitizeFloat(floatFromBits(1)), 0.0f);
    EXPECT_TRUE(std::signbit(kwxSanitizeFloat(-0.0f)));
    EXPECT_EQ(kwxSanitizeFloat(1.25f), 1.25f);
}

TEST(FixedEndian, LoggingSanitiserLogsEachReplacement)
{
    struct Case
    {
        std::uint32_t bits;
        const char* message; // null: no log line
    };
    const Case cases[] = {
        {0x7FC00000u, "Number was not finite"}, // NaN takes the not-finite case
        {0x7F800000u, "Number was not finite"},
        {0xFF800000u, "Number was not finite"},
        {0x00000001u, "Number was denormal"},
        {0x807FFFFFu, "Number was denormal"},
        {0x3FA00000u, nullptr}, // 1.25
        {0x00800000u, nullptr}, // smallest normal
        {0x00000000u, nullptr},
        {0x80000000u, nullptr},
        {0x3F000000u, nullptr}, // 0.5 itself is no replacement
    };
    for (const Case& c : cases) {
        // A new capture per case, so the entries belong to this call alone and a count of one
        // means exactly one line.
        ulxLogCapture log;
        kwxSanitizeFloat(floatFromBits(c.bits));
        const auto e = log.entries();
        if (c.message == nullptr) {
            EXPECT_TRUE(e.empty()) << std::hex << c.bits;
            // Values that pass unchanged have no entry, so the checks on e[0] must not be reached.
            continue;
        }
        ASSERT_EQ(e.size(), 1u) << std::hex << c.bits;
        EXPECT_EQ(e[0].message, c.message);
        EXPECT_EQ(e[0].type, ULX_LOG_BUG);
        EXPECT_EQ(e[0].file, "kwxCrackers");
    }
    // The silent form never logs.
    ulxLogCapture log;
    float32le f;
    f = floatFromBits(0x7FC00000u);
    EXPECT_EQ(float(f), 0.5f);
    EXPECT_TRUE(log.entries().empty());
}

#include "kwxSafeStorage.h"

TEST(SafeStorage, AlignedZeroedGrowing)
{
    kwxSafeStorage<float> s(10);
    EXPECT_EQ(s.size, 10);
    // The data starts on a 32-byte boundary, while size stays at the 10 elements asked for instead
    // of being rounded up.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.data) % 32, 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.data[i], 0.0f);
    for (int i = 0; i < 10; ++i)
        s.data[i] = float(i + 1);
    // A smaller request changes nothing. The larger one below has to keep the ten old values and
    // fill the new elements with zeros.
    s.enlarge(5);
    EXPECT_EQ(s.size, 10);
    s.enlarge(20);
    EXPECT_EQ(s.size, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(s.data[i], i < 10 ? float(i + 1) : 0.0f);
    const float src[4] = {7, 8, 9, 10};
    // Four elements written from index 18 end at 22, past the current 20, so copy has to enlarge
    // the storage itself.
    s.copy(src, 4, 0, 18);
    EXPECT_EQ(s.size, 22);
    EXPECT_EQ(s.data[21], 10.0f);
}

TEST(SafeStorage, MoveOverlaps)
{
    kwxSafeStorage<int> s(4);
    for (int i = 0; i < 4; ++i)
        s.data[i] = i + 1;
    // Shifts three elements up by one within the same array, giving 1, 1, 2, 3. Copying upwards
    // element by element would overwrite each source before it is read and give 1, 1, 1, 1.
    s.move(0, 1, 3);
    EXPECT_EQ(s.data[0], 1);
    EXPECT_EQ(s.data[1], 1);
    EXPECT_EQ(s.data[2], 2);
    EXPECT_EQ(s.data[3], 3);
}
