#pragma once
// Records of the preferences store. Each record is both the in-memory entry and,
// byte for byte, its image in "preferences.dat": a common head of 1680 bytes
// followed by the payload of its type. Integers are little-endian, reals IEEE
// 754 little-endian, texts UTF-32 big-endian code units ending with at least
// one zero unit. Integer payloads hold value, minimum, maximum; real payloads
// value, maximum, minimum.
#include "kwxCrackers.h"

#include <cstdint>

enum kwxPrefType : std::int32_t
{
    KWX_PREF_INT32 = 1,
    KWX_PREF_INT64 = 2,
    KWX_PREF_BOOL = 3,
    KWX_PREF_F32 = 4,
    KWX_PREF_F64 = 5,
    KWX_PREF_COLOR = 6,
    KWX_PREF_STRING = 7,
    KWX_PREF_CALLBACK = 8
};

// Storage class of entries that never reach the file.
constexpr std::int32_t KWX_PREF_CLASS_TRANSIENT = 6;

struct kwxPrefEntryInternal
{
    int32le size;                     // the record's total size, this field included
    unsigned char key[256];           // at most 63 characters
    unsigned char caption[256];       // at most 63 characters
    unsigned char description[1024];  // at most 255 characters
    int32le tag;                      // stored, not interpreted
    int32le type;                     // kwxPrefType
    int32le storageClass;             // 6: transient; others stored as they are
    unsigned char hint[128];          // at most 31 characters
};
static_assert(sizeof(kwxPrefEntryInternal) == 1680);

struct kwxPrefEntryInternalInt32 : kwxPrefEntryInternal
{
    int32le value, minimum, maximum;
};
static_assert(sizeof(kwxPrefEntryInternalInt32) == 1692);

// Two's-complement 64-bit values, stored through the unsigned type.
struct kwxPrefEntryInternalInt64 : kwxPrefEntryInternal
{
    uint64le value, minimum, maximum;
};
static_assert(sizeof(kwxPrefEntryInternalInt64) == 1704);

struct kwxPrefEntryInternalBool : kwxPrefEntryInternal
{
    boolxe value; // only 2006 reads as true
};
static_assert(sizeof(kwxPrefEntryInternalBool) == 1684);

struct kwxPrefEntryInternalF32 : kwxPrefEntryInternal
{
    float32le value, maximum, minimum;
};
static_assert(sizeof(kwxPrefEntryInternalF32) == 1692);

struct kwxPrefEntryInternalF64 : kwxPrefEntryInternal
{
    float64le value, maximum, minimum;
};
static_assert(sizeof(kwxPrefEntryInternalF64) == 1704);

struct kwxPrefEntryInternalColor : kwxPrefEntryInternal
{
    unsigned char red, green, blue, zero;
};
static_assert(sizeof(kwxPrefEntryInternalColor) == 1684);

struct kwxPrefEntryInternalString : kwxPrefEntryInternal
{
    unsigned char text[2048]; // at most 511 characters
};
static_assert(sizeof(kwxPrefEntryInternalString) == 3728);

// The stored field of a callback is a 32-bit word that is always written as 0:
// a function address has meaning only inside the running process, so the store
// keeps it in memory beside the record and never reads one from a file.
struct kwxPrefEntryInternalCallback : kwxPrefEntryInternal
{
    uint32le storedAddress;
};
static_assert(sizeof(kwxPrefEntryInternalCallback) == 1684);

// The record size of a type code; 0 for codes the store does not know.
int kwxPrefRecordSize(std::int32_t type);
