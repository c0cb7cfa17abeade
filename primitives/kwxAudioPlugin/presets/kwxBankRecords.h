#pragma once
// Stored records of bank files and single-program files, and the cache entries
// of the preset manager. All integers are 32-bit little-endian; names are the
// 512-byte UTF-32BE fields of kwxPresetNames.h.
#include "kwxCrackers.h"
#include "kwxPresetNames.h"

#include <list>
#include <vector>
#include <wx/string.h>

constexpr int kwxBankFileVersion = 2;        // the only bank version read or written
constexpr int kwxProgramFileVersion = 1;     // first field of a single-program file
constexpr int kwxMaxBankId = 255;            // bank ids run from 0 to 255
constexpr int kwxMaxProgramId = 127;         // program ids run from 0 to 127
constexpr int kwxMaxProgramsInBank = 128;    // records beyond this are never read

struct BANK_FILE_HEADER
{
    int32le version;                          // kwxBankFileVersion
    int32le bankId;                           // id at creation or import; readers use the file name's
    unsigned char name[kwxNameFieldBytes];
    unsigned char reserved[kwxNameFieldBytes]; // carried unchanged through every rewrite
};
static_assert(sizeof(BANK_FILE_HEADER) == 1032);

// The head of one program record; a single-program file starts with the same
// 520 bytes, its first field then holding kwxProgramFileVersion.
struct BANK_FILE_PROGRAM_HEADER
{
    int32le programId;
    unsigned char name[kwxNameFieldBytes];
    int32le dataLength;                       // bytes of program data that follow
};
static_assert(sizeof(BANK_FILE_PROGRAM_HEADER) == 520);

// One program in memory: its record head and its data (exactly dataLength bytes).
struct GENERIC_NATIVE_PROGRAM
{
    BANK_FILE_PROGRAM_HEADER header;
    std::vector<char> data;
};

using kwxProgramList = std::list<GENERIC_NATIVE_PROGRAM>;

struct CACHED_PRESET_INFO
{
    int programId = 0;
    wxString programName;
    int bankId = 0;
    wxString bankName;
};

// A bank's name and id, or (in query results) a program's name and id.
struct CACHED_NAMES
{
    wxString name;
    int id = 0;
};

using kwxCachedNameList = std::list<CACHED_NAMES>;
using kwxCachedPresetList = std::list<CACHED_PRESET_INFO>;
