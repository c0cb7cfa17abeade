#pragma once
// The program state block: an engine's whole setting as bytes (state file,
// host state, VST chunk, every program of a bank).
//
//   76-byte head   tag "QZ2a", version 10, chain-header levels, map count N
//   16 x N         the automation map, four little-endian words per entry
//   records        per module in chain order: a 40-byte PRESET_MODULE_HEADER
//                  (type name, block size, stored length), then the block
//
// The reader checks the whole block (length, tag, version, head, every record
// length) before it hands anything out, so a caller can refuse a damaged
// block before it touches its chain. It works on plain data and holds no state.
#include "kwxAutoParameterMap.h"
#include "kwxCrackers.h"

#include <functional>
#include <string>
#include <vector>

struct PROGRAM_BLOCK_HEAD
{
    char tag[4];                  // edition tag, no terminator
    int32le version;              // 10 written; 10 and 11 read
    int32le reserved08;           // written as 1, not read
    float32le inputLevelDb;
    float32le outputLevelDb;
    boolxe monoProcessing;        // written, not read back
    unsigned char reserved24[32];
    int32le reserved56;           // written as 1, not read
    unsigned char reserved60[12];
    int32le mapEntries;           // N
};
static_assert(sizeof(PROGRAM_BLOCK_HEAD) == 76);

struct AUTO_PARAMETER_MAP_STORED
{
    int32le iModule;
    int32le iParamId;
    int32le iMidiStatus;
    int32le iMidiByteA;
};
static_assert(sizeof(AUTO_PARAMETER_MAP_STORED) == 16);

struct PRESET_MODULE_HEADER
{
    char name[32];                // type name, zero-terminated, zero-filled
    int32le blockSize;            // the module's preset block size
    int32le storedLength;         // payload bytes that follow (written equal to blockSize)
};
static_assert(sizeof(PRESET_MODULE_HEADER) == 40);

// One module of a program.
struct kwxProgramModule
{
    std::string name;             // the registered type identifier
    std::vector<char> block;      // preset block (type = the program's version); on reading the
                                  // bytes to give the module: the smaller of the two stored lengths
    int storedBlockSize = 0;      // reading: the record's block-size field, for messages

    // The first two words of every preset block type: on/off and mono.
    bool isEnabled() const;
    bool isMono() const;
};

struct kwxProgramState
{
    int version = 10;             // reading: 10 or 11, the preset type of every module block
    float inputLevelDb = 0.0f;
    float outputLevelDb = 0.0f;
    bool monoProcessing = false;  // written; the reader reports what it found
    std::vector<AUTO_PARAMETER_MAP> automationMap;
    std::vector<kwxProgramModule> modules; // chain order
};

class kwxProgramBlock
{
public:
    static constexpr int kHeadBytes = 76;
    static constexpr int kMapEntryBytes = 16;
    static constexpr int kRecordHeadBytes = 40;
    static constexpr int kNameBytes = 32;
    static constexpr int kVersionWritten = 10;
    static constexpr int kVersionOld = 11;

    enum Result
    {
        kOk = 0,
        kEmpty,            // null or zero-length: the empty program (a success)
        kTooShort,         // shorter than the head (or a negative length)
        kBadTag,           // not an edition tag we read
        kBadVersion,       // neither 10 nor 11
        kBadMapCount,      // negative N, or the map runs past the end
        kRecordHeadCut,    // a record head cut off by the end
        kBadRecordLength,  // a negative block size or stored length
        kRecordOverrun     // a payload running past the end
    };

    // Given the first four bytes of a block; the engine passes its own
    // isAcceptableEditionFileformatTag.
    using TagCheck = std::function<bool(const char* tag4)>;

    static bool succeeded(Result r) { return r == kOk || r == kEmpty; }
    static const char* describe(Result r);

    // "QZ2a" or "QZ3a".
    static bool isAcceptableTag(const char* tag4);

    // Bytes the block of state will take; -1 when it would not fit an int.
    static long long computeSize(const kwxProgramState& state);

    // The block in one new[] allocation of the computed size (the caller frees
    // it with delete[]); the first four characters of tag (padded with zero),
    // version 10, names cut to 31 bytes. Null and length 0 when too large.
    static char* write(const kwxProgramState& state, int* length, const char* tag = "QZ2a");

    // An empty accept uses isAcceptableTag.
    // Checks the whole block, then fills out (out is untouched on failure).
    // Null or zero-length bytes give kEmpty and the empty program: levels 0 dB, no
    // map, no modules. Never reads outside [data, data + length).
    static Result read(const char* data, int length, kwxProgramState& out, const TagCheck& accept = TagCheck());
};
