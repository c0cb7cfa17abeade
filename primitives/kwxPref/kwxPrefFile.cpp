// Loading and saving of the preferences store.
#include "kwxPref.h"

#include "kwxAtomicWrite.h"
#include "kwxFile.h"
#include "ulxLog.h"

#include <wx/filename.h>

#include <cstring>
#include <string>

// A text as UTF-8 for a printf-style argument; the buffer lives to the end of the full expression.
#define KWX_U8(s) static_cast<const char*>((s).utf8_str())

namespace {

// Records of unknown types are kept and written back unchanged, up to this size.
constexpr int kMaxUnknownRecord = 1 << 20;

// The cast is unchecked, so test the record's type and size first; otherwise a write can land past
// the end of the entry's buffer.
template <typename R>
R* as(kwxPrefEntryInternal* e)
{
    return static_cast<R*>(e);
}

} // namespace


// Builds the whole image in memory before kwxAtomicWrite gets it: magic, version, then the records
// back to back. No record count is stored; each record's own size field leads to the next.
bool kwxPref::saveToFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_path.empty())
        return false;
    std::string bytes(kMagic, sizeof kMagic);
    const int32le version = kVersion;
    bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
    for (Entry& e : m_entries) {
        kwxPrefEntryInternal* h = e.head();
        if (h->storageClass == KWX_PREF_CLASS_TRANSIENT)
            continue;
        // The size test is needed because storedAddress lies behind the 1680-byte head, and a
        // shorter record has no room for it. The zero also goes into the live record, while its
        // callback stays.
        if (h->type == KWX_PREF_CALLBACK && e.size == static_cast<int>(sizeof(kwxPrefEntryInternalCallback)))
            as<kwxPrefEntryInternalCallback>(h)->storedAddress = 0u;
        bytes.append(reinterpret_cast<const char*>(e.bytes.get()), static_cast<size_t>(e.size));
    }
    if (!kwxAtomicWrite(m_path, bytes.data(), bytes.size())) {
        KWX_LOG(ULX_LOG_VERBOSE, "Could not create preferences file %s", KWX_U8(m_path));
        return false;
    }
    return true;
}

// False means m_entries was left untouched. True does not promise a full load: records read before
// a damaged one are kept, and a header mismatch returns true with the entries unchanged.
bool kwxPref::loadFromFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_path.empty())
        return false;
    if (!wxFileName::FileExists(m_path)) {
        KWX_LOG(ULX_LOG_WARNING, "No preferences file %s. First run of program?", KWX_U8(m_path));
        return false;
    }
    kwxFile file(m_path, kwxFile::kwxRead);
    if (!file.IsOpened()) {
        KWX_LOG(ULX_LOG_WARNING, "Could not open preferences file");
        return false;
    }
    if (const long long length = file.Length(); length > kMaxFileBytes) {
        KWX_LOG(ULX_LOG_WARNING, "Preferences file %s is %lld bytes, more than the %lld it may take; it is not read",
                KWX_U8(m_path), length, kMaxFileBytes);
        return false;
    }
    unsigned char head[kHeadSize] = {};
    int32le version;
    const bool headRead = file.Read(head, kHeadSize) == kHeadSize;
    // head starts zeroed, so this copies defined bytes even after a short read; headRead then
    // rejects the file.
    std::memcpy(&version, head + 8, 4);
    if (!headRead || std::memcmp(head, kMagic, sizeof kMagic) != 0 || version != kVersion) {
        KWX_LOG(ULX_LOG_WARNING, "Preferences file wrong version");
        return true;
    }
    const long long length = kwxGetFileSize(m_path);

    // Callbacks live only in this process: carry them over to the loaded records.
    std::vector<Entry> previous;
    // From here the old entries exist only in previous, so whatever the file lacks is gone after
    // the load, transient entries included.
    previous.swap(m_entries);
    long long pos = kHeadSize;
    for (;;) {
        int32le sizeField;
        if (file.Read(&sizeField, 4) != 4)
            break;
        const int size = sizeField;
        // pos is where this record's size field starts, and size includes that field, so size - 4
        // bytes must follow it. With length 2000 and pos 300, left is 1696: a record of 1692 fits,
        // one of 1704 does not.
        const long long left = length - pos - 4;
        if (size < static_cast<int>(sizeof(kwxPrefEntryInternal)) || size - 4 > left) {
            KWX_LOG(ULX_LOG_WARNING, "Preferences record of %d bytes at offset %lld is cut off or damaged; "
                                     "loading stops here", size, pos);
            break;
        }
        Entry entry;
        entry.size = size;
        entry.bytes.reset(new unsigned char[static_cast<size_t>(size)]);
        std::memcpy(entry.bytes.get(), &sizeField, 4);
        if (file.Read(entry.bytes.get() + 4, static_cast<unsigned long>(size - 4)) != size - 4) {
            KWX_LOG(ULX_LOG_WARNING, "Preferences record at offset %lld is cut off", pos);
            break;
        }
        // Advanced before the checks below, so that a record dropped with continue still leaves
        // pos at the next one.
        pos += size;
        kwxPrefEntryInternal* h = entry.head();
        const int expected = kwxPrefRecordSize(h->type);
        // Known types must match to the byte: an INT32 record takes 1692, so one of 1684 is
        // dropped.
        if ((expected != 0 && size != expected) || (expected == 0 && size > kMaxUnknownRecord)) {
            KWX_LOG(ULX_LOG_WARNING, "Preferences record of type %d has %d bytes and is dropped as damaged",
                    static_cast<int>(h->type), size);
            continue;
        }
        if (h->storageClass == KWX_PREF_CLASS_TRANSIENT)
            continue;
        if (h->type == KWX_PREF_CALLBACK) {
            as<kwxPrefEntryInternalCallback>(h)->storedAddress = 0u;
            const wxString key = storage2string(h->key, sizeof h->key);
            // There is no break, so among old callbacks with the same key the last one wins.
            for (Entry& old : previous)
                if (old.head()->type == KWX_PREF_CALLBACK && storage2string(old.head()->key, 256) == key)
                    entry.callback = old.callback;
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}
