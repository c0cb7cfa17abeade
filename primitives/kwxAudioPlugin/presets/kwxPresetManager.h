#pragma once
// The process-wide keeper of the user's programs: banks are files of
// programs (kwxBankFile), and every engine of the process shares one
// reference-counted manager. Queries answer from a cache of all bank and
// program names, rebuilt from the disk after every change the manager makes;
// program data is stored and returned as opaque bytes.
//
// One re-entrant lock (g_ccPresetManager) serialises creation, release and
// every operation except maySaveToThisBank, complainWritePermissions and
// getBankContent; callers that hold an engine lock take it second. Query
// results are copies.
#include "kwxBankFile.h"
#include "kwxBankRecords.h"
#include "kwxSafeStorage.h"

#include <mutex>
#include <wx/string.h>

class kwxPresetManager
{
public:
    explicit kwxPresetManager(int writableFromBankId);
    virtual ~kwxPresetManager();
    kwxPresetManager(const kwxPresetManager&) = delete;
    kwxPresetManager& operator=(const kwxPresetManager&) = delete;

    // ---- queries (the cache, under the lock) ----
    kwxCachedNameList getCachedBankNames();
    kwxCachedNameList getCachedPresetNames(int bankId);
    wxString getPresetName(int bankId, int programId); // "<EMPTY>" for a free slot
    int getPresetsInBank(int bankId);
    // The nearest existing program id above (next) or below; programId itself
    // when there is none (no wrap-around).
    int getPresetIDNextPrev(int bankId, int programId, bool next);
    static bool doesIDexist(const kwxCachedNameList* list, int id);
    bool checkBankID(int bankId);
    int getFirstAvailableBankID(); // -1 when no bank is readable

    // ---- permission (no lock) ----
    bool maySaveToThisBank(int bankId);
    void complainWritePermissions(int bankId);

    // ---- program data ----
    // One program's data into storage (grown, never shrunk) and, when header
    // is not null, its record head. True when the program was found with data.
    bool getPresetContent(int bankId, int programId, kwxSafeStorage<char>* storage, BANK_FILE_PROGRAM_HEADER* header);
    // The whole bank file, byte for byte (a host's bank block).
    bool getBankContent(int bankId, kwxSafeStorage<char>* storage);
    // Stores (data not null), replaces or removes (data null) a program; a
    // negative programId takes the lowest free id. Answers the id, or -1 for a
    // factory bank, a full bank, a missing or unreadable bank, an id outside
    // 0..127 or a failed write (the bank file is then unchanged).
    int savePresetToBank(const wxString& bankName, int bankId, const wxString& programName, int programId,
                         const char* data, int size);

    // ---- banks ----
    int newBank();                 // the new bank's id, or -1
    // The id newBank would give now, -1 when every id is taken: after a failed
    // newBank a free id means the bank file could not be written.
    int nextNewBankId();
    int deleteBank(int bankId);    // the bank to select afterwards, or -1
    int importBank(const wxString& path); // the id given to the copy, or -1 (nothing written)
    // A host's whole-bank block, checked like a bank file and stored under a
    // new id; -1 (nothing written) when it is not a valid bank.
    int importBankBlock(const char* data, int length);
    bool exportBank(int bankId, const wxString& path);
    bool exportPreset(int bankId, int programId, const wxString& path);
    // Every cached program of the bank to "<prefix><id, 2 digits>_<name>.<suffix>",
    // the name made safe as a file name. True when every file was written.
    bool exportPresetsInBank(int bankId, const wxString& prefix, const wxString& suffix);
    void revaluateDiskContent() {}

    int getWritableFromBankId() const { return writableFromBankId; }

    // The bank reader and writer (kwxBankFile) as the manager's own steps.
    static bool loadBankIntoRAM(const wxString& path, BANK_FILE_HEADER* header, kwxProgramList* programs)
    {
        return kwxBankFile::load(path, header, programs);
    }
    static bool saveBankFromRAM(const wxString& path, BANK_FILE_HEADER* header, kwxProgramList* programs)
    {
        return header != nullptr && kwxBankFile::save(path, *header, programs);
    }

    // The export file name of one program (exposed for tests).
    static wxString composeExportName(const wxString& prefix, int programId, const wxString& programName,
                                      const wxString& suffix);

    // The factory-bank message box text and style.
    static constexpr int kFactoryBankStyle = 516;
    static const char* const kFactoryBankText;

private:
    void buildCache();
    void buildCacheOneBank(int bankId);
    int firstFreeBankId() const;
    int storeNewBank(BANK_FILE_HEADER header, const kwxProgramList& programs);

    kwxCachedPresetList publishedCache;   // what the queries read
    kwxCachedPresetList cacheUnderConstruction;
    int writableFromBankId;               // lower ids are factory banks
    kwxCachedNameList bankNameCache;      // readable banks, ascending id
};

// Process-wide instance, holder count and lock.
extern kwxPresetManager* g_pPresetManager;
extern int g_iPresetManagerCounter;
extern std::recursive_mutex g_ccPresetManager;

// The existing instance or a new one; each call adds one holder.
// Banks below this id are the factory banks the installation seeds.
inline constexpr int kwxFirstUserBankId = 1;
kwxPresetManager* createPresetManager(int writableFromBankId);
// Drops one holder; the last release destroys the instance.
void releasePresetManager(kwxPresetManager* manager);
void releasePresetManager();
