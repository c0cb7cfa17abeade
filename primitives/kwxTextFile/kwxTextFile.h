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

class kwxTextFile : public wxTextFile
{
public:
    kwxTextFile();
    ~kwxTextFile() override;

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
    void addDecodedLines(const std::wstring& text);
    int findSectionHeader(const wxString& section) const;
    int findPairInRange(const wxString& key, size_t first, size_t end) const;
    size_t sectionEnd(size_t headerIndex) const;

    wxFile m_ownFile;
};
