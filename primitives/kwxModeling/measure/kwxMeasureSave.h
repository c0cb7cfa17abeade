#pragma once
// Saving an impulse response as a two-channel WAVE file of 32-bit floats: the
// path rule, the writing (through a temporary file that takes the target's
// place only when complete) and the whole flow after the file selector.
#include <wx/string.h>

#include <functional>

class II_miscCoreAccess;

// The chosen path with its extension replaced by "wav" (added when missing).
wxString kwxIrSavePath(const wxString& chosen);

enum class kwxIrSaveResult {
    saved,        // the file is in place
    empty,        // nothing to write: the module gave no response
    cannotCreate, // the file could not be created
    writeFailed,  // writing failed; nothing was left behind
};

// Writes frames interleaved stereo frames at rate; an empty response writes
// nothing at all.
kwxIrSaveResult kwxWriteImpulseResponse(const wxString& path, const float* interleaved, int frames, int rate);

// The text shown for a result; empty for saved.
wxString kwxIrSaveMessage(kwxIrSaveResult result);

struct kwxIrSaveOutcome
{
    bool close = false; // the dialog ends with return code 1
    wxString message;   // shown to the user when not empty
    wxString path;      // the file written or meant
};

// Everything after the selector answered chosen (not empty): the path gets
// "wav"; when that names another file that exists, confirm(path) decides
// ("Overwrite file?"); then a fresh capture of the module is written.
kwxIrSaveOutcome kwxSaveImpulseResponse(II_miscCoreAccess* core, const wxString& chosen,
                                        const std::function<bool(const wxString& path)>& confirm);
