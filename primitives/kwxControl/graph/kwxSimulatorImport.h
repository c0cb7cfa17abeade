#pragma once
// Import of a circuit simulator's AC-analysis text export: one curve of
// (frequency in Hz, magnitude in dB) points per simulation run.
//
// A data line starts with a number other than 0 (the frequency); its
// magnitude is the number right after the first "(" and before the next "d"
// (of "dB"). Any other line ends the current curve; a line starting with
// "Step Information: " and holding "(Run: " later names the curves after it by
// the text between the two. The file is read as bytes, so a degree sign in
// Latin-1 or in UTF-8 makes no line unreadable; numbers are read in the C
// locale. A run keeps all its points.
#include "kwxSafeStorage.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

struct IMPORTED_OVERLAY
{
    IMPORTED_OVERLAY() = default;
    IMPORTED_OVERLAY(const IMPORTED_OVERLAY&) = delete;
    IMPORTED_OVERLAY& operator=(const IMPORTED_OVERLAY&) = delete;

    // Stores one point, growing both buffers as needed (2000 places first).
    void append(double frequency, double value);

    kwxSafeStorage<double> frequencies; // Hz, in file order
    kwxSafeStorage<double> values;      // dB
    wxString name;
    std::int32_t count = 0;
};

// Appends the file's curves to curves and answers how many were added; a file
// that cannot be opened, or is over 256 MiB, adds nothing.
int kwxImportSimulatorText(const wxString& path, std::vector<std::unique_ptr<IMPORTED_OVERLAY>>& curves);

// strtod in the C locale: leading blanks skipped, 0 when no number starts there.
double kwxReadLeadingNumber(const char* text);
