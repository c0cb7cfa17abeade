/*
 * Turns the automation map into two tables of positions, one keyed by message type and first data
 * byte, one by type alone for entries that accept any byte. A rebuild filters the map, counts the
 * entries per key, sums the counts into range starts and then fills the ranges. forEachMatch reads
 * one range from each table and merges them.
 */
#include "kwxMidiLookup.h"

#include <utility>

namespace {
// A status with channel bits cleared: the only values a message's type can equal.
bool isTypeValue(std::int32_t status) { return status >= 0 && status <= 0xF0 && (status & 0x0F) == 0; }
} // namespace

// The extra element closes the last range. With all starts at zero every range is empty, so a
// lookup before the first rebuild finds nothing.
kwxMidiLookup::kwxMidiLookup() : m_byteStart(kTypes * kBytes + 1, 0), m_anyStart(kTypes + 1, 0) {}

void kwxMidiLookup::rebuild(const kwxAutoParamList& map)
{
    std::vector<AUTO_PARAMETER_MAP> entries;
    for (const AUTO_PARAMETER_MAP& e : map) {
        // Entries no message can match (unassigned, or odd values from
        // stored programs) are left out.
        if (!isTypeValue(e.iMidiStatus))
            continue;
        if (e.iMidiByteA != -1 && (e.iMidiByteA < 0 || e.iMidiByteA >= static_cast<std::int32_t>(kBytes)))
            continue;
        entries.push_back(e);
    }

    // Counting sort into ranges; positions within a range stay ascending.
    std::vector<std::uint32_t> byteStart(kTypes * kBytes + 1, 0);
    std::vector<std::uint32_t> anyStart(kTypes + 1, 0);
    for (const AUTO_PARAMETER_MAP& e : entries) {
        // Each count goes one place past its key, so that the sums below yield starts. Status 0xB0
        // with byte 7 has type 11 and key 11 * 256 + 7 = 2823, and is counted at 2824.
        const unsigned type = static_cast<unsigned>(e.iMidiStatus) >> 4;
        if (e.iMidiByteA == -1)
            ++anyStart[type + 1];
        else
            ++byteStart[type * kBytes + static_cast<unsigned>(e.iMidiByteA) + 1];
    }
    for (std::size_t i = 1; i < byteStart.size(); ++i)
        byteStart[i] += byteStart[i - 1];
    for (std::size_t i = 1; i < anyStart.size(); ++i)
        anyStart[i] += anyStart[i - 1];

    std::vector<std::uint32_t> byteIndex(byteStart.back());
    std::vector<std::uint32_t> anyIndex(anyStart.back());
    // Moving write positions, copied because the starts themselves must stay as they are for the
    // lookup.
    std::vector<std::uint32_t> byteFill(byteStart.begin(), byteStart.end() - 1);
    std::vector<std::uint32_t> anyFill(anyStart.begin(), anyStart.end() - 1);
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const AUTO_PARAMETER_MAP& e = entries[i];
        const unsigned type = static_cast<unsigned>(e.iMidiStatus) >> 4;
        if (e.iMidiByteA == -1)
            anyIndex[anyFill[type]++] = i;
        else
            byteIndex[byteFill[type * kBytes + static_cast<unsigned>(e.iMidiByteA)]++] = i;
    }

    // Swapped in only when complete, so a failed allocation above leaves the old index whole.
    // Nothing here locks: the caller must keep lookups out meanwhile.
    m_entries.swap(entries);
    m_byteStart.swap(byteStart);
    m_byteIndex.swap(byteIndex);
    m_anyStart.swap(anyStart);
    m_anyIndex.swap(anyIndex);
}
