#pragma once
// Fixed little-endian value types for every stored record, and the value
// sanitiser that keeps denormals, infinities and NaNs out of the DSP.
//
// Each type is exactly its stored bytes (alignment 1, trivially copyable), so a
// record made of them is copied and written as raw bytes and reads back the same
// on any processor.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kwx_detail {

template <typename U>
inline U byteswapIfBig(U v)
{
    if constexpr (std::endian::native == std::endian::little || sizeof(U) == 1) {
        return v;
    } else {
        U r = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            r = static_cast<U>((r << 8) | ((v >> (8 * i)) & 0xFF));
        return r;
    }
}

template <typename Native, typename Bits>
struct LeStore
{
    static_assert(sizeof(Native) == sizeof(Bits));
    unsigned char bytes[sizeof(Native)];

    Native load() const
    {
        Bits b;
        std::memcpy(&b, bytes, sizeof b);
        return std::bit_cast<Native>(byteswapIfBig(b));
    }
    void store(Native v)
    {
        const Bits b = byteswapIfBig(std::bit_cast<Bits>(v));
        std::memcpy(bytes, &b, sizeof b);
    }
};

} // namespace kwx_detail

// The silent sanitiser: zero keeps its sign, a denormal becomes +0, a NaN or an
// infinity becomes 0.5, anything else passes.
inline float kwxSanitizeFloatSilent(float x)
{
    if (x == 0.0f)
        return x;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    if ((bits & 0x7F800000u) == 0)
        return 0.0f;
    if ((bits & 0x7F800000u) == 0x7F800000u)
        return 0.5f;
    return x;
}

// The logging form, for values that come from controls, settings and editors.
float kwxSanitizeFloat(float x);

#define KWX_FIXED_INT_TYPE(Name, Native, Bits)                                 \
    struct Name                                                                \
    {                                                                          \
        kwx_detail::LeStore<Native, Bits> v;                                   \
        Name() = default;                                                      \
        Name(Native x) { v.store(x); }                                         \
        Name& operator=(Native x)                                              \
        {                                                                      \
            v.store(x);                                                        \
            return *this;                                                      \
        }                                                                      \
        operator Native() const { return v.load(); }                           \
        Native getNative() const { return v.load(); }                          \
        bool operator==(Native x) const { return v.load() == x; }              \
    };                                                                         \
    static_assert(sizeof(Name) == sizeof(Native) && alignof(Name) == 1 &&      \
                  std::is_trivially_copyable_v<Name>)

KWX_FIXED_INT_TYPE(int16le, std::int16_t, std::uint16_t);
KWX_FIXED_INT_TYPE(int32le, std::int32_t, std::uint32_t);
KWX_FIXED_INT_TYPE(uint32le, std::uint32_t, std::uint32_t);
KWX_FIXED_INT_TYPE(uint64le, std::uint64_t, std::uint64_t);
KWX_FIXED_INT_TYPE(float64le, double, std::uint64_t);
#undef KWX_FIXED_INT_TYPE

// Stores any bit pattern; reading passes the silent sanitiser.
struct float32le
{
    kwx_detail::LeStore<float, std::uint32_t> v;
    float32le() = default;
    float32le(float x) { v.store(x); }
    float32le& operator=(float x)
    {
        v.store(x);
        return *this;
    }
    operator float() const { return kwxSanitizeFloatSilent(v.load()); }
    float getNative() const { return kwxSanitizeFloatSilent(v.load()); }
    float getRaw() const { return v.load(); }
};
static_assert(sizeof(float32le) == 4 && alignof(float32le) == 1 &&
              std::is_trivially_copyable_v<float32le>);

// A stored boolean: true only for the word 2006, written as 2006 or 0.
struct boolxe
{
    static constexpr std::int32_t kTrue = 2006;
    kwx_detail::LeStore<std::int32_t, std::uint32_t> v;
    boolxe() = default;
    boolxe(bool b) { v.store(b ? kTrue : 0); }
    boolxe& operator=(bool b)
    {
        v.store(b ? kTrue : 0);
        return *this;
    }
    operator bool() const { return v.load() == kTrue; }
    bool getNative() const { return v.load() == kTrue; }
};
static_assert(sizeof(boolxe) == 4 && alignof(boolxe) == 1 && std::is_trivially_copyable_v<boolxe>);
