/*
 * Gives each known type code the sizeof of its record struct, for example 1692 for KWX_PREF_INT32
 * (the 1680-byte head plus three 4-byte words); the loader holds known records to exactly this
 * size.
 */
#include "kwxPrefRecords.h"

int kwxPrefRecordSize(std::int32_t type)
{
    switch (type) {
    case KWX_PREF_INT32: return sizeof(kwxPrefEntryInternalInt32);
    case KWX_PREF_INT64: return sizeof(kwxPrefEntryInternalInt64);
    case KWX_PREF_BOOL: return sizeof(kwxPrefEntryInternalBool);
    case KWX_PREF_F32: return sizeof(kwxPrefEntryInternalF32);
    case KWX_PREF_F64: return sizeof(kwxPrefEntryInternalF64);
    case KWX_PREF_COLOR: return sizeof(kwxPrefEntryInternalColor);
    case KWX_PREF_STRING: return sizeof(kwxPrefEntryInternalString);
    case KWX_PREF_CALLBACK: return sizeof(kwxPrefEntryInternalCallback);
    default: return 0;
    }
}
