#pragma once
// Bank files and single-program files on disk.
//
// A bank file is a 1032-byte BANK_FILE_HEADER followed by up to 128 program
// records (520-byte head, then the program's data); no count is stored, the
// records end where the file ends. A bank's id is the number in its file name
// ("<shared>/banks/<id>.bank"), never the header's id field.
//
// Every length read from a file is checked against what the file still holds
// before anything is allocated; writing goes through a temporary file beside
// the target that replaces it only when complete.
#include "kwxBankRecords.h"

#include <cstddef>
#include <vector>
#include <wx/string.h>

// The bank file of bankId below the process's shared directory.
wxString BANK_FILE_NAME(int bankId);

// Record order of a bank: ascending program id, equal ids keep their order
// (use with a stable sort).
bool compare_programid(const GENERIC_NATIVE_PROGRAM& a, const GENERIC_NATIVE_PROGRAM& b);

class kwxBankFile
{
public:
    enum ProgramFileStatus
    {
        kProgramFileOk = 0,
        kProgramFileCannotOpen,   // missing or unreadable
        kProgramFileShortHeader,  // fewer than 520 bytes
        kProgramFileWrongVersion, // first field is not 1: "Wrong file format version."
        kProgramFileCorrupt       // data length below 1 or beyond the file: "File is corrupt."
    };

    // "<sharedDirectory>/banks/<bankId>.bank" (pure).
    static wxString composeFileName(const wxString& sharedDirectory, int bankId);

    // Reads a bank from bytes in memory (a host's bank block, a file's
    // content). True when the header is valid, even when a later record is
    // damaged: reading then stops before that record ("Bank %s may be
    // corrupt"). origin names the bytes in log lines. programs may be null.
    static bool parse(const char* bytes, std::size_t size, const wxString& origin, BANK_FILE_HEADER* header,
                      kwxProgramList* programs);

    // The same from the file at path; a missing file is false without an
    // error log and leaves the header untouched.
    static bool load(const wxString& path, BANK_FILE_HEADER* header, kwxProgramList* programs);

    // The file's bytes: the header, then each record with its data length set
    // to the size of its data. programs may be null (an empty bank).
    static std::vector<char> serialize(const BANK_FILE_HEADER& header, const kwxProgramList* programs);

    // Writes the bank safely; false (and the old file intact) on any failure.
    static bool save(const wxString& path, const BANK_FILE_HEADER& header, const kwxProgramList* programs);

    // A fresh header: version 2, the id, the name, zero reserved bytes.
    static BANK_FILE_HEADER makeHeader(int bankId, const wxString& name);

    // The check a host's whole-bank block passes: at least a full header, and
    // version 2. Logs the reason of a refusal.
    static bool checkBankBlock(const char* data, int length);

    // Single-program file: version 1, the name field, the data length, the data.
    static bool writeProgramFile(const wxString& path, const unsigned char* nameField, const char* data, int length);
    static ProgramFileStatus readProgramFile(const wxString& path, BANK_FILE_PROGRAM_HEADER* header,
                                             std::vector<char>* data);
};
