// Lifetime, cache and queries of the preset manager, and the reading of one
// program or one whole bank file.
#include "kwxPresetManager.h"

#include "kwxMessage.h"
#include "kwxPresetFileReader.h"
#include "kwxPresetLog.h"

#include <climits>
#include <cstring>

kwxPresetManager* g_pPresetManager = nullptr;
// Number of holders of g_pPresetManager: createPresetManager adds one, releasePresetManager takes
// one away, both under g_ccPresetManager.
int g_iPresetManagerCounter = 0;
// Must stay recursive: createPresetManager holds it while the constructor locks it again and
// buildCache a third time. With a plain mutex that thread would block itself.
std::recursive_mutex g_ccPresetManager;

const char* const kwxPresetManager::kFactoryBankText =
    "The bank you tried to save to is a factory bank,\nand cannot be overwritten.\nPlease save to a bank you have "
    "created yourself.";

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Opens a bank file and checks its header; logs as the bank reader does.
bool openBank(int bankId, kwxPresetFileReader& file, BANK_FILE_HEADER& header)
{
    const wxString path = BANK_FILE_NAME(bankId);
    // A missing file is the normal state of an unused id and is logged as verbose only; a file
    // that exists but fails the checks below is an error.
    if (!kwxPresetFileReader::exists(path)) {
        KWX_PRESET_LOG(ULX_LOG_VERBOSE, "No bank numbered \"%d\"", bankId);
        return false;
    }
    std::memset(&header, 0, sizeof header);
    // The tests run left to right, so the version is looked at only after the whole header has
    // been read. Success leaves the reader just behind the header, where both callers start
    // counting.
    if (!file.open(path) || !file.readExact(&header, sizeof header) ||
        header.version.getNative() != kwxBankFileVersion) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s corrupt or outdated", static_cast<const char*>(path.utf8_str()));
        return false;
    }
    return true;
}

} // namespace

// ---- lifetime -----------------------------------------------------------------------

kwxPresetManager* createPresetManager(int writableFromBankId)
{
    Lock lock(g_ccPresetManager);
    if (g_pPresetManager == nullptr) {
        KWX_PRESET_LOG(ULX_LOG_STATUS, "Creating new manager");
        // The limit counts only here: a later call gets the existing instance with the limit of
        // the first one.
        g_pPresetManager = new kwxPresetManager(writableFromBankId);
    } else {
        KWX_PRESET_LOG(ULX_LOG_STATUS, "Returning existing manager");
    }
    ++g_iPresetManagerCounter;
    return g_pPresetManager;
}

// The argument is not looked at, since holders are counted for the one global instance.
void releasePresetManager(kwxPresetManager*) { releasePresetManager(); }

void releasePresetManager()
{
    Lock lock(g_ccPresetManager);
    if (g_iPresetManagerCounter <= 0)
        return; // nothing held: an unbalanced release changes nothing
    if (--g_iPresetManagerCounter == 0) {
        KWX_PRESET_LOG(ULX_LOG_STATUS, "Deleting preset manager");
        delete g_pPresetManager;
        g_pPresetManager = nullptr;
    }
}

kwxPresetManager::kwxPresetManager(int writableFromBankId) : writableFromBankId(writableFromBankId)
{
    KWX_PRESET_LOG(ULX_LOG_STATUS, "Preset manager ctor");
    KWX_PRESET_LOG(ULX_LOG_STATUS, "Write permission from Bank ID %d", writableFromBankId);
    Lock lock(g_ccPresetManager);
    buildCache();
}

kwxPresetManager::~kwxPresetManager() { KWX_PRESET_LOG(ULX_LOG_STATUS, "Preset manager dtor"); }

// ---- cache --------------------------------------------------------------------------

void kwxPresetManager::buildCache()
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("buildCache");
    // Programs are collected aside and published in one step after the last bank. bankNameCache is
    // refilled in place, so only the lock keeps queries from seeing it half built.
    cacheUnderConstruction.clear();
    bankNameCache.clear();
    // Ascending ids keep bankNameCache sorted; getFirstAvailableBankID relies on that when it
    // takes the front entry.
    for (int id = 0; id <= kwxMaxBankId; ++id)
        buildCacheOneBank(id);
    publishedCache = cacheUnderConstruction;
    cacheUnderConstruction.clear();
}

void kwxPresetManager::buildCacheOneBank(int bankId)
{
    KWX_PRESET_SCOPE("buildCacheOneBank");
    kwxPresetFileReader file;
    BANK_FILE_HEADER header;
    if (!openBank(bankId, file, header))
        return;
    const wxString bankName = storage2string(header.name, sizeof header.name);
    // The bank is listed as soon as its header is accepted, even if it holds no programs or its
    // first record is damaged.
    bankNameCache.push_back({bankName, bankId});
    const long long length = file.length();
    // Follows the reader's offset, so that each record's length can be checked against the file
    // length before seeking past it.
    long long pos = sizeof header;
    for (int i = 0; i < kwxMaxProgramsInBank; ++i) {
        BANK_FILE_PROGRAM_HEADER rec;
        if (!file.readExact(&rec, sizeof rec))
            break;
        pos += sizeof rec;
        const long long dataLength = rec.dataLength.getNative();
        if (dataLength < 0) {
            KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt",
                           static_cast<const char*>(BANK_FILE_NAME(bankId).utf8_str()));
            break;
        }
        // A record cut short by the end of the file is still listed (fetching
        // it fails), but nothing after it is.
        cacheUnderConstruction.push_back(
            {rec.programId.getNative(), storage2string(rec.name, sizeof rec.name), bankId, bankName});
        // With pos at 1000, a dataLength of 300 and a file of 1200 bytes, 1300 > 1200 ends the
        // walk.
        if (pos + dataLength > length) {
            KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt",
                           static_cast<const char*>(BANK_FILE_NAME(bankId).utf8_str()));
            break;
        }
        pos += dataLength;
        if (!file.seek(pos))
            break;
    }
}

// ---- queries ------------------------------------------------------------------------

kwxCachedNameList kwxPresetManager::getCachedBankNames()
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getCachedBankNames");
    return bankNameCache;
}

kwxCachedNameList kwxPresetManager::getCachedPresetNames(int bankId)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getCachedPresetNames");
    kwxCachedNameList out;
    for (const CACHED_PRESET_INFO& p : publishedCache)
        if (p.bankId == bankId)
            out.push_back({p.programName, p.programId});
    return out;
}

wxString kwxPresetManager::getPresetName(int bankId, int programId)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getPresetName");
    // If a bank holds an id twice, the first record wins, as it does in getPresetContent.
    for (const CACHED_PRESET_INFO& p : publishedCache)
        if (p.bankId == bankId && p.programId == programId)
            return p.programName;
    return "<EMPTY>";
}

int kwxPresetManager::getPresetsInBank(int bankId)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getPresetsInBank");
    int n = 0;
    for (const CACHED_PRESET_INFO& p : publishedCache)
        if (p.bankId == bankId)
            ++n;
    return n;
}

bool kwxPresetManager::doesIDexist(const kwxCachedNameList* list, int id)
{
    if (list == nullptr)
        return false;
    for (const CACHED_NAMES& n : *list)
        if (n.id == id)
            return true;
    return false;
}

// Tries the ids one by one, so the order of the cached list does not matter. With programs 3, 7
// and 12, going up from 7 gives 12 and going down gives 3.
int kwxPresetManager::getPresetIDNextPrev(int bankId, int programId, bool next)
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getPresetIDNextPrev");
    const kwxCachedNameList names = getCachedPresetNames(bankId);
    if (next) {
        // The clamp lets a search from a negative id begin at 0; the downward search likewise
        // begins no higher than kwxMaxProgramId.
        for (int id = std::max(programId + 1, 0); id <= kwxMaxProgramId; ++id)
            if (doesIDexist(&names, id))
                return id;
    } else {
        for (int id = std::min(programId - 1, kwxMaxProgramId); id >= 0; --id)
            if (doesIDexist(&names, id))
                return id;
    }
    return programId;
}

bool kwxPresetManager::checkBankID(int bankId)
{
    if (bankId < 0)
        return false;
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("checkBankID");
    for (const CACHED_NAMES& b : bankNameCache)
        if (b.id == bankId)
            return true;
    return false;
}

int kwxPresetManager::getFirstAvailableBankID()
{
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getFirstAvailableBankID");
    return bankNameCache.empty() ? -1 : bankNameCache.front().id;
}

// ---- permission ---------------------------------------------------------------------

bool kwxPresetManager::maySaveToThisBank(int bankId)
{
    // With a limit of 1, bank 0 is refused and bank 1 allowed. A refusal also shows the message,
    // so this is no silent query.
    if (bankId >= writableFromBankId)
        return true;
    complainWritePermissions(bankId);
    return false;
}

void kwxPresetManager::complainWritePermissions(int)
{
    // The text is passed through "%s", so a percent sign in it would not be read as a format.
    kwxMessage(kFactoryBankStyle, "%s", kFactoryBankText);
}

// ---- program data -------------------------------------------------------------------

bool kwxPresetManager::getPresetContent(int bankId, int programId, kwxSafeStorage<char>* storage,
                                        BANK_FILE_PROGRAM_HEADER* header)
{
    // The data comes from the disk, not from the cache. The walk has to begin at the first record,
    // because a record's position follows only from the lengths of those before it.
    Lock lock(g_ccPresetManager);
    KWX_PRESET_SCOPE("getPresetContent");
    kwxPresetFileReader file;
    BANK_FILE_HEADER bank;
    if (!openBank(bankId, file, bank))
        return false;
    const wxString path = BANK_FILE_NAME(bankId);
    const long long length = file.length();
    long long pos = sizeof bank;
    for (int i = 0; i < kwxMaxProgramsInBank; ++i) {
        BANK_FILE_PROGRAM_HEADER rec;
        if (!file.readExact(&rec, sizeof rec))
            return false;
        pos += sizeof rec;
        const long long dataLength = rec.dataLength.getNative();
        // Worked out before the id is compared, as both branches below need it. With pos at 1000
        // and a file of 1300 bytes, a length of 300 still fits and 301 does not.
        const bool fits = dataLength >= 0 && pos + dataLength <= length;
        if (rec.programId.getNative() == programId) {
            if (!fits) {
                KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt", static_cast<const char*>(path.utf8_str()));
                if (storage != nullptr)
                    storage->reset(0);
                return false;
            }
            // Filled before the data is dealt with, so the caller gets the record head even when
            // storage is null or the program is empty, although the answer is then false.
            if (header != nullptr)
                *header = rec;
            if (storage == nullptr || dataLength == 0)
                return false;
            const int n = static_cast<int>(dataLength);
            // Storage that is already large enough keeps its size, so a caller that reuses it must
            // take the program's length from the header.
            if (storage->size < n && !storage->enlarge(n))
                return false;
            if (!file.readExact(storage->data, n)) {
                KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt", static_cast<const char*>(path.utf8_str()));
                storage->reset(0);
                return false;
            }
            return true;
        }
        // A bad length in an earlier record ends the search, because the start of the next record
        // cannot be worked out from it.
        if (!fits) {
            KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt", static_cast<const char*>(path.utf8_str()));
            return false;
        }
        pos += dataLength;
        if (!file.seek(pos))
            return false;
    }
    return false;
}

bool kwxPresetManager::getBankContent(int bankId, kwxSafeStorage<char>* storage)
{
    if (storage == nullptr)
        return false;
    // Done before the file is touched, so a failure does not leave the bytes of an earlier bank
    // behind. The bank header is not checked here.
    storage->reset(0);
    const wxString path = BANK_FILE_NAME(bankId);
    kwxPresetFileReader file;
    if (!kwxPresetFileReader::exists(path) || !file.open(path))
        return false;
    const long long length = file.length();
    // The length is handed on as an int, so a larger file is refused rather than cut.
    if (length <= 0 || length > INT_MAX)
        return false;
    storage->reset(static_cast<int>(length));
    if (!file.readExact(storage->data, length)) {
        storage->reset(0);
        return false;
    }
    return true;
}
