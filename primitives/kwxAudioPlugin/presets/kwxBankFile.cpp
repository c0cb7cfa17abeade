/*
 * Turns bank files and single-program files into records in memory and back. load and parse both
 * end in parseSource, which reads through a ByteSource, so bytes from disk and bytes in memory
 * meet the same checks. Saving goes the other way: serialize builds the whole image in memory
 * before kwxAtomicWrite puts it on disk. A bad bank header fails the whole read, while a bad
 * record only ends the list, so the programs before it are kept.
 */
#include "kwxBankFile.h"

#include "kwxAtomicWrite.h"
#include "kwxDirectories.h"
#include "kwxPresetFileReader.h"
#include "kwxPresetLog.h"

#include <algorithm>
#include <wx/filename.h>
#include <cstring>

namespace {

// A read-only byte source that knows how much it still holds, so that every
// length can be checked before an allocation.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // May return fewer bytes than asked; the parsers take a short count as the end of the data or
    // as damage.
    virtual std::size_t read(void* out, std::size_t n) = 0;
    virtual long long remaining() const = 0;
};

class MemorySource : public ByteSource
{
public:
    // A null pointer counts as an empty source whatever size says, so the header check then fails
    // on zero bytes.
    MemorySource(const char* bytes, std::size_t size) : m_bytes(bytes), m_size(bytes != nullptr ? size : 0) {}
    std::size_t read(void* out, std::size_t n) override
    {
        // Clamping keeps m_pos at or below m_size, so the unsigned subtraction cannot wrap.
        const std::size_t k = std::min(n, m_size - m_pos);
        if (k > 0)
            std::memcpy(out, m_bytes + m_pos, k);
        m_pos += k;
        return k;
    }
    long long remaining() const override { return static_cast<long long>(m_size - m_pos); }

private:
    const char* m_bytes;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Borrows the reader, which must outlive this object, and shares its position.
class FileSource : public ByteSource
{
public:
    explicit FileSource(kwxPresetFileReader& file) : m_file(file) {}
    std::size_t read(void* out, std::size_t n) override
    {
        return static_cast<std::size_t>(m_file.read(out, static_cast<long long>(n)));
    }
    long long remaining() const override { return m_file.remaining(); }

private:
    kwxPresetFileReader& m_file;
};

bool parseSource(ByteSource& src, const wxString& origin, BANK_FILE_HEADER* header, kwxProgramList* programs)
{
    BANK_FILE_HEADER head;
    // Zeroed so that a short read leaves zeros in the missing part. The caller's header is filled
    // even when the version check then refuses the bank.
    std::memset(&head, 0, sizeof head);
    const std::size_t got = src.read(&head, sizeof head);
    if (header != nullptr)
        *header = head;
    if (got != sizeof head || head.version.getNative() != kwxBankFileVersion) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s corrupt or outdated", static_cast<const char*>(origin.utf8_str()));
        return false;
    }
    if (programs == nullptr)
        return true;
    // The caller's list is emptied only once the header is accepted, so a refused bank leaves it
    // as it was.
    programs->clear();
    for (int i = 0; i < kwxMaxProgramsInBank; ++i) {
        GENERIC_NATIVE_PROGRAM p;
        // An incomplete record head at the end also stops here, without a log line.
        if (src.read(&p.header, sizeof p.header) != sizeof p.header)
            break; // the end of the bank
        const int length = p.header.dataLength.getNative();
        // With 300 bytes left, a record that claims 400 ends the list before resize can allocate
        // for it. Zero is valid and gives a program without data.
        if (length < 0 || length > src.remaining()) {
            KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt", static_cast<const char*>(origin.utf8_str()));
            break;
        }
        p.data.resize(static_cast<std::size_t>(length));
        if (length > 0 && src.read(p.data.data(), p.data.size()) != p.data.size()) {
            KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s may be corrupt", static_cast<const char*>(origin.utf8_str()));
            break;
        }
        programs->push_back(std::move(p));
    }
    return true;
}

} // namespace

// g_sharedDirectory is read at each call, so a changed directory applies from the next name on.
wxString BANK_FILE_NAME(int bankId) { return kwxBankFile::composeFileName(g_sharedDirectory, bankId); }

bool compare_programid(const GENERIC_NATIVE_PROGRAM& a, const GENERIC_NATIVE_PROGRAM& b)
{
    return a.header.programId.getNative() < b.header.programId.getNative();
}

wxString kwxBankFile::composeFileName(const wxString& sharedDirectory, int bankId)
{
    return wxString::Format("%s/banks/%d.%s", sharedDirectory, bankId, "bank");
}

bool kwxBankFile::parse(const char* bytes, std::size_t size, const wxString& origin, BANK_FILE_HEADER* header,
                        kwxProgramList* programs)
{
    MemorySource src(bytes, size);
    return parseSource(src, origin, header, programs);
}

bool kwxBankFile::load(const wxString& path, BANK_FILE_HEADER* header, kwxProgramList* programs)
{
    // The two failures differ in log level: a bank that does not exist is a verbose message, one
    // that exists but does not open is an error. The caller's header and list stay untouched in
    // both.
    if (!kwxPresetFileReader::exists(path)) {
        KWX_PRESET_LOG(ULX_LOG_VERBOSE, "No bank called \"%s\"", static_cast<const char*>(path.utf8_str()));
        return false;
    }
    kwxPresetFileReader file(path);
    if (!file.isOpened()) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Bank %s corrupt or outdated", static_cast<const char*>(path.utf8_str()));
        return false;
    }
    FileSource src(file);
    return parseSource(src, path, header, programs);
}

std::vector<char> kwxBankFile::serialize(const BANK_FILE_HEADER& header, const kwxProgramList* programs)
{
    // The size is summed first so that the vector allocates once: programs of 100 and 0 bytes need
    // 1032 + 620 + 520 = 2172 bytes.
    std::size_t total = sizeof header;
    if (programs != nullptr)
        for (const GENERIC_NATIVE_PROGRAM& p : *programs)
            total += sizeof p.header + p.data.size();
    std::vector<char> out;
    out.reserve(total);
    const char* h = reinterpret_cast<const char*>(&header);
    out.insert(out.end(), h, h + sizeof header);
    if (programs != nullptr) {
        for (const GENERIC_NATIVE_PROGRAM& p : *programs) {
            // The length is set on a copy, so the caller's list stays unchanged and an outdated
            // dataLength in it does not reach the file.
            BANK_FILE_PROGRAM_HEADER ph = p.header;
            ph.dataLength = static_cast<std::int32_t>(p.data.size());
            const char* r = reinterpret_cast<const char*>(&ph);
            out.insert(out.end(), r, r + sizeof ph);
            out.insert(out.end(), p.data.begin(), p.data.end());
        }
    }
    return out;
}

bool kwxBankFile::save(const wxString& path, const BANK_FILE_HEADER& header, const kwxProgramList* programs)
{
    const std::vector<char> bytes = serialize(header, programs);
    // A fresh shared directory has no bank folder yet.
    const wxFileName name(path);
    // A failed Mkdir is only logged; the write below decides whether save succeeds.
    if (!name.DirExists() && !wxFileName::Mkdir(name.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Could not create the folder of %s", static_cast<const char*>(path.utf8_str()));
    if (!kwxAtomicWrite(path, bytes.data(), bytes.size())) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "Could not write bank %s", static_cast<const char*>(path.utf8_str()));
        return false;
    }
    return true;
}

BANK_FILE_HEADER kwxBankFile::makeHeader(int bankId, const wxString& name)
{
    BANK_FILE_HEADER h;
    // Without this, the reserved bytes would carry leftover stack contents into the file.
    std::memset(&h, 0, sizeof h);
    h.version = kwxBankFileVersion;
    h.bankId = bankId;
    string2storage(name, h.name, sizeof h.name);
    return h;
}

bool kwxBankFile::checkBankBlock(const char* data, int length)
{
    // The sign is tested before the cast, because -1 as unsigned is 4294967295 and would pass the
    // size test.
    if (data == nullptr || length < 0 || static_cast<unsigned>(length) < sizeof(BANK_FILE_HEADER)) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "setBank data is less than header of bank");
        return false;
    }
    // The version is the header's first field, so it is copied from the start of the block,
    // whatever the alignment of data.
    int32le version;
    std::memcpy(&version, data, sizeof version);
    if (version.getNative() != kwxBankFileVersion) {
        KWX_PRESET_LOG(ULX_LOG_ERROR, "setBank data version (%d) is not current version (%d)", version.getNative(),
                 kwxBankFileVersion);
        return false;
    }
    return true;
}

bool kwxBankFile::writeProgramFile(const wxString& path, const unsigned char* nameField, const char* data, int length)
{
    // Null data is allowed only with a length of zero. nameField must point to a full 512-byte
    // field, since all of it is copied. Unlike save, this creates no folder first.
    if (nameField == nullptr || length < 0 || (data == nullptr && length > 0))
        return false;
    BANK_FILE_PROGRAM_HEADER h;
    // The slot that holds the program id in a bank record carries the file version here, so the
    // program's own id is not stored.
    h.programId = kwxProgramFileVersion;
    std::memcpy(h.name, nameField, sizeof h.name);
    h.dataLength = length;
    std::vector<char> bytes(sizeof h + static_cast<std::size_t>(length));
    std::memcpy(bytes.data(), &h, sizeof h);
    if (length > 0)
        std::memcpy(bytes.data() + sizeof h, data, static_cast<std::size_t>(length));
    return kwxAtomicWrite(path, bytes.data(), bytes.size());
}

kwxBankFile::ProgramFileStatus kwxBankFile::readProgramFile(const wxString& path, BANK_FILE_PROGRAM_HEADER* header,
                                                            std::vector<char>* data)
{
    // Each check has its own status, and the outputs are written only after all have passed, so a
    // failure leaves them untouched. A null output skips the handover but not the checks.
    kwxPresetFileReader file;
    if (!kwxPresetFileReader::exists(path) || !file.open(path))
        return kProgramFileCannotOpen;
    FileSource src(file);
    BANK_FILE_PROGRAM_HEADER h;
    if (src.read(&h, sizeof h) != sizeof h)
        return kProgramFileShortHeader;
    if (h.programId.getNative() != kwxProgramFileVersion)
        return kProgramFileWrongVersion;
    const int length = h.dataLength.getNative();
    // Zero is refused here, unlike in a bank record. Bytes after the announced data are ignored.
    if (length < 1 || length > src.remaining())
        return kProgramFileCorrupt;
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (src.read(bytes.data(), bytes.size()) != bytes.size())
        return kProgramFileCorrupt;
    if (header != nullptr)
        *header = h;
    if (data != nullptr)
        *data = std::move(bytes);
    return kProgramFileOk;
}
