// Writes the dry guitar test signal into a data folder:
//   siggen <data folder>
// giving <data folder>/samples/dry-guitar.wav (48 kHz, mono, 32-bit float).
#include "kvnPluckSynth.h"
#include "kwxWaveFile.h"

#include <cstdio>
#include <wx/filename.h>
#include <wx/string.h>

namespace {
constexpr int kRate = 48000;
constexpr double kSeconds = 10.0;
constexpr double kPeak = 0.5; // -6 dBFS leaves the amplifiers their usual input range
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: siggen <data folder>\n");
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]) + "/samples";
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "siggen: cannot create %s\n", static_cast<const char*>(folder.utf8_str()));
        return 1;
    }
    const std::vector<float> signal = kvnRenderPlucks(kvnTestPhrase(), kRate, kSeconds, kPeak);
    const wxString path = folder + "/dry-guitar.wav";
    const kwxWaveResult r = kwxWriteFloatWaveFile(path, signal.data(), static_cast<int>(signal.size()), 1, kRate);
    if (!r) {
        std::fprintf(stderr, "siggen: %s: %s\n", static_cast<const char*>(path.utf8_str()),
                     static_cast<const char*>(r.message.utf8_str()));
        return 1;
    }
    return 0;
}
