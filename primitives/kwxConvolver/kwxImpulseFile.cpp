#include "kwxImpulseFile.h"

#include "kwxChunkId.h"
#include "kwxMessage.h"
#include "kwxmmFileHandling.h"
#include "ulxLog.h"

namespace {
constexpr int kRiffWave = 1;
constexpr int kMaxFileRate = 1000000;
// Below this an impulse describes no real room or cabinet, and converting it
// to the processing rate would make it enormous.
constexpr int kMinFileRate = 8000;
constexpr int kStyleOk = 4;
} // namespace

kwxImpulseFileResult kwxReadImpulseFile(const wxString& path, int maxFrames, kwxImpulseFileData& out, bool quiet)
{
    out = kwxImpulseFileData();
    kwxmmFileHandling file(path, kRiffWave, false, quiet);
    if (!file.IsOpened())
        return kwxImpulseFileResult::notOpened;
    const int channels = file.getWaveChannels();
    if (channels < 1 || channels > 2)
        return kwxImpulseFileResult::badFormat;
    // The reader reports such a rate but still answers it; preparation needs a sane one.
    const int rate = file.getWaveSampleRate();
    if (rate < kMinFileRate || rate > kMaxFileRate) {
        KWX_LOG(ULX_LOG_ERROR, "Impulse file %s at %d Hz refused: it must be 8000 to 1000000 Hz",
                static_cast<const char*>(path.utf8_str()), rate);
        return kwxImpulseFileResult::badRate;
    }
    int frames = 0;
    float* data = file.getWaveData(maxFrames, frames, KWX_CHUNK_DATA);
    if (data == nullptr || frames <= 0) {
        delete[] data;
        return kwxImpulseFileResult::noSamples;
    }
    out.samples.reset(data);
    out.frames = frames;
    out.channels = channels;
    out.sampleRate = rate;
    return kwxImpulseFileResult::loaded;
}

void kwxReportImpulseLoadFailure(const wxString& path)
{
    kwxMessage(kStyleOk, "Could not load file %s", static_cast<const char*>(path.utf8_str()));
}
