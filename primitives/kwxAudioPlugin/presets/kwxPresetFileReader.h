#pragma once
// A read-only file for the bank readers: plain POSIX calls, so that reading
// from several threads at once touches no shared logging state, and the
// length is known before any record is believed.
#include <wx/string.h>

class kwxPresetFileReader
{
public:
    kwxPresetFileReader() = default;
    explicit kwxPresetFileReader(const wxString& path) { open(path); }
    ~kwxPresetFileReader();
    kwxPresetFileReader(const kwxPresetFileReader&) = delete;
    kwxPresetFileReader& operator=(const kwxPresetFileReader&) = delete;

    // A bank of 128 programs takes a few megabytes and a program file far
    // less; a larger file does not open, so no reader spends its time or
    // memory on it (the callers report it as they report a damaged bank).
    static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

    // Whether a regular file exists at path.
    static bool exists(const wxString& path);

    // False for a file that is missing, not regular or larger than the bound.
    bool open(const wxString& path);
    bool isOpened() const { return m_fd >= 0; }
    long long length() const { return m_length; }
    long long position() const { return m_position; }
    long long remaining() const { return m_length > m_position ? m_length - m_position : 0; }

    // Up to n bytes; fewer at the end of the file or on an error.
    long long read(void* out, long long n);
    bool readExact(void* out, long long n) { return read(out, n) == n; }
    // Moves to an absolute position inside the file.
    bool seek(long long position);

private:
    int m_fd = -1;
    long long m_length = 0;
    long long m_position = 0;
};
