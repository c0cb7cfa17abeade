#pragma once
// Line-oriented key-value text files ("options.ini", the benchmark file, the
// skin's module descriptions): the toolkit's text file, extended to
//  - detect the encoding from the first bytes and write the file back in the
//    same encoding with the same byte-order mark (kwxTextCodec);
//  - split lines itself, keeping each line's own terminator (CR LF, LF, CR or
//    none for an unterminated last line);
//  - understand "key = value" pairs and "[section]" headers;
//  - replace the file only through a complete temporary file (kwxAtomicWrite).
//
// Grammar: a line is a pair when it has "=" after its first character and both
// the key (before the first "=") and the value (after it), trimmed, are not
// empty. Keys compare exactly. There is no comment syntax. A section header is
// a line that, trimmed, starts with "[" and ends with "]"; a section runs to the
// next header; the empty section name stands for the whole file.
//
// No lock: one object is used by one thread at a time.
#include <wx/file.h>
#include <wx/string.h>
#include <wx/textfile.h>

#include <cstdint>
#include <string>
#include <vector>

struct stat;

class kwxTextFile : public wxTextFile
{
public:
    kwxTextFile();
    ~kwxTextFile() override;

    // These files hold tens of lines. One far larger is not ours: it is
    // neither read (that alone could stall or exhaust the reader) nor written
    // over, with one logged error.
    static constexpr long long kMaxFileBytes = 256 * 1024;

    // Enough of a file's status to tell whether it may have changed since.
    struct Identity
    {
        bool valid = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, mtimeNs = 0, ctimeNs = 0;

        static Identity of(const struct stat& st);
        // False for a path that names no regular file.
        static bool of(const wxString& path, Identity& out);
        bool operator==(const Identity& o) const
        {
            return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
                   mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
        }
    };

    // Opens path with the bytes an earlier read of it gave (and that file's
    // identity), without touching the disk.
    bool OpenFromBytes(const wxString& path, const std::vector<unsigned char>& bytes, const Identity& identity);
    // The bytes of the last successful read and the identity of the file they
    // came from (not valid when unknown).
    const std::vector<unsigned char>& bytesRead() const { return m_bytesRead; }
    const Identity& identityRead() const { return m_identityRead; }
    // The last open met a file larger than kMaxFileBytes (its identity is
    // then that file's).
    bool wasRefused() const { return m_refused; }

    // The encoding found when the file was read (kwxTextCodec::Encoding); an
    // owner may set it before opening a file that does not exist yet, which
    // is then written in it.
    std::uint32_t encodingCode = 0;

    // Detects the encoding and appends the lines of a byte block or of the
    // rest of an open file. False on a read error.
    bool OnReadContent(const unsigned char* data, std::size_t size);
    bool OnReadContent(wxFile& file);

    wxString getFirstMatchingValue(const wxString& key, const wxString& defaultValue) const;
    // True when the value begins with a decimal integer (optional sign) that
    // fits an int; number is left unchanged otherwise.
    bool getFirstMatchingValue(const wxString& key, int& number) const;
    bool extractValuePair(size_t index, wxString& key, wxString& value) const;
    int getLineIndexOfFirstMatchingValue(const wxString& key) const;

    // Edits in memory only.
    bool updateLine(const wxString& key, const wxString& value);
    bool removeLine(const wxString& key);
    bool appendIniEntry(const wxString& key, const wxString& value);

    // All lines, each followed by LF.
    wxString getContent() const;

    // Names a file that does not exist yet, like Create, but touches nothing
    // on disk: the first write makes the whole file at once, so a write that
    // fails leaves no empty file behind. False when the file exists.
    bool CreateOnFirstWrite(const wxString& path);

    // The cause (an errno value) of the last write that failed; 0 after a
    // write that succeeded, and before any write.
    int lastWriteError() const { return m_lastWriteError; }

    // Places (or with remove, deletes) one entry of a section and writes the
    // whole file at once. True when a line was placed or deleted (always when
    // removing) and the file was written.
    bool writeIniEntry(wxString section, wxString key, const wxString& value, bool remove);

    // Reads one entry of a section, memory only.
    bool readIniEntry(wxString section, wxString key, wxString& value, bool stripQuotes) const;

    static bool isSectionHeader(const wxString& line);
    static bool splitPair(const wxString& line, wxString& key, wxString& value);

protected:
    bool OnExists() const override;
    bool OnOpen(const wxString& strBufferName, wxTextBufferOpenMode openMode) override;
    bool OnClose() override;
    bool OnRead(const wxMBConv& conv) override;
    bool OnWrite(wxTextFileType typeNew, const wxMBConv& conv) override;

private:
    static bool readsBackAs(const std::string& bytes, const std::wstring& text);
    void refuse(long long size);
    void addDecodedLines(const std::wstring& text);
    int findSectionHeader(const wxString& section) const;
    int findPairInRange(const wxString& key, size_t first, size_t end) const;
    size_t sectionEnd(size_t headerIndex) const;

    wxFile m_ownFile;
    bool m_refused = false; // the file was too large to read: it is not written either
    bool m_openNothing = false; // a write open that only names the file
    int m_lastWriteError = 0;
    std::vector<unsigned char> m_bytesRead;
    Identity m_identityRead;
    const std::vector<unsigned char>* m_preread = nullptr;
    Identity m_prereadIdentity;
};
