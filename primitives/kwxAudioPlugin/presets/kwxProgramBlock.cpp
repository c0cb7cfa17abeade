/*
 * Turns a program state into one byte block and back: a fixed head, then the automation map, then
 * one record per module, each with its own head and raw bytes. The writing side computes the total
 * size first and fills a buffer in that order. The reading side checks the tag, the version and
 * every length before it builds a state, and replaces the caller's state only on success or for
 * empty input. Both sides share the layout structs and byte constants, so a layout change affects
 * both.
 */
#include "kwxProgramBlock.h"

#include "kwxPresetLog.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

std::int32_t wordAt(const std::vector<char>& block, std::size_t offset)
{
    // A block too short for the word reads as 0. The copy below is needed because the offset in a
    // char buffer need not be aligned.
    if (block.size() < offset + 4)
        return 0;
    int32le w;
    std::memcpy(&w, block.data() + offset, sizeof w);
    return w;
}

} // namespace

bool kwxProgramModule::isEnabled() const { return wordAt(block, 0) == boolxe::kTrue; }
bool kwxProgramModule::isMono() const { return wordAt(block, 4) == boolxe::kTrue; }

const char* kwxProgramBlock::describe(Result r)
{
    switch (r) {
    case kOk: return "ok";
    case kEmpty: return "empty program";
    case kTooShort: return "block shorter than its head";
    case kBadTag: return "unknown edition tag";
    case kBadVersion: return "unknown version";
    case kBadMapCount: return "automation map does not fit the block";
    case kRecordHeadCut: return "module record head cut off";
    case kBadRecordLength: return "negative module record length";
    case kRecordOverrun: return "module record runs past the end";
    }
    return "?";
}

bool kwxProgramBlock::isAcceptableTag(const char* tag4)
{
    // Compares exactly four bytes, so the tag needs no terminator, but four bytes must be
    // readable.
    return tag4 != nullptr && (std::memcmp(tag4, "QZ2a", 4) == 0 || std::memcmp(tag4, "QZ3a", 4) == 0);
}

long long kwxProgramBlock::computeSize(const kwxProgramState& state)
{
    // Summed in 64 bits, so that a total beyond INT_MAX is noticed and answered with -1 instead of
    // wrapping.
    long long total = kHeadBytes + static_cast<long long>(kMapEntryBytes) * static_cast<long long>(state.automationMap.size());
    for (const kwxProgramModule& m : state.modules)
        total += kRecordHeadBytes + static_cast<long long>(m.block.size());
    return total > INT_MAX ? -1 : total;
}

char* kwxProgramBlock::write(const kwxProgramState& state, int* length, const char* tag)
{
    // Set first, so that a null result goes with a length of 0.
    if (length != nullptr)
        *length = 0;
    const long long total = computeSize(state);
    if (total < 0) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Program too large to store (%zu modules)", state.modules.size());
        return nullptr;
    }
    // The caller takes over this array and has to free it with delete[]. The steps below must
    // advance by the same sizes that computeSize added up, or they would run past its end.
    char* out = new char[static_cast<std::size_t>(total)];
    std::memset(out, 0, static_cast<std::size_t>(total));

    PROGRAM_BLOCK_HEAD head;
    std::memset(&head, 0, sizeof head);
    // Copies at most four bytes. A shorter tag is padded with zeros from the memset, and a null
    // tag leaves the field zero.
    if (tag != nullptr)
        std::memcpy(head.tag, tag, strnlen(tag, 4));
    head.version = kVersionWritten;
    head.reserved08 = 1;
    head.inputLevelDb = state.inputLevelDb;
    head.outputLevelDb = state.outputLevelDb;
    head.monoProcessing = state.monoProcessing;
    head.reserved56 = 1;
    head.mapEntries = static_cast<std::int32_t>(state.automationMap.size());
    std::memcpy(out, &head, sizeof head);

    std::size_t pos = sizeof head;
    for (const AUTO_PARAMETER_MAP& e : state.automationMap) {
        AUTO_PARAMETER_MAP_STORED s;
        s.iModule = e.iModule;
        s.iParamId = e.iParamId;
        s.iMidiStatus = e.iMidiStatus;
        s.iMidiByteA = e.iMidiByteA;
        std::memcpy(out + pos, &s, sizeof s);
        pos += sizeof s;
    }
    for (const kwxProgramModule& m : state.modules) {
        PRESET_MODULE_HEADER h;
        std::memset(&h, 0, sizeof h);
        // At most kNameBytes - 1 bytes are copied, so a longer name is cut and the last byte stays
        // zero.
        std::memcpy(h.name, m.name.data(), std::min<std::size_t>(m.name.size(), kNameBytes - 1));
        // Both lengths are equal in blocks written here; read still treats them separately, as
        // they may differ in other blocks.
        h.blockSize = static_cast<std::int32_t>(m.block.size());
        h.storedLength = static_cast<std::int32_t>(m.block.size());
        std::memcpy(out + pos, &h, sizeof h);
        pos += sizeof h;
        if (!m.block.empty())
            std::memcpy(out + pos, m.block.data(), m.block.size());
        pos += m.block.size();
    }
    KWX_PRESET_LOG(ULX_LOG_VERBOSE, "Total preset size generated was %d bytes", static_cast<int>(total));
    if (length != nullptr)
        *length = static_cast<int>(total);
    return out;
}

kwxProgramBlock::Result kwxProgramBlock::read(const char* data, int length, kwxProgramState& out,
                                              const TagCheck& accept)
{
    // Empty input resets the state to its defaults, while the error returns below leave out
    // untouched.
    if (data == nullptr || length == 0) {
        out = kwxProgramState();
        return kEmpty;
    }
    const long long size = length;
    if (size < kHeadBytes) { // a negative length included
        KWX_PRESET_LOG(ULX_LOG_WARNING, "Program block of %d bytes is shorter than its head", length);
        return kTooShort;
    }
    PROGRAM_BLOCK_HEAD head;
    std::memcpy(&head, data, sizeof head);
    // A check passed by the caller replaces the built-in one entirely. If tag and version are both
    // wrong, the tag is reported.
    const bool tagOk = accept ? accept(head.tag) : isAcceptableTag(head.tag);
    const int version = head.version.getNative();
    if (!tagOk || (version != kVersionWritten && version != kVersionOld)) {
        KWX_PRESET_LOG(ULX_LOG_WARNING, "This is not a preset we can read! Is it a bank?");
        return tagOk ? kBadVersion : kBadTag;
    }
    const long long entries = head.mapEntries.getNative();
    // The count is held in 64 bits, so multiplying a huge value cannot wrap round and appear to
    // fit.
    if (entries < 0 || kHeadBytes + kMapEntryBytes * entries > size) {
        KWX_PRESET_LOG(ULX_LOG_BUG, "Preset may be screwed. The automation map (%lld entries) does not fit %d bytes",
                       entries, length);
        return kBadMapCount;
    }

    // First pass: every record must lie wholly inside the block.
    long long pos = kHeadBytes + kMapEntryBytes * entries;
    std::size_t records = 0;
    // Reaching size exactly is the only good end. Leftover bytes fewer than a record head are
    // reported as a cut-off record, and a block without modules skips the loop.
    while (pos < size) {
        if (pos + kRecordHeadBytes > size) {
            KWX_PRESET_LOG(ULX_LOG_BUG, "Preset may be screwed. Module record %zu is cut off", records + 1);
            return kRecordHeadCut;
        }
        PRESET_MODULE_HEADER h;
        std::memcpy(&h, data + pos, sizeof h);
        const long long blockSize = h.blockSize.getNative();
        const long long stored = h.storedLength.getNative();
        if (blockSize < 0 || stored < 0) {
            KWX_PRESET_LOG(ULX_LOG_BUG, "Preset may be screwed. Module record %zu has length %lld/%lld",
                           records + 1, blockSize, stored);
            return kBadRecordLength;
        }
        if (pos + kRecordHeadBytes + stored > size) {
            KWX_PRESET_LOG(ULX_LOG_BUG, "Preset may be screwed. Module record %zu runs past the end", records + 1);
            return kRecordOverrun;
        }
        // Advances by the stored length, not by blockSize, which may differ.
        pos += kRecordHeadBytes + stored;
        ++records;
    }

    kwxProgramState s;
    s.version = version;
    s.inputLevelDb = head.inputLevelDb;
    s.outputLevelDb = head.outputLevelDb;
    s.monoProcessing = head.monoProcessing;
    s.automationMap.reserve(static_cast<std::size_t>(entries));
    // Back to the first map entry. After the map loop pos stands at the first module record, where
    // the next loop goes on.
    pos = kHeadBytes;
    for (long long i = 0; i < entries; ++i, pos += kMapEntryBytes) {
        AUTO_PARAMETER_MAP_STORED e;
        std::memcpy(&e, data + pos, sizeof e);
        s.automationMap.push_back({e.iModule, e.iParamId, e.iMidiStatus, e.iMidiByteA});
    }
    s.modules.resize(records);
    // Needs no bounds checks, because the first pass walked the same records with the same steps.
    for (kwxProgramModule& m : s.modules) {
        PRESET_MODULE_HEADER h;
        std::memcpy(&h, data + pos, sizeof h);
        // The length is bounded because a name that fills the whole field has no terminator.
        m.name.assign(h.name, strnlen(h.name, kNameBytes));
        m.storedBlockSize = h.blockSize;
        const int stored = h.storedLength;
        // With blockSize 40 and storedLength 100, 40 bytes are kept and 100 skipped. With 200 and
        // 100, the 100 present bytes are kept and storedBlockSize still says 200.
        const int given = std::min(m.storedBlockSize, stored);
        m.block.assign(data + pos + kRecordHeadBytes, data + pos + kRecordHeadBytes + given);
        pos += kRecordHeadBytes + stored;
    }
    // Handed over only now, so the caller never gets a half-filled state.
    out = std::move(s);
    return kOk;
}
