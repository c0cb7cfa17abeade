// Writes the factory impulse library into a data folder:
//   irgen <data folder>
// Every file is synthesised (kvnIrSynth) and written as an encoded ".ewav"
// 32-bit float WAVE file; a stamp file marks a complete run.
#include "kvnIrSynth.h"
#include "kwxWaveFile.h"

#include <cstdio>
#include <fstream>
#include <wx/filename.h>
#include <wx/string.h>

namespace {

constexpr int kRate = 44100;
// Encoding number of the factory files (the "kwxe" chunk); any non-zero value scrambles.
constexpr int kLibraryEncoding = 1;
constexpr double kReverbSeconds = 2.0;

bool write(const wxString& path, const std::vector<float>& interleaved, int channels)
{
    if (!wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "irgen: cannot create the folder of %s\n", static_cast<const char*>(path.utf8_str()));
        return false;
    }
    const int frames = static_cast<int>(interleaved.size()) / channels;
    const kwxWaveResult r = kwxWriteFloatWaveFile(path, interleaved.data(), frames, channels, kRate, kLibraryEncoding);
    if (!r) {
        std::fprintf(stderr, "irgen: %s: %s\n", static_cast<const char*>(path.utf8_str()),
                     static_cast<const char*>(r.message.utf8_str()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: irgen <data folder>\n");
        return 2;
    }
    const wxString root = wxString::FromUTF8(argv[1]);
    unsigned seed = 1;
    for (const KvnLibraryEntry& e : kvnLibraryEntries()) {
        const std::vector<float> ir = kvnSynthCabinet(e.cab, e.mic, kRate, seed++);
        if (!write(root + "/" + wxString::FromUTF8(e.path.c_str()), ir, 1))
            return 1;
    }
    if (!write(root + "/reverbs/Amps/Glowcrest.ewav", kvnSynthSpringReverb(kRate, kReverbSeconds, 77), 2))
        return 1;
    std::ofstream stamp(std::string(argv[1]) + "/impulses/irgen.stamp");
    stamp << "impulse library complete\n";
    return stamp ? 0 : 1;
}
