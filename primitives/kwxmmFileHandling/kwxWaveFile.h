#pragma once
// The simple way in and out of sample files, for impulse-response loaders and
// render tools: read a whole RIFF WAVE or Wave64 file (plain or ".ewav"
// encoded; 8/16/20/22/24/32-bit PCM or 32/64-bit float; 1 or 2 channels; any
// rate) into per-channel arrays, or write 32-bit float WAVE safely.
//
//     kwxWaveContent<float> ir;
//     const kwxWaveResult r = kwxReadWaveFile(path, ir, 1000000);
//     if (!r) { log r.message; ... }   // ir.channels[c][i], ir.sampleRate
//
// Nothing is shown to the user: the result carries the error and its text.
// Non-finite samples read from a file become 0 (counted in replacedSamples).
#include <wx/string.h>

#include <climits>
#include <vector>

enum class kwxWaveError
{
    none,
    cannotOpen,        // missing, unreadable or a directory
    notAWaveFile,      // neither RIFF nor Wave64
    noFormat,          // no usable "fmt " chunk
    noData,            // no "data" chunk, or no frames
    unsupportedFormat, // format tag or width not handled
    badChannels,       // not 1 or 2 channels
    badSampleRate,     // outside 1 .. 1,000,000 Hz
    damaged,           // sizes or the encoding chunk do not fit the file
    writeFailed,
    badArguments
};

struct kwxWaveResult
{
    kwxWaveError error = kwxWaveError::none;
    wxString message; // empty on success

    explicit operator bool() const { return error == kwxWaveError::none; }
};

template <typename T>
struct kwxWaveContent
{
    std::vector<std::vector<T>> channels; // one array per channel, equal lengths
    int sampleRate = 0;
    long long framesInFile = 0; // before any maxFrames limit
    int bitsPerSample = 0;
    int formatTag = 0;  // 1 PCM, 3 float
    bool encoded = false; // the file carried a non-zero "kwxe" encoding
    long long replacedSamples = 0;

    int channelCount() const { return static_cast<int>(channels.size()); }
    long long frames() const { return channels.empty() ? 0 : static_cast<long long>(channels[0].size()); }
};

// Reads at most maxFrames frames. Defined for float and double.
template <typename T>
kwxWaveResult kwxReadWaveFile(const wxString& path, kwxWaveContent<T>& out, int maxFrames = INT_MAX);

// Writes interleaved 32-bit floats as a RIFF (wave64 false) or Wave64 file with
// a 32-bit float "fmt " chunk; a non-zero encodingNumber writes an encoded
// ".ewav" file. The previous file survives any failure.
kwxWaveResult kwxWriteFloatWaveFile(const wxString& path, const float* interleaved, int frames, int channels,
                                    int sampleRate, int encodingNumber = 0, bool wave64 = false);

// Per-channel form of the writer.
kwxWaveResult kwxWriteFloatWaveFile(const wxString& path, const std::vector<std::vector<float>>& channels,
                                    int sampleRate, int encodingNumber = 0, bool wave64 = false);
