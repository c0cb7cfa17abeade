#pragma once
// One entry of an engine's automation map: a module of the chain (negative: the
// chain header) and one of its parameter identifiers, with an optional MIDI
// assignment. Stored in programs as these four little-endian 32-bit integers.
#include <cstdint>
#include <list>

struct AUTO_PARAMETER_MAP
{
    std::int32_t iModule;     // chain index; negative = chain header
    std::int32_t iParamId;    // system-wide parameter identifier
    std::int32_t iMidiStatus; // status with channel bits cleared; -1 = none
    std::int32_t iMidiByteA;  // first data byte to match; -1 = any
};
static_assert(sizeof(AUTO_PARAMETER_MAP) == 16);

// The map keeps creation order; positions handed out are list iterators.
using kwxAutoParamList = std::list<AUTO_PARAMETER_MAP>;
using kwxAutoParamPosition = kwxAutoParamList::iterator;
