// The preset manager's changes: storing and removing programs, creating,
// deleting, importing and exporting banks, exporting programs. Every change
// writes through a temporary file and rebuilds the cache.
#include "kwxPresetManager.h"

#include "kwxAtomicWrite.h"
#include "kwxPresetFileReader.h"
#include "kwxPresetLog.h"

#include <climits>
#include <cstring>
#include <vector>
#include <cstdio>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

const char* const kEmptyBankName = "Empty bank";

// Tests for the file, not its content, so a damaged bank still occupies its id.
bool bankFileExists(int bankId) { return kwxPresetFileReader::exists(BANK_FILE_NAME(bankId)); }

// The whole file, or false (nothing allocated beyond the file's own length).
bool readWholeFile(const wxString& path, std::vector<char>& out)
{
    kwxPresetFileReader file;
    if (!kwxPresetFileReader::exists(path) || !file.open(path))
        return false;
    const long long length = file.length();
    if (length > INT_MAX)
        return false;
    out.resize(static_cast<std::size_t>(length));
    return file.readExact(out.data(), length);
}

} // namespace

// Asks the disk and not the cache, which leaves out unreadable banks; otherwise a new bank could
// overwrite a damaged file. With a limit of 1 and files 0, 1 and 3 the answer is 2. Callers hold
// the lock from this search until the file is written, so that no other thread takes the same id.
int kwxPresetManager::firstFreeBankId() const
{
    for (int id = std::max(writableFromBankId, 0); id <= kwxMaxBankId; ++id)
        if (!bankFileExists(id))
            return id;
    return -1;
}

int kwxPresetManager::savePresetToBank(const wxString& bankName, int bankId, const wxString& programName,
                                       int programId, const char* data, int size)
{
    // Refused before the lock is taken here, so this method does not hold it while the message is
    // shown.
    if (bankId < writableFromBankId) {
        complainWritePermissions(bankId);
        return -1;
    }
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("savePresetToBank");
    if (programId > kwxMaxProgramId || (data != nullptr && size < 0)) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Program %d (%d bytes) cannot be stored", programId, size);
        return -1;
    }
    const wxString path = BANK_FILE_NAME(bankId);
    BANK_FILE_HEADER header;
    kwxProgramList programs;
    // The whole bank is loaded, changed in memory and written back, so each early return below
    // leaves the file as it was.
    if (!kwxBankFile::load(path, &header, &programs)) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %d is missing or unreadable; nothing was saved", bankId);
        return -1;
    }
    // An empty bankName keeps the stored name; any other renames the bank with the same save.
    if (!bankName.empty())
        string2storage(bankName, header.name, sizeof header.name);

    if (programId < 0) {
        // The loop ends at the first free id, because programId is then no longer negative. With
        // 0, 1 and 3 in use it becomes 2.
        for (int id = 0; id <= kwxMaxProgramId && programId < 0; ++id) {
            bool used = false;
            for (const GENERIC_NATIVE_PROGRAM& p : programs)
                used = used || p.header.programId.getNative() == id;
            if (!used)
                programId = id;
        }
        if (programId < 0)
            return -1; // all 128 ids in use
    }

    auto found = programs.end();
    for (auto it = programs.begin(); it != programs.end(); ++it)
        if (it->header.programId.getNative() == programId) {
            found = it;
            break;
        }
    if (data != nullptr) {
        if (found == programs.end()) {
            // The limit can be met while programId is still free only if records share an id or
            // carry one outside 0..127.
            if (static_cast<int>(programs.size()) >= kwxMaxProgramsInBank)
                return -1; // a 129th record would be lost on the next read
            GENERIC_NATIVE_PROGRAM p;
            std::memset(&p.header, 0, sizeof p.header);
            p.header.programId = programId;
            programs.push_back(std::move(p));
            found = std::prev(programs.end());
        }
        string2storage(programName, found->header.name, sizeof found->header.name);
        found->data.assign(data, data + size);
        // Has to match the data just assigned, since readers use this length to find the next
        // record.
        found->header.dataLength = size;
    } else if (found != programs.end()) {
        programs.erase(found);
    }

    programs.sort(compare_programid);
    if (!kwxBankFile::save(path, header, &programs))
        return -1;
    // Reached only after a successful save; a failed one leaves the file, and so the cache, as
    // they were.
    buildCache();
    return programId;
}

int kwxPresetManager::newBank()
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("newBank");
    const int id = firstFreeBankId();
    if (id < 0)
        return -1;
    if (!kwxBankFile::save(BANK_FILE_NAME(id), kwxBankFile::makeHeader(id, kEmptyBankName), nullptr))
        return -1;
    buildCache();
    return id;
}

int kwxPresetManager::nextNewBankId()
{
    Lock lock(g_ccPresetManager);
    return firstFreeBankId();
}

int kwxPresetManager::deleteBank(int bankId)
{
    if (bankId < writableFromBankId) {
        complainWritePermissions(bankId);
        return -1;
    }
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("deleteBank");
    std::vector<int> found;
    // Looks at files from id 0 up, so factory and unreadable banks count too when deciding whether
    // this is the last one.
    for (int id = 0; id <= kwxMaxBankId; ++id)
        if (bankFileExists(id))
            found.push_back(id);

    if (found.size() == 1 && found.front() == bankId) {
        // The last bank is emptied, never removed.
        const wxString path = BANK_FILE_NAME(bankId);
        BANK_FILE_HEADER header;
        // A readable bank keeps the rest of its header; an unreadable one gets a fresh header, so
        // it can still be emptied.
        if (!kwxBankFile::load(path, &header, nullptr))
            header = kwxBankFile::makeHeader(bankId, kEmptyBankName);
        string2storage(kEmptyBankName, header.name, sizeof header.name);
        const bool ok = kwxBankFile::save(path, header, nullptr);
        buildCache();
        return ok ? bankId : -1;
    }
    bool removed = true;
    for (int id : found)
        if (id == bankId) {
            removed = std::remove(BANK_FILE_NAME(bankId).utf8_str()) == 0;
            if (!removed)
                KWX_PRESET_LOG(ULX_LOG_ERROR, "Could not remove bank %d", bankId);
        }
    // Rebuilt even when the removal failed, so that the cache shows what is on the disk.
    buildCache();
    if (!removed)
        return -1;
    // With files 0, 2 and 5, deleting 2 answers 0. For an id without a file nothing is removed and
    // the lowest existing id is answered.
    for (int id : found)
        if (id != bankId)
            return id;
    return -1;
}

int kwxPresetManager::storeNewBank(BANK_FILE_HEADER header, const kwxProgramList& programs)
{
    const int id = firstFreeBankId();
    if (id < 0)
        return -1;
    // Replaces the id that came with the imported data by the one the file is stored under. The
    // header is a copy, so the caller's stays unchanged.
    header.bankId = id;
    if (!kwxBankFile::save(BANK_FILE_NAME(id), header, &programs))
        return -1;
    buildCache();
    return id;
}

int kwxPresetManager::importBank(const wxString& path)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("importBank");
    // Turns the import down before the file is read when no id is free; storeNewBank then does its
    // own search.
    if (firstFreeBankId() < 0)
        return -1;
    BANK_FILE_HEADER header;
    kwxProgramList programs;
    if (!kwxBankFile::load(path, &header, &programs))
        return -1;
    return storeNewBank(header, programs);
}

int kwxPresetManager::importBankBlock(const char* data, int length)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("importBankBlock");
    if (!kwxBankFile::checkBankBlock(data, length))
        return -1;
    BANK_FILE_HEADER header;
    kwxProgramList programs;
    if (!kwxBankFile::parse(data, static_cast<std::size_t>(length), "setBank block", &header, &programs))
        return -1;
    return storeNewBank(header, programs);
}

bool kwxPresetManager::exportBank(int bankId, const wxString& path)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("exportBank");
    std::vector<char> bytes;
    // Copies the bytes without parsing them. All are in memory before the target is written.
    if (!readWholeFile(BANK_FILE_NAME(bankId), bytes))
        return false;
    return kwxAtomicWrite(path, bytes.data(), bytes.size());
}

bool kwxPresetManager::exportPreset(int bankId, int programId, const wxString& path)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("exportPreset");
    kwxSafeStorage<char> storage;
    BANK_FILE_PROGRAM_HEADER header;
    if (!getPresetContent(bankId, programId, &storage, &header))
        return false;
    // The storage is new here, so its size has to equal the stored length; the whole of it is
    // written below.
    if (storage.size != header.dataLength.getNative())
        return false;
    return kwxBankFile::writeProgramFile(path, header.name, storage.data, storage.size);
}

wxString kwxPresetManager::composeExportName(const wxString& prefix, int programId, const wxString& programName,
                                             const wxString& suffix)
{
    // Prefix "out/", id 7, name "Lead/1" and suffix "x" give "out/07_Lead_1.x". Only the name is
    // sanitized, so the prefix may hold a directory, and the id keeps programs of the same name
    // apart.
    return wxString::Format("%s%02d_%s.%s", prefix, programId, kwxSanitizeExportName(programName), suffix);
}

bool kwxPresetManager::exportPresetsInBank(int bankId, const wxString& prefix, const wxString& suffix)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("exportPresetsInBank");
    bool all = true;
    // exportPreset stands left of && so that the remaining programs are still written after a
    // failure. A program without data counts as a failure, because getPresetContent answers false
    // for it.
    for (const CACHED_NAMES& p : getCachedPresetNames(bankId))
        all = exportPreset(bankId, p.id, composeExportName(prefix, p.id, p.name, suffix)) && all;
    return all;
}
