// Container handling: opening, creating, committing, walking and writing chunks.
// The sample and encoding operations are in kwxmmFileHandlingWave.cpp.
#include "kwxmmFileHandling.h"

#include "kwxAtomicWrite.h"
#include "kwxCrackers.h"
#include "kwxEwavScrambler.h"
#include "ulxLog.h"

#include <wx/log.h>

#include <climits>
#include <cstdio>
#include <unistd.h>

// A text as UTF-8 for a printf-style argument; the buffer lives to the end of the full expression.
#define KWX_U8(s) static_cast<const char*>((s).utf8_str())

namespace {

// A chunk longer than this cannot be real; it also keeps position sums far from overflow.
constexpr long long kMaxChunkSize = 1LL << 60;
constexpr long long kMaxPayloadWrite = 1LL << 32; // 4 GiB: a RIFF size field's limit

// The space is needed because short ids are padded with it, as in "fmt ". Explicit ranges keep the
// result independent of the locale.
bool isIdChar(unsigned char c)
{
    return c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

// A kind that is not known is treated as kKindRiff. The constructor cannot return a result, so the
// caller has to test IsOpened() afterwards.
kwxmmFileHandling::kwxmmFileHandling(const wxString& path, int kind, bool write, bool quiet)
    : m_kind(kind == kKindWave64 ? kKindWave64 : (kind == kKindRiffToo ? kKindRiffToo : kKindRiff)), m_quiet(quiet)
{
    if (write)
        Create(path);
    else
        Open(path, true);
}

// Destroying a writer commits its file, unless a write has failed or DeleteFile was called. The
// result is lost here, so a caller who needs it must call Close first.
kwxmmFileHandling::~kwxmmFileHandling() { Close(); }

// False also when the descriptor is still open but the chunk structure turned out to be damaged.
bool kwxmmFileHandling::IsOpened() const { return !m_invalid && m_file && m_file->IsOpened(); }

kwxChunkId kwxmmFileHandling::tableId(int index) const
{
    // This entry has no fixed id; it stands for the form type read from the file or set by Create.
    if (index == KWX_CHUNK_FORM)
        return m_formType;
    return kwxChunkIdFor(index, isWave64());
}

long long kwxmmFileHandling::tell() const
{
    if (!m_file)
        return -1;
    wxLogNull quiet;
    return static_cast<long long>(m_file->Tell());
}

// Success means that the file arrived exactly at pos. Seeking past the end of a regular file
// succeeds too, so a chunk end that is too large is not noticed here.
bool kwxmmFileHandling::seekTo(long long pos)
{
    if (!m_file || pos < 0)
        return false;
    wxLogNull quiet;
    return static_cast<long long>(m_file->Seek(static_cast<wxFileOffset>(pos))) == pos;
}

long long kwxmmFileHandling::fileLength() const
{
    if (!m_file)
        return 0;
    wxLogNull quiet;
    const wxFileOffset n = m_file->Length();
    return n < 0 ? 0 : static_cast<long long>(n);
}

bool kwxmmFileHandling::readExact(void* buffer, long long size)
{
    if (!m_file || size < 0)
        return false;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    long long got = 0;
    while (got < size) {
        // Read takes and returns at most INT_MAX bytes, so a larger block is fetched in several
        // turns.
        const long long want = size - got > INT_MAX ? INT_MAX : size - got;
        const int n = m_file->Read(p + got, static_cast<unsigned long>(want));
        if (n <= 0)
            break;
        got += n;
    }
    return got == size;
}

bool kwxmmFileHandling::writeExact(const void* data, long long size)
{
    if (!m_file || size < 0)
        return false;
    if (size == 0)
        return true;
    const long long start = tell();
    wxLogNull quiet;
    const size_t n = m_file->Write(data, static_cast<size_t>(size));
    if (static_cast<long long>(n) == size)
        return true;
    if (start >= 0)
        seekTo(start); // move back over what was written, so a retry starts here
    return false;
}

// With m_inChunk false, EnterNextChunk reads a header at the current position instead of first
// seeking to a chunk end.
void kwxmmFileHandling::clearCurrentChunk()
{
    m_chunkId = kwxChunkId();
    m_chunkSize = 0;
    m_chunkHeaderPos = 0;
    m_chunkPayloadPos = 0;
    m_chunkEnd = 0;
    m_inChunk = false;
}

// Closes the handle and removes the temporary file if it was never committed. After a commit
// m_tempPath is already empty, so the finished file is not touched.
void kwxmmFileHandling::dropFile()
{
    m_file.reset();
    if (m_write && !m_committed && !m_tempPath.empty()) {
        kwxDiscardTemp(m_tempPath);
        KWX_LOG(ULX_LOG_WARNING, "Discarded the unfinished file for %s; the previous file is kept", KWX_U8(m_path));
    }
    m_tempPath.clear();
}

// Marks an uncommitted file as failed, which makes Commit discard it. The mark stays until the
// next Open or Create, so later writes that succeed cannot hide an earlier failure. After a commit
// it has no effect, since the target has been replaced by then.
void kwxmmFileHandling::spoil()
{
    if (m_write && !m_committed)
        m_writeFailed = true;
}

bool kwxmmFileHandling::Open(const wxString& path, bool readEncoding)
{
    if (m_file)
        Close();
    // Opening the same path again keeps the encoding and format values. reopenForReading relies on
    // this, because it skips the encoding lookup.
    if (path != m_path) {
        m_encodingNumber = 0;
        m_encodingText.clear();
        m_encodingDamaged = false;
        m_channels = m_sampleRate = m_bits = m_formatTag = m_blockAlign = 0;
        m_frames = 0;
    }
    m_path = path;
    m_write = false;
    m_committed = false;
    m_writeFailed = false;
    // The object stays invalid until the whole container header has been accepted, so each early
    // return below leaves IsOpened() false.
    m_invalid = true;
    clearCurrentChunk();

    m_file = std::make_unique<kwxFile>(path, kwxFile::kwxRead);
    if (!m_file->IsOpened()) {
        m_file.reset();
        if (!m_quiet)
            reportProblemWithFile(path);
        KWX_LOG(ULX_LOG_ERROR, "Could not open file %s", KWX_U8(path));
        return false;
    }
    m_fileLength = fileLength();

    unsigned char header[24] = {};
    if (!readExact(header, headerSize())) {
        KWX_LOG(ULX_LOG_ERROR, "kwxmmFileHandling::Open iReadBytes != getSizeofMMSUBCHUNKHEADER()");
        return false;
    }
    std::memcpy(m_masterId.bytes, header, static_cast<size_t>(idSize()));
    if (isWave64()) {
        uint64le raw;
        std::memcpy(&raw, header + 16, 8);
        const std::uint64_t v = raw;
        // A Wave64 size includes its own 24-byte header: a stored 1024 means a payload of 1000. A
        // RIFF size below counts the payload only.
        m_masterSize = v > static_cast<std::uint64_t>(kMaxChunkSize) ? kMaxChunkSize : static_cast<long long>(v) - 24;
    } else {
        uint32le raw;
        std::memcpy(&raw, header + 4, 4);
        m_masterSize = static_cast<std::uint32_t>(raw);
    }
    if (!kwxChunkIdsMatch(m_masterId, tableId(KWX_CHUNK_RIFF), idSize())) {
        KWX_LOG(ULX_LOG_WARNING, "File %s is not a riff file...", KWX_U8(path));
        return false;
    }
    // The end is a position from the start of the file. A RIFF size of 36 gives 8 + 36 = 44, and
    // the form type read next is part of those 36 bytes.
    m_masterEnd = headerSize() + m_masterSize;

    m_formType = kwxChunkId();
    if (!readExact(m_formType.bytes, idSize())) {
        KWX_LOG(ULX_LOG_ERROR, "kwxmmFileHandling::Open iReadBytes != getSizeofMMID()");
        return false;
    }
    // A file of 1000 bytes that claims a RIFF size of 2000 would end at 2008. The excess of 1008
    // is taken off, which leaves size 992 and end 1000.
    if (m_masterEnd > m_fileLength) {
        KWX_LOG(ULX_LOG_WARNING, "Riff chunk is 'bigger' than total size of file. File is definitly corrupt! "
                                 "Patching internal data to match");
        m_masterSize -= m_masterEnd - m_fileLength;
        m_masterEnd = m_fileLength;
    }
    // Must come before the encoding lookup, because EnterNextChunk refuses to work on an invalid
    // file. The walk can set m_invalid again when it meets a damaged chunk, hence the fresh
    // IsOpened() at the end.
    m_invalid = false;
    if (readEncoding) {
        int number = 0;
        wxString text;
        getEncoding(number, text);
    }
    return IsOpened();
}

bool kwxmmFileHandling::Create(const wxString& path)
{
    if (m_file)
        Close();
    m_path = path;
    m_write = true;
    m_committed = false;
    m_writeFailed = false;
    m_encodingNumber = 0;
    m_encodingText.clear();
    m_encodingDamaged = false;
    m_invalid = true;
    m_channels = m_sampleRate = m_bits = m_formatTag = m_blockAlign = 0;
    m_frames = 0;
    clearCurrentChunk();
    KWX_LOG(ULX_LOG_VERBOSE, "Creating file %s", KWX_U8(path));

    // The data go to a temporary file beside the target, which stays untouched until Commit.
    const int fd = kwxCreateTempBeside(cleanUpPathSeparators(path), m_tempPath);
    if (fd < 0) {
        // There is no file to commit now, so this flag is what makes a later Close answer false.
        m_writeFailed = true;
        KWX_LOG(ULX_LOG_ERROR, "Could not create %s", KWX_U8(path));
        return false;
    }
    m_file = std::make_unique<kwxFile>();
    m_file->Attach(fd);
    m_fileLength = 0;
    m_formType = tableId(KWX_CHUNK_WAVE);
    const kwxChunkId form = m_formType;
    // The size written here covers only the form type; patchMasterSize corrects it later. The file
    // is then positioned where the first chunk belongs.
    if (!WriteCompleteChunk(tableId(KWX_CHUNK_RIFF), form.bytes, idSize(), KWX_CHUNK_RIFF)) {
        m_writeFailed = true;
        dropFile();
        return false;
    }
    m_invalid = false;
    return true;
}

// Derives the container size from the file length: a RIFF file of 1044 bytes gets 1036. When the
// payload does not fit the 32-bit RIFF field, writeHeaderAt refuses and Commit fails.
bool kwxmmFileHandling::patchMasterSize()
{
    const long long pos = tell();
    const long long length = fileLength();
    const long long payload = length - headerSize();
    bool ok = seekTo(0) && writeHeaderAt(tableId(KWX_CHUNK_RIFF), payload);
    // The seek stands first in the condition so that the old position is restored even after a
    // failed header write.
    ok = seekTo(pos) && ok;
    return ok;
}

// The first successful call moves the temporary file to its target. The handle stays open, so more
// chunks may be written; a later call then only brings the container size up to date.
bool kwxmmFileHandling::Commit()
{
    if (!m_write || !m_file)
        return false;
    if (m_committed)
        return patchMasterSize();
    if (m_writeFailed || !patchMasterSize()) {
        KWX_LOG(ULX_LOG_ERROR, "Writing %s failed; the previous file is kept", KWX_U8(m_path));
        m_writeFailed = true;
        dropFile();
        return false;
    }
    // The length is passed along with the descriptor, so it has to be taken after the header was
    // patched and with the handle still open.
    if (!kwxCommitTemp(m_file->fd(), m_tempPath, cleanUpPathSeparators(m_path), fileLength())) {
        m_tempPath.clear(); // already removed
        m_writeFailed = true;
        m_file.reset();
        return false;
    }
    m_tempPath.clear();
    m_committed = true;
    return true;
}

// Commits a writer and releases everything. The failure flag outlives the handle, so Close still
// answers false after an earlier Commit has failed and dropped the file. A reader gets true, and
// repeated calls do no harm.
bool kwxmmFileHandling::Close()
{
    bool ok = true;
    if (m_file && m_write)
        ok = Commit();
    else if (m_write && m_writeFailed)
        ok = false;
    dropFile();
    m_invalid = true;
    clearCurrentChunk();
    return ok;
}

// Before a commit only the temporary file is removed and an existing target stays. After a commit,
// or for a file opened for reading, the file at the path itself is deleted.
bool kwxmmFileHandling::DeleteFile()
{
    KWX_LOG(ULX_LOG_WARNING, "Deleting file %s", KWX_U8(m_path));
    if (m_write && !m_committed) {
        m_writeFailed = true; // nothing of this object reaches the target
        dropFile();
        m_invalid = true;
        return true;
    }
    m_file.reset();
    m_invalid = true;
    return ::unlink(cleanUpPathSeparators(m_path).utf8_str()) == 0;
}

int kwxmmFileHandling::AlignFilePosition()
{
    const long long pos = tell();
    if (pos < 0)
        return 0;
    // With an alignment of 8, position 45 has the remainder 5 and needs 3 more bytes. A writer
    // fills them with zeros, a reader skips them.
    const int rem = static_cast<int>(pos % alignment());
    if (rem == 0)
        return 0;
    const int n = alignment() - rem;
    if (m_write) {
        static const unsigned char zeros[8] = {};
        if (!writeExact(zeros, n)) {
            KWX_LOG(ULX_LOG_ERROR, "Could not pad with zeroes, rewinding...");
            spoil();
            return 0;
        }
        return n;
    }
    KWX_LOG(ULX_LOG_WARNING, "File pointer is not aligned. Jumping forward %d bytes", n);
    seekTo(pos + n);
    return n;
}

// Moves on from the end of the current chunk, whether its payload was read or not. False means the
// end of the container or damage; only damage to a size, an id or a seek also sets m_invalid,
// which stops the walk for good.
bool kwxmmFileHandling::EnterNextChunk()
{
    if (m_invalid || !m_file)
        return false;
    if (m_inChunk) {
        if (!seekTo(m_chunkEnd)) {
            KWX_LOG(ULX_LOG_ERROR, "Could not seek to end of chunk");
            m_invalid = true;
        }
        clearCurrentChunk();
        if (m_invalid)
            return false;
    }
    AlignFilePosition();
    const long long pos = tell();
    // The container's end is the limit, not the file's: bytes behind it are mentioned in the log
    // but not taken for chunks.
    if (pos < 0 || pos >= m_masterEnd) {
        KWX_LOG(ULX_LOG_STATUS, "Reached end of parent chunk");
        if (pos >= 0 && pos < fileLength())
            KWX_LOG(ULX_LOG_STATUS, "We have NOT reached the end of FILE so there lies data unread");
        else
            KWX_LOG(ULX_LOG_STATUS, "We have read all data in the file");
        return false;
    }
    unsigned char header[24] = {};
    if (!readExact(header, headerSize())) {
        KWX_LOG(ULX_LOG_ERROR, "Could not enter chunk. May have reached end of file");
        return false;
    }
    long long size = 0;
    if (isWave64()) {
        uint64le raw;
        std::memcpy(&raw, header + 16, 8);
        const std::uint64_t v = raw;
        // The stored size includes the header, so 24 is an empty chunk and less would give a
        // negative payload.
        if (v < 24 || v - 24 > static_cast<std::uint64_t>(kMaxChunkSize)) {
            m_invalid = true;
            KWX_LOG(ULX_LOG_ERROR, "Invalid chunk length");
            return false;
        }
        size = static_cast<long long>(v - 24);
    } else {
        uint32le raw;
        std::memcpy(&raw, header + 4, 4);
        size = static_cast<std::uint32_t>(raw);
    }
    // Both formats begin an id with four readable characters. Other bytes show that the walk has
    // lost its place, and following the size beside them would lead anywhere.
    for (int k = 0; k < 4; ++k) {
        if (!isIdChar(header[k])) {
            m_invalid = true;
            KWX_LOG(ULX_LOG_ERROR, "Invalid chunk id");
            return false;
        }
    }
    m_chunkId = kwxChunkId();
    std::memcpy(m_chunkId.bytes, header, static_cast<size_t>(idSize()));
    m_chunkSize = size;
    m_chunkPayloadPos = tell();
    m_chunkHeaderPos = m_chunkPayloadPos - headerSize();
    // The end excludes padding. A payload of 5 bytes at 44 ends at 49, and with two-byte alignment
    // the next entry skips one byte to the header at 50.
    m_chunkEnd = m_chunkPayloadPos + size;
    m_inChunk = true;
    return true;
}

// Leaves the file at the unpadded end of the chunk. Being outside a chunk already counts as
// success.
bool kwxmmFileHandling::ExitChunk()
{
    if (m_invalid || !m_file)
        return false;
    if (!m_inChunk)
        return true;
    if (!seekTo(m_chunkEnd)) {
        KWX_LOG(ULX_LOG_ERROR, "Could not seek to end of chunk");
        m_invalid = true;
    }
    clearCurrentChunk();
    return !m_invalid;
}

// Cuts the current chunk to what the file holds: with 1000 bytes claimed and 300 missing, 700
// remain. False means that the size was changed; the part that remains can still be read.
bool kwxmmFileHandling::ValidateCurrentChunk()
{
    const long long length = fileLength();
    if (m_chunkEnd <= length)
        return true;
    const long long missing = m_chunkEnd - length;
    KWX_LOG(ULX_LOG_WARNING, "Unexpected end of file. Chunk \"%s\" may be corrupt. (%lld bytes are missing)",
            KWX_U8(GetChunkNameAsString()), missing);
    // When the payload would start behind the end of the file, more is missing than the chunk
    // claims, and the size is set to 0.
    m_chunkSize -= missing;
    if (m_chunkSize < 0)
        m_chunkSize = 0;
    m_chunkEnd = length;
    return false;
}

// Searches forward only, beginning after the current chunk. Chunks already passed are not found,
// and after a miss the walk is used up, so a new search needs the file reopened or repositioned.
bool kwxmmFileHandling::FindChunk(const kwxChunkId& id)
{
    KWX_LOG(ULX_LOG_VERBOSE, "Trying to find chunk \"%s\"", KWX_U8(GetChunkNameAsString(&id)));
    while (EnterNextChunk()) {
        if (kwxChunkIdsMatch(m_chunkId, id, idSize())) {
            KWX_LOG(ULX_LOG_STATUS, "Chunk found!");
            return true;
        }
    }
    KWX_LOG(ULX_LOG_WARNING, "Chunk not found...");
    return false;
}

bool kwxmmFileHandling::FindChunk(int index)
{
    if (index < 0 || index >= KWX_CHUNK_COUNT)
        return false;
    return FindChunk(tableId(index));
}

long long kwxmmFileHandling::FindChunkPosition(int index)
{
    return FindChunk(index) ? m_chunkPayloadPos : -1;
}

// The first id character becomes the lowest byte: "data" gives 0x61746164.
std::uint32_t kwxmmFileHandling::GetFOURCC() const
{
    uint32le v;
    std::memcpy(&v, m_chunkId.bytes, 4);
    return v;
}

wxString kwxmmFileHandling::GetChunkNameAsString(const kwxChunkId* id) const
{
    const unsigned char* b = id != nullptr ? id->bytes : m_chunkId.bytes;
    if (b[0] == 0)
        return "Unknown!";
    // Four characters are shown for a 16-byte Wave64 id too. ISO 8859-1 has a character for each
    // byte value, so a damaged id can still be logged.
    return wxString(reinterpret_cast<const char*>(b), wxConvISO8859_1, 4);
}

// The buffer out, when given, needs room for 5 bytes. A negative result means an unknown id.
int kwxmmFileHandling::figureOutChunkId(char* out) const
{
    if (out != nullptr) {
        std::memcpy(out, m_chunkId.bytes, 4);
        out[4] = '\0';
    }
    int index = kwxChunkIndexOfFourcc(m_chunkId.bytes);
    if (index < 0 && m_formType.bytes[0] != 0 && kwxChunkIdsMatch(m_chunkId, m_formType, 4))
        index = KWX_CHUNK_FORM;
    return index;
}

// An unknown chunk answers true with index -1 and no payload, so a reading loop can pass over it;
// false means the end or an error. An empty known chunk gives its index, size 0 and a null
// payload. The caller frees the payload with delete[].
bool kwxmmFileHandling::ReadNextChunk(unsigned char** payload, long long* size, int* index)
{
    if (payload != nullptr)
        *payload = nullptr;
    if (size != nullptr)
        *size = 0;
    if (index != nullptr)
        *index = -1;
    if (m_invalid || !m_file || !EnterNextChunk())
        return false;
    const int found = figureOutChunkId();
    if (found < 0) {
        KWX_LOG(ULX_LOG_ERROR, "Unknown or not handled Chunk ID");
        KWX_LOG(ULX_LOG_WARNING, "Unknown chunk \"%s\"", KWX_U8(GetChunkNameAsString()));
        return true;
    }
    // Never allocate more than the file still holds.
    ValidateCurrentChunk();
    // Taken after the validation, which may have reduced the size.
    const long long n = m_chunkSize;
    unsigned char* block = nullptr;
    if (n > 0) {
        block = new unsigned char[static_cast<size_t>(n)];
        if (!readExact(block, n)) {
            KWX_LOG(ULX_LOG_ERROR, "Could not read chunk \"%s\"", KWX_U8(GetChunkNameAsString()));
            delete[] block;
            return false;
        }
        // Only these two chunk types carry scrambled bytes. The offset is 0 because the block
        // begins at the start of the payload.
        if (found == KWX_CHUNK_DATA || found == KWX_CHUNK_EDAT)
            kwxEwavScrambler::apply(block, static_cast<size_t>(n), 0, m_encodingNumber);
    }
    if (payload != nullptr)
        *payload = block;
    else
        delete[] block;
    if (size != nullptr)
        *size = n;
    if (index != nullptr)
        *index = found;
    return true;
}

// Writes at the current position, so the caller seeks first. A payload of 100 bytes is stored as
// 124 for Wave64, which counts the header, and as 100 for RIFF.
bool kwxmmFileHandling::writeHeaderAt(const kwxChunkId& id, long long payloadSize)
{
    unsigned char header[24] = {};
    std::memcpy(header, id.bytes, static_cast<size_t>(idSize()));
    if (isWave64()) {
        if (payloadSize < 0)
            return false;
        const uint64le v = static_cast<std::uint64_t>(payloadSize) + 24u;
        std::memcpy(header + 16, &v, 8);
    } else {
        if (payloadSize < 0 || payloadSize > 0xFFFFFFFFLL)
            return false;
        const uint32le v = static_cast<std::uint32_t>(payloadSize);
        std::memcpy(header + 4, &v, 4);
    }
    return writeExact(header, headerSize());
}

// Begins a chunk; WriteChunkPayload may follow several times, then WriteChunkFinish. The size may
// be provisional, since the finish measures and rewrites it. The chunk fields change only after
// the header has been written.
bool kwxmmFileHandling::WriteChunkHeader(const kwxChunkId& id, long long size)
{
    if (!m_file) {
        m_invalid = true;
        return false;
    }
    AlignFilePosition();
    const long long headerPos = tell();
    if (headerPos < 0 || !writeHeaderAt(id, size)) {
        spoil();
        return false;
    }
    m_chunkId = id;
    m_chunkSize = size;
    m_chunkHeaderPos = headerPos;
    m_chunkPayloadPos = headerPos + headerSize();
    m_chunkEnd = m_chunkPayloadPos + size;
    m_inChunk = true;
    return true;
}

bool kwxmmFileHandling::WriteChunkHeader(int index, long long size)
{
    if (index < 0 || index >= KWX_CHUNK_COUNT)
        return false;
    return WriteChunkHeader(tableId(index), size);
}

bool kwxmmFileHandling::writeScrambled(const void* data, long long size, long long payloadOffset, int index)
{
    const bool scramble = m_encodingNumber != 0 && (index == KWX_CHUNK_DATA || index == KWX_CHUNK_EDAT);
    if (!scramble)
        return writeExact(data, size);
    const long long start = tell();
    const unsigned char* src = static_cast<const unsigned char*>(data);
    // The caller's data are const, so scrambling works on a copy, piece by piece. 10000 bytes go
    // out as 4096, 4096 and 1808, each with its own offset in the payload so that the pieces join
    // up.
    unsigned char piece[4096];
    for (long long done = 0; done < size;) {
        const long long n = size - done < static_cast<long long>(sizeof piece) ? size - done
                                                                                 : static_cast<long long>(sizeof piece);
        std::memcpy(piece, src + done, static_cast<size_t>(n));
        kwxEwavScrambler::apply(piece, static_cast<size_t>(n), static_cast<std::uint64_t>(payloadOffset + done),
                                m_encodingNumber);
        if (!writeExact(piece, n)) {
            // writeExact goes back only to the start of its own piece; this returns to the start
            // of the whole block.
            seekTo(start);
            return false;
        }
        done += n;
    }
    return true;
}

bool kwxmmFileHandling::WriteChunkPayload(const void* data, long long size, int index)
{
    // Null data are accepted for size 0, which allows an empty chunk.
    if (!m_file || size < 0 || size >= kMaxPayloadWrite || (data == nullptr && size > 0)) {
        spoil();
        return false;
    }
    // The offset comes from the file position, so a payload may be written in parts: after a first
    // part of 6000 bytes the second is scrambled from offset 6000 on.
    const long long offset = tell() - m_chunkPayloadPos;
    if (!writeScrambled(data, size, offset < 0 ? 0 : offset, index)) {
        spoil();
        return false;
    }
    return true;
}

bool kwxmmFileHandling::WriteChunkFinish()
{
    if (!m_file)
        return false;
    // Measured before the padding, which must not count as payload: 5 bytes are recorded as 5 even
    // when a zero byte follows. The header is then rewritten and the file returns to behind the
    // padding.
    const long long size = tell() - m_chunkPayloadPos;
    AlignFilePosition();
    const long long pos = tell();
    bool ok = size >= 0 && seekTo(m_chunkHeaderPos) && writeHeaderAt(m_chunkId, size);
    ok = seekTo(pos) && ok;
    if (!ok) {
        spoil();
        return false;
    }
    m_chunkSize = size;
    m_chunkEnd = m_chunkPayloadPos + size;
    KWX_LOG(ULX_LOG_VERBOSE, "Done with chunk \"%s\" (%lld bytes)", KWX_U8(GetChunkNameAsString()), size);
    return true;
}

bool kwxmmFileHandling::WriteCompleteChunk(const kwxChunkId& id, const void* data, long long size, int index)
{
    KWX_LOG(ULX_LOG_VERBOSE, "Writing complete chunk \"%s\" (%lld bytes)", KWX_U8(GetChunkNameAsString(&id)), size);
    return WriteChunkHeader(id, size) && WriteChunkPayload(data, size, index) && WriteChunkFinish();
}

bool kwxmmFileHandling::WriteCompleteChunk(int index, const void* data, long long size)
{
    if (index < 0 || index >= KWX_CHUNK_COUNT)
        return false;
    return WriteCompleteChunk(tableId(index), data, size, index);
}

// Overwrites a chunk's payload in place. The length comes from the header in the file, so data
// must hold at least that many bytes. The current chunk is forgotten at the end, so a chunk being
// written has to be finished before this is called.
bool kwxmmFileHandling::ReWriteCompleteChunk(const kwxChunkId& id, const void* data, int index)
{
    if (!m_file)
        return false;
    const long long pos = tell();
    bool ok = false;
    // The walk refuses an invalid file, so the flag is lifted for the search and joined with the
    // old value afterwards.
    const bool wasInvalid = m_invalid;
    m_invalid = false;
    // The first chunk follows the container header and the form type: 24 + 16 bytes for Wave64, 8
    // + 4 for RIFF.
    if (seekTo(isWave64() ? 40 : 12)) {
        clearCurrentChunk();
        m_fileLength = fileLength();
        // During writing the size in the container header is out of date and Create sets no end,
        // so the real file length bounds the search.
        m_masterEnd = m_fileLength;
        if (!FindChunk(id)) {
            KWX_LOG(ULX_LOG_BUG, "Chunk to be re-written was not found in file");
        } else if (!isMemoryBlockValid(data, m_chunkSize)) {
            KWX_LOG(ULX_LOG_BUG, "Chunk payload to be re-written is not 100%% readble");
        } else if (m_chunkEnd > m_fileLength) {
            KWX_LOG(ULX_LOG_ERROR, "Chunk to be re-written runs past the end of the file");
        } else if (seekTo(m_chunkPayloadPos)) {
            ok = writeScrambled(data, m_chunkSize, 0, index);
        }
    }
    m_invalid = m_invalid || wasInvalid;
    clearCurrentChunk();
    seekTo(pos);
    if (!ok)
        spoil();
    return ok;
}

bool kwxmmFileHandling::ReWriteCompleteChunk(int index, const void* data)
{
    if (index < 0 || index >= KWX_CHUNK_COUNT)
        return false;
    return ReWriteCompleteChunk(tableId(index), data, index);
}

// Starts the chunk walk again from the beginning. A writer is refused, because Open would first
// close it and thereby commit its file.
bool kwxmmFileHandling::reopenForReading()
{
    if (m_write)
        return false;
    const wxString path = m_path;
    return Open(path, false);
}

// Reads leading digits only, without sign or spaces: "12ab" gives 12 and "-5" gives 0. A number
// that is too large gives LONG_MAX.
long ourAtol(const char* text)
{
    if (text == nullptr)
        return 0;
    long v = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        const int d = *p - '0';
        // Tested before the multiplication, since overflow of a signed long is undefined.
        if (v > (LONG_MAX - d) / 10)
            return LONG_MAX;
        v = v * 10 + d;
    }
    return v;
}

// Checks the pointer and the size but does not touch the memory, so the caller answers for the
// block's real length. A size of 0 counts as not valid.
bool isMemoryBlockValid(const void* block, long long size)
{
    if (block == nullptr || size < 1) {
        KWX_LOG(ULX_LOG_ERROR, "Memory block was not valid");
        return false;
    }
    return true;
}
