#pragma once
// The automation map's MIDI assignments indexed by message, so that the audio
// path finds a message's entries with a few loads instead of walking the map.
// Built (allocating) off the audio thread whenever the map changes; looked up
// without allocating. Every status byte and data byte has a place, so the
// lookup answers exactly what a walk of the map would, in the map's order.
#include "kwxAutoParameterMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class kwxMidiLookup
{
public:
    kwxMidiLookup();

    // Entries with an assignment are copied in map order; the rest are left out.
    void rebuild(const kwxAutoParamList& map);

    // Calls f(entry) for each entry matching the message's type (channel bits
    // dropped) and first data byte, in map order.
    template <typename F>
    void forEachMatch(unsigned char status, unsigned char data1, F&& f) const
    {
        const unsigned type = status >> 4;
        const unsigned slot = type * kBytes + data1;
        std::uint32_t b = m_byteStart[slot];
        const std::uint32_t bEnd = m_byteStart[slot + 1];
        std::uint32_t a = m_anyStart[type];
        const std::uint32_t aEnd = m_anyStart[type + 1];
        // Two ascending lists of map positions merged back into map order.
        while (b < bEnd || a < aEnd) {
            std::uint32_t i;
            if (a == aEnd || (b < bEnd && m_byteIndex[b] < m_anyIndex[a]))
                i = m_byteIndex[b++];
            else
                i = m_anyIndex[a++];
            f(m_entries[i]);
        }
    }

    std::size_t assignedEntries() const { return m_entries.size(); }

private:
    static constexpr unsigned kTypes = 16;
    static constexpr unsigned kBytes = 256;

    std::vector<AUTO_PARAMETER_MAP> m_entries;   // assigned entries, map order
    std::vector<std::uint32_t> m_byteStart;      // per (type, byte): range in m_byteIndex
    std::vector<std::uint32_t> m_byteIndex;      // entries matching one first byte
    std::vector<std::uint32_t> m_anyStart;       // per type: range in m_anyIndex
    std::vector<std::uint32_t> m_anyIndex;       // entries matching any first byte
};
