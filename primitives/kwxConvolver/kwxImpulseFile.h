#pragma once
// The one place where the convolver touches impulse files: read interleaved
// float samples through the chunk-file reader, and tell the user about a
// failed load.
#include <memory>

#include <wx/string.h>

struct kwxImpulseFileData
{
    std::unique_ptr<float[]> samples; // frames x channels, interleaved
    int frames = 0;
    int channels = 0;
    int sampleRate = 0; // Hz
};

enum class kwxImpulseFileResult
{
    loaded,
    notOpened,  // missing, unreadable, or not a RIFF file
    badFormat,  // no format information, or not 1 or 2 channels
    badRate,    // sample rate outside 8,000 .. 1,000,000 Hz
    noSamples,  // no data, unsupported sample format, or a short read
};

// Reads at most maxFrames frames of a RIFF WAVE file, plain or encoded. The
// reader reports its own problems to the user unless quiet (then only logs).
kwxImpulseFileResult kwxReadImpulseFile(const wxString& path, int maxFrames, kwxImpulseFileData& out,
                                        bool quiet = false);

// "Could not load file %s" with an OK button: logged at once; shown later
// when the caller holds the engine lock or runs headless (kwxMessage).
void kwxReportImpulseLoadFailure(const wxString& path);
