#include "kwxMeasureSave.h"

#include "kwxMeasure.h"
#include "kwxmmFileHandling.h"

#include <wx/filefn.h>
#include <wx/filename.h>

wxString kwxIrSavePath(const wxString& chosen)
{
    wxFileName name(chosen);
    name.SetExt("wav");
    return name.GetFullPath();
}

kwxIrSaveResult kwxWriteImpulseResponse(const wxString& path, const float* interleaved, int frames, int rate)
{
    if (interleaved == nullptr || frames <= 0)
        return kwxIrSaveResult::empty;
    // The file object writes a temporary file beside the target and renames it
    // over the target only once every byte is written.
    kwxmmFileHandling file(path, kwxmmFileHandling::kKindRiff, true, true);
    if (!file.IsOpened())
        return kwxIrSaveResult::cannotCreate;
    if (!file.saveWaveData(interleaved, frames, 2, rate))
        return kwxIrSaveResult::writeFailed;
    return file.Close() ? kwxIrSaveResult::saved : kwxIrSaveResult::writeFailed;
}

wxString kwxIrSaveMessage(kwxIrSaveResult result)
{
    switch (result) {
    case kwxIrSaveResult::saved:
        return wxString();
    case kwxIrSaveResult::empty:
        return "The module gave no response; nothing was saved.";
    case kwxIrSaveResult::cannotCreate:
        return "Please provide a filename.";
    case kwxIrSaveResult::writeFailed:
        break;
    }
    return "Could not save file.";
}

kwxIrSaveOutcome kwxSaveImpulseResponse(II_miscCoreAccess* core, const wxString& chosen,
                                        const std::function<bool(const wxString& path)>& confirm)
{
    kwxIrSaveOutcome out;
    // A folder with no name in it (an empty name typed in the selector) would
    // otherwise become a hidden ".wav" file there.
    if (wxFileName(chosen).GetFullName().empty()) {
        out.message = kwxIrSaveMessage(kwxIrSaveResult::cannotCreate);
        return out;
    }
    out.path = kwxIrSavePath(chosen);
    // The selector asked about the path as typed; a new extension may name
    // another file, which is not replaced without asking again.
    if (out.path != chosen && wxFileExists(out.path) && !(confirm && confirm(out.path)))
        return out;
    const kwxImpulseResponse ir = kwxCaptureImpulseResponse(core);
    if (!ir.ok) {
        out.message = ir.message;
        return out;
    }
    const kwxIrSaveResult result = kwxWriteImpulseResponse(out.path, ir.samples.data(), ir.frames, ir.rate);
    out.message = kwxIrSaveMessage(result);
    out.close = result == kwxIrSaveResult::saved;
    return out;
}
