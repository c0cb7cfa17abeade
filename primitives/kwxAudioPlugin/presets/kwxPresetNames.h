#pragma once
// Names as bank and program files store them: 512-byte fields of UTF-32
// big-endian code units, zero-filled, so that at most 127 characters fit and
// the last unit is always zero. Reading never looks past the field, even when
// a damaged field holds no terminator.
#include <wx/string.h>

constexpr int kwxNameFieldBytes = 512;
constexpr int kwxNameFieldCharacters = kwxNameFieldBytes / 4 - 1; // 127

// Fills size bytes with zero, then the first (size / 4 - 1) characters of text.
void string2storage(const wxString& text, unsigned char* field, int size = kwxNameFieldBytes);

// The characters up to the first zero unit (or the end of the field); code
// units that are no Unicode scalar value read as U+FFFD. Null gives "".
wxString storage2string(const unsigned char* field, int size = kwxNameFieldBytes);

// A program name made safe as one path component of an export file name:
// "/", "\" and control characters become "_", as do leading dots (no hidden
// files, no "." or ".." components).
wxString kwxSanitizeExportName(const wxString& name);
