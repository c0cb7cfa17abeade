/*
 * Loads a text file into wxTextFile's line list, looks up and edits "key = value" lines in it, and
 * writes it back in its own encoding. Open leads through OnOpen and OnRead to OnReadContent, which
 * checks the size, detects the encoding, decodes everything and splits it into lines. Lookups and
 * most edits work on those lines in memory; writeIniEntry also calls Write, which reaches OnWrite.
 * encodingCode, m_refused and the identity of the file read are the state that links reading to
 * writing.
 */
#include "kwxTextFile.h"

#include "kwxAtomicWrite.h"
#include "kwxRegularFile.h"
#include "kwxTextCodec.h"
#include "ulxLog.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

// A text as UTF-8 for a printf-style argument; the buffer lives to the end of the full expression.
#define KWX_U8(s) static_cast<const char*>((s).utf8_str())

namespace {

wxString trimmed(const wxString& s)
{
    wxString t = s;
    t.Trim(true).Trim(false);
    return t;
}

wxString formatPair(const wxString& key, const wxString& value) { return wxString::Format("%s = %s", key, value); }

} // namespace

kwxTextFile::kwxTextFile() = default;

kwxTextFile::~kwxTextFile()
{
    if (m_ownFile.IsOpened())
        m_ownFile.Close();
}

bool kwxTextFile::OnExists() const { return wxFileName::FileExists(m_strBufferName); }

// The base class calls this for reading and for creating; saving goes through OnWrite, which does
// not use this descriptor.
bool kwxTextFile::OnOpen(const wxString& strBufferName, wxTextBufferOpenMode openMode)
{
    wxLogNull quiet;
    if (m_ownFile.IsOpened())
        m_ownFile.Close();
    if (openMode == ReadAccess) {
        // Results of an earlier read are dropped first, so a failed open cannot leave the old
        // bytes or identity behind.
        m_refused = false;
        m_bytesRead.clear();
        m_identityRead = Identity();
        if (m_preread != nullptr)
            return true; // the bytes are at hand: the disk is not touched
    }
    // Only regular files, opened without blocking: an options file that is a
    // FIFO would stop the engine's start for ever.
    const bool write = openMode == WriteAccess;
    // Reports success without touching the disk, which lets CreateOnFirstWrite run the base
    // class's Create just to name the buffer.
    if (write && m_openNothing)
        return true;
    const int fd = kwxOpenRegularFile(strBufferName, write, write);
    if (fd < 0)
        return false;
    // Empties the file through the descriptor already open. On failure the descriptor is closed by
    // hand, because m_ownFile does not own it yet.
    if (write && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    // From here m_ownFile owns the descriptor, and OnClose or the destructor closes it.
    m_ownFile.Attach(fd);
    return true;
}

// The flag is up only during Create, so a later open for writing acts on the disk again. The file
// appears with the first successful Write.
bool kwxTextFile::CreateOnFirstWrite(const wxString& path)
{
    m_openNothing = true;
    const bool named = Create(path);
    m_openNothing = false;
    return named;
}

bool kwxTextFile::OnClose()
{
    if (m_ownFile.IsOpened())
        return m_ownFile.Close();
    return true;
}

// The conversion passed in is ignored, since the encoding comes from the bytes themselves.
bool kwxTextFile::OnRead(const wxMBConv&)
{
    if (m_preread != nullptr) {
        // Copied, because the caller's bytes are only borrowed for the duration of OpenFromBytes.
        m_bytesRead = *m_preread;
        m_identityRead = m_prereadIdentity;
        return OnReadContent(m_bytesRead.data(), m_bytesRead.size());
    }
    return OnReadContent(m_ownFile);
}

// Reads the whole file before anything is decoded. Only a complete read leaves both m_bytesRead
// and a valid identity, the two things a caller needs to reuse the content.
bool kwxTextFile::OnReadContent(wxFile& file)
{
    if (!file.IsOpened())
        return false;
    wxLogNull quiet;
    m_bytesRead.clear();
    m_identityRead = Identity();
    struct stat st;
    // The status is taken before the first byte is read, so a write that arrives during the read
    // is not credited to the older content.
    if (::fstat(file.fd(), &st) == 0) {
        m_identityRead = Identity::of(st);
        if (st.st_size > kMaxFileBytes) {
            refuse(static_cast<long long>(st.st_size));
            return false;
        }
    }
    std::vector<unsigned char> bytes;
    unsigned char piece[1024];
    for (;;) {
        const ssize_t n = file.Read(piece, sizeof piece);
        // After a read error the lines received so far are still added, but the result is false
        // and the identity is cleared so the partial content cannot pass for the file.
        if (n < 0) {
            OnReadContent(bytes.data(), bytes.size());
            m_identityRead = Identity();
            return false;
        }
        bytes.insert(bytes.end(), piece, piece + n);
        // A file that grows while it is read is held to the same bound.
        if (static_cast<long long>(bytes.size()) > kMaxFileBytes) {
            m_identityRead = Identity();
            refuse(static_cast<long long>(bytes.size()));
            return false;
        }
        // A piece shorter than the buffer is taken as the end; a file of exactly 1024 bytes needs
        // a second read that returns 0.
        if (n < static_cast<ssize_t>(sizeof piece))
            break;
    }
    m_bytesRead = bytes;
    return OnReadContent(bytes.data(), bytes.size());
}

// Besides logging, this sets the flag that makes OnWrite fail, so a file that was never loaded is
// not replaced by an empty or partial line list. The next open for reading clears it.
void kwxTextFile::refuse(long long size)
{
    m_refused = true;
    KWX_LOG(ULX_LOG_ERROR, "%s is %lld bytes, more than the %lld a text file of this program may hold; it is "
                           "neither read nor written", KWX_U8(m_strBufferName), size, kMaxFileBytes);
}

kwxTextFile::Identity kwxTextFile::Identity::of(const struct stat& st)
{
    Identity id;
    id.valid = true;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<long long>(st.st_size);
    // Seconds and nanoseconds are joined into one number, so two changes within the same second
    // can still differ.
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return id;
}

// False for a missing path or anything but a regular file, and out then keeps its value.
bool kwxTextFile::Identity::of(const wxString& path, Identity& out)
{
    struct stat st;
    if (::stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out = of(st);
    return true;
}

// Runs the normal Open with m_preread set, so OnOpen skips the disk and OnRead takes these bytes.
// The pointer is cleared afterwards; a later Open reads the disk again and does not follow a
// pointer to bytes that may be gone.
bool kwxTextFile::OpenFromBytes(const wxString& path, const std::vector<unsigned char>& bytes, const Identity& identity)
{
    m_preread = &bytes;
    m_prereadIdentity = identity;
    const bool opened = Open(path);
    m_preread = nullptr;
    return opened;
}

// Both the disk path and the preread path end here, so encodingCode is set the same way for
// either.
bool kwxTextFile::OnReadContent(const unsigned char* data, std::size_t size)
{
    unsigned char first[4] = {};
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        first[i] = data[i];
    KWX_LOG(ULX_LOG_VERBOSE, "First 4 bytes in file: 0x%02x 0x%02x 0x%02x 0x%02x", first[0], first[1], first[2],
            first[3]);
    std::size_t start = 0;
    const char* why = "";
    encodingCode = kwxTextCodec::detect(data, size, start, &why);
    KWX_LOG(ULX_LOG_VERBOSE, "%s", why);
    // The whole content is decoded at once, so no character is ever split.
    addDecodedLines(kwxTextCodec::decode(data + start, size - start, encodingCode));
    return true;
}

// Splits at LF, CR LF and lone CR and records each line's own ending, which OnWrite needs to keep
// mixed files as they are. "a\r\nb\rc" gives a with the Dos type, b with Mac and c with None.
void kwxTextFile::addDecodedLines(const std::wstring& text)
{
    std::wstring line;
    // A CR is held until the next character shows whether it belongs to a CR LF or stands alone.
    bool heldCR = false;
    for (const wchar_t c : text) {
        if (c == L'\n') {
            AddLine(wxString(line), heldCR ? wxTextFileType_Dos : wxTextFileType_Unix);
            line.clear();
            heldCR = false;
        } else if (c == L'\r') {
            // A second CR ends the line of the first one: "\r\r\n" gives an empty Mac line and
            // then an empty Dos line.
            if (heldCR) {
                AddLine(wxString(line), wxTextFileType_Mac);
                line.clear();
            }
            heldCR = true;
        } else {
            if (heldCR) {
                AddLine(wxString(line), wxTextFileType_Mac);
                line.clear();
                heldCR = false;
            }
            line += c;
        }
    }
    // A final CR still ends a line. Text that ends with a line end adds no empty line after it,
    // and empty text adds none at all.
    if (heldCR)
        AddLine(wxString(line), wxTextFileType_Mac);
    else if (!line.empty())
        AddLine(wxString(line), wxTextFileType_None);
}

// Joins the lines into one text, encodes it, checks that it reads back, and only then replaces the
// file. Every failure returns before or at the replacement and leaves an errno value in
// m_lastWriteError; success sets it to 0.
bool kwxTextFile::OnWrite(wxTextFileType typeNew, const wxMBConv&)
{
    if (m_refused) {
        KWX_LOG(ULX_LOG_ERROR, "can't write buffer '%s' to disk.", KWX_U8(m_strBufferName));
        m_lastWriteError = EFBIG;
        return false;
    }
    wxFileName name(m_strBufferName);
    name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    const wxString path = name.GetFullPath();

    // A line read without a line end keeps none only while it stays last; with
    // lines after it, it takes the line end of the line before it (else the
    // native one), so nothing added later is ever glued onto it.
    std::wstring all;
    // Used when the very first line has no ending and others follow it.
    wxTextFileType lastEnd = wxTextFileType_Unix;
    for (size_t i = 0; i < GetLineCount(); ++i) {
        all += GetLine(i).ToStdWstring();
        // With None each line keeps its recorded ending; any other type is applied to all lines.
        wxTextFileType type = typeNew == wxTextFileType_None ? GetLineType(i) : typeNew;
        if (type == wxTextFileType_None && i + 1 < GetLineCount())
            type = lastEnd;
        if (type != wxTextFileType_None)
            lastEnd = type;
        all += GetEOL(type);
    }
    // The mark depends on the encoding alone, so UTF-16 content that was read without one is
    // written with one.
    std::string bytes = kwxTextCodec::byteOrderMark(encodingCode);
    if (!kwxTextCodec::encode(all, encodingCode, bytes)) {
        // An 8-bit file cannot hold this text; UTF-8 keeps every character.
        KWX_LOG(ULX_LOG_WARNING, "%s now holds characters beyond 8 bits and is written as UTF-8", KWX_U8(path));
        // The change stays in the object, so later writes use UTF-8 as well.
        encodingCode = kwxTextCodec::Utf8;
        bytes = kwxTextCodec::byteOrderMark(encodingCode);
        kwxTextCodec::encode(all, encodingCode, bytes);
    }
    // The bytes must read back as exactly these lines. Text such as a NUL byte
    // at the start of an 8-bit file, followed by a line end, can make the
    // first bytes look like another encoding (00 xx 00 0A reads as UTF-16),
    // and a byte kept from an odd-length UTF-16 file only reads back as
    // itself at the very end; UTF-8 is tried next, and when that cannot give
    // the lines back either the file is left as it is.
    if (!all.empty() && !readsBackAs(bytes, all)) {
        KWX_LOG(ULX_LOG_WARNING, "%s would not read back as written in its encoding and is written as UTF-8",
                KWX_U8(path));
        // Built in a separate string, so encodingCode changes only once this form has passed the
        // same test.
        std::string utf8 = kwxTextCodec::byteOrderMark(kwxTextCodec::Utf8);
        kwxTextCodec::encode(all, kwxTextCodec::Utf8, utf8);
        if (!readsBackAs(utf8, all)) {
            KWX_LOG(ULX_LOG_ERROR, "%s cannot be written without changing what it says; it is left as it is",
                    KWX_U8(path));
            m_lastWriteError = EILSEQ;
            return false;
        }
        encodingCode = kwxTextCodec::Utf8;
        bytes = std::move(utf8);
    }
    // The empty-name test below fails without any system call, so errno must already hold a
    // meaningful value for m_lastWriteError.
    errno = ENOENT; // no name: nowhere to write
    if (m_strBufferName.empty() || !kwxAtomicWrite(path, bytes.data(), bytes.size())) {
        m_lastWriteError = errno;
        KWX_LOG(ULX_LOG_ERROR, "can't write buffer '%s' to disk.", KWX_U8(m_strBufferName));
        wxLogError("can't write buffer '%s' to disk.", m_strBufferName);
        return false;
    }
    m_lastWriteError = 0;
    return true;
}

// Repeats what a later Open would do, detection included, since a wrong guess from the first bytes
// would change the text even if every byte was encoded correctly.
bool kwxTextFile::readsBackAs(const std::string& bytes, const std::wstring& text)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t start = 0;
    const std::uint32_t encoding = kwxTextCodec::detect(data, bytes.size(), start, nullptr);
    return kwxTextCodec::decode(data + start, bytes.size() - start, encoding) == text;
}

// Splits at the first "=" so a value may contain more of them: "a = b=c" gives "a" and "b=c". A
// line with an empty key or value is not a pair, and key and value are then left unchanged.
bool kwxTextFile::splitPair(const wxString& line, wxString& key, wxString& value)
{
    const int eq = line.Find('=');
    if (eq == wxNOT_FOUND || eq == 0)
        return false;
    wxString k = trimmed(line.Left(static_cast<size_t>(eq)));
    wxString v = trimmed(line.Mid(static_cast<size_t>(eq) + 1));
    if (k.empty() || v.empty())
        return false;
    key = k;
    value = v;
    return true;
}

bool kwxTextFile::isSectionHeader(const wxString& line)
{
    const wxString t = trimmed(line);
    return t.length() >= 2 && t[0] == '[' && t.Last() == ']';
}

bool kwxTextFile::extractValuePair(size_t index, wxString& key, wxString& value) const
{
    if (index >= GetLineCount())
        return false;
    return splitPair(GetLine(index), key, value);
}

// Searches from first up to but not including end and returns the first hit, or -1. Keys are
// compared with their case.
int kwxTextFile::findPairInRange(const wxString& key, size_t first, size_t end) const
{
    wxString k, v;
    for (size_t i = first; i < end && i < GetLineCount(); ++i)
        if (extractValuePair(i, k, v) && k == key)
            return static_cast<int>(i);
    return -1;
}

int kwxTextFile::getLineIndexOfFirstMatchingValue(const wxString& key) const
{
    return findPairInRange(key, 0, GetLineCount());
}

// A line such as "key =" is not a pair, so it yields the default just as a missing key does.
wxString kwxTextFile::getFirstMatchingValue(const wxString& key, const wxString& defaultValue) const
{
    const int i = getLineIndexOfFirstMatchingValue(key);
    if (i < 0)
        return defaultValue;
    wxString k, v;
    extractValuePair(static_cast<size_t>(i), k, v);
    return v;
}

// Takes an optional sign and leading digits and ignores the rest, so "12ms" gives 12. On failure
// number keeps its value.
bool kwxTextFile::getFirstMatchingValue(const wxString& key, int& number) const
{
    const wxString v = getFirstMatchingValue(key, wxString());
    size_t i = 0;
    bool negative = false;
    if (i < v.length() && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        ++i;
    }
    long long n = 0;
    size_t digits = 0;
    for (; i < v.length() && v[i] >= '0' && v[i] <= '9'; ++i, ++digits) {
        n = n * 10 + (v[i] - '0');
        // Stopping here keeps n far from overflow however many digits follow. One more than
        // INT_MAX is let through because "-2147483648" is a valid int.
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (digits == 0)
        return false;
    if (negative)
        n = -n;
    // Turns down the positive 2147483648 that the loop let through.
    if (n < INT_MIN || n > INT_MAX)
        return false;
    number = static_cast<int>(n);
    return true;
}

// Replaces the first match in place, in memory only; the caller has to call Write. The new line
// gets a Unix line end whatever the old one had.
bool kwxTextFile::updateLine(const wxString& key, const wxString& value)
{
    const int i = getLineIndexOfFirstMatchingValue(key);
    if (i < 0)
        return false;
    RemoveLine(static_cast<size_t>(i));
    InsertLine(formatPair(key, value), static_cast<size_t>(i), wxTextFileType_Unix);
    return true;
}

bool kwxTextFile::removeLine(const wxString& key)
{
    const int i = getLineIndexOfFirstMatchingValue(key);
    if (i < 0)
        return false;
    RemoveLine(static_cast<size_t>(i));
    return true;
}

// Adds at the very end without looking for an existing key, so after section headers the entry
// belongs to the last section. A "=" in the key is refused because splitPair would cut the key
// there.
bool kwxTextFile::appendIniEntry(const wxString& key, const wxString& value)
{
    if (key.Find('=') != wxNOT_FOUND) {
        KWX_LOG(ULX_LOG_BUG, "First string may not include a '=' character.");
        return false;
    }
    AddLine(formatPair(key, value), wxTextFileType_Unix);
    return true;
}

// Each line ends in "\n" here, whatever ending is recorded for it.
wxString kwxTextFile::getContent() const
{
    wxString s;
    for (size_t i = 0; i < GetLineCount(); ++i) {
        s += GetLine(i);
        s += "\n";
    }
    return s;
}

// The whole line must equal the bracketed name, ignoring case; the first such line wins.
int kwxTextFile::findSectionHeader(const wxString& section) const
{
    const wxString header = "[" + section + "]";
    for (size_t i = 0; i < GetLineCount(); ++i) {
        if (GetLine(i).CmpNoCase(header) == 0) {
            KWX_LOG(ULX_LOG_VERBOSE, "Found section %s", KWX_U8(section));
            return static_cast<int>(i);
        }
    }
    return -1;
}

size_t kwxTextFile::sectionEnd(size_t headerIndex) const
{
    size_t i = headerIndex + 1;
    while (i < GetLineCount() && !isSectionHeader(GetLine(i)))
        ++i;
    return i;
}

// Sets or removes one entry and saves at once. A replaced entry does not keep its place: the old
// line goes and the new one is put at the top of its section, or of the file when section is
// empty. Removing an entry that does not exist still returns true if the write succeeds.
bool kwxTextFile::writeIniEntry(wxString section, wxString key, const wxString& value, bool remove)
{
    bool changed = false;
    if (section.empty()) {
        // With no section the whole file is searched, so the first match may lie inside a section.
        const int old = getLineIndexOfFirstMatchingValue(key);
        if (old >= 0) {
            RemoveLine(static_cast<size_t>(old));
            changed = remove;
        }
        if (!remove) {
            // Index 0 puts the entry ahead of every section header.
            InsertLine(formatPair(key, value), 0, wxTextFileType_Unix);
            changed = true;
        }
    } else {
        const int header = findSectionHeader(section);
        if (header >= 0) {
            const int old = findPairInRange(key, static_cast<size_t>(header) + 1, sectionEnd(static_cast<size_t>(header)));
            if (old >= 0) {
                // The old entry lies below the header, so removing it does not shift the header
                // index used for the insertion.
                RemoveLine(static_cast<size_t>(old));
                changed = remove;
            }
            if (!remove) {
                InsertLine(formatPair(key, value), static_cast<size_t>(header) + 1, wxTextFileType_Unix);
                changed = true;
            }
        } else if (!remove) {
            // A missing section is added at the end of the file together with its entry; a removal
            // does not create it.
            const wxString headerLine = "[" + section + "]";
            KWX_LOG(ULX_LOG_VERBOSE, "Inserting Section %s", KWX_U8(headerLine));
            AddLine(headerLine, wxTextFileType_Unix);
            AddLine(formatPair(key, value), wxTextFileType_Unix);
            changed = true;
        }
    }
    // The file is written even when no line changed, and None keeps each line's own ending.
    const bool written = Write(wxTextFileType_None);
    return written && (changed || remove);
}

// Walks the lines once and keeps track of whether it is in the wanted section. With an empty
// section name every line counts. A section that appears twice is searched in both places, and
// value is empty when nothing is found.
bool kwxTextFile::readIniEntry(wxString section, wxString key, wxString& value, bool stripQuotes) const
{
    value.clear();
    const wxString header = "[" + section + "]";
    bool inside = false;
    for (size_t i = 0; i < GetLineCount(); ++i) {
        const wxString& line = GetLine(i);
        wxString k, v;
        if ((inside || section.empty()) && splitPair(line, k, v) && k == key) {
            value = v;
            if (stripQuotes) {
                value.Trim(true).Trim(false);
                // One quote is taken from each end independently, so a single one on either side
                // goes too. The emptiness is tested again because a value of just one quote is
                // already empty after the first step.
                if (!value.empty() && value.Last() == '"')
                    value.RemoveLast();
                if (!value.empty() && value[0] == '"')
                    value.Remove(0, 1);
            }
            return true;
        }
        if (!section.empty() && isSectionHeader(line)) {
            // Any header switches the state, so reaching another section ends the search in the
            // current one.
            inside = line.CmpNoCase(header) == 0;
            KWX_LOG(ULX_LOG_VERBOSE, inside ? "Found our section %s" : "Found other section %s", KWX_U8(section));
        }
    }
    return false;
}
