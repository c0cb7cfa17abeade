// The factory impulse library made by tools/irgen: every file loads where it
// is named and sounds like a guitar cabinet (or a spring reverb).
#include "FFTReal.h"
#include "II_fftconv.h"
#include "cabinetTestKit.h"
#include "convolver.h"
#include "kvnIrSynth.h"
#include "kwxBuildPath.h"
#include "kwxFakeModuleEngine.h"
#include "kwxImpulseFile.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <wx/dir.h>

namespace {

// Window and transform length in samples. At 44100 Hz one bin is 5.38 Hz wide, so bin 14 (75 Hz)
// is the last one below 80 Hz.
constexpr int kFft = 8192;

// below80, body, above6k and total are sums of bin power, to be used as shares of the total; mids
// and highs are means per bin, so that ranges of different width can be compared.
struct Bands
{
    double below80 = 0, body = 0, above6k = 0, total = 0;
    double mids = 0, highs = 0; // mean power 300 Hz - 3 kHz and 8 - 16 kHz
};

// Power spectrum of h, cut or padded with zeros to kFft samples, without bin 0 and the Nyquist
// bin. At 44100 Hz the two means are taken over 502 and 1486 bins; the rate must be high enough to
// put bins into both ranges, as the counts are divisors.
Bands measure(const std::vector<double>& h, double rate)
{
    std::vector<double> x(kFft, 0.0), f(kFft);
    for (std::size_t i = 0; i < h.size() && i < kFft; ++i)
        x[i] = h[i];
    FFTReal<double> fft(kFft);
    fft.do_fft(f.data(), x.data());
    Bands b;
    int nm = 0, nh = 0;
    for (int k = 1; k < kFft / 2; ++k) {
        // FFTReal packs the real part of bin k at f[k] and the imaginary part at f[kFft / 2 + k];
        // the sign of the latter does not matter once squared.
        const double p = f[k] * f[k] + f[kFft / 2 + k] * f[kFft / 2 + k];
        const double hz = k * rate / kFft;
        b.total += p;
        if (hz < 80)
            b.below80 += p;
        else if (hz <= 6000)
            b.body += p;
        else
            b.above6k += p;
        if (hz >= 300 && hz <= 3000) {
            b.mids += p;
            ++nm;
        }
        if (hz >= 8000 && hz <= 16000) {
            b.highs += p;
            ++nh;
        }
    }
    b.mids /= nm;
    b.highs /= nh;
    return b;
}

std::vector<wxString> libraryFiles()
{
    wxArrayString files;
    wxDir::GetAllFiles(wxString(KVN_DATA_DIR) + "/impulses", &files, "*.ewav");
    std::vector<wxString> out(files.begin(), files.end());
    // The directory walk has no fixed order; sorting makes runs and their failure messages
    // comparable.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ImpulseLibrary, HoldsTheNamedFilesAndMore)
{
    const wxString root = wxString(KVN_DATA_DIR);
    for (const char* named : {"/impulses/Default 4x12.ewav", "/impulses/Tarvex Collection/Zephron 4x12/dx20 (a).ewav",
                              "/impulses/Tarvex Collection/Glowcrest 4x12/dx10 (b).ewav",
                              "/reverbs/Amps/Glowcrest.ewav"})
        EXPECT_TRUE(wxFileExists(root + named)) << named;
    // Counts files under impulses, subfolders included, so the reverb checked above is not among
    // them.
    EXPECT_EQ(libraryFiles().size(), kvnLibraryEntries().size());
    EXPECT_GE(libraryFiles().size(), 10u);
}

TEST(ImpulseLibrary, EveryCabinetLoadsAndHasACabinetSpectrum)
{
    const wxString root = wxString(KVN_DATA_DIR) + "/impulses/";
    const std::vector<wxString> files = libraryFiles();
    ASSERT_FALSE(files.empty());
    for (const wxString& file : files) {
        // The engine is declared before the module, so it is destroyed after it.
        kwxFakeModuleEngine engine(44100.0f);
        std::unique_ptr<convolver<float, 0>> m(static_cast<convolver<float, 0>*>(convolver<float, 0>::allocator(&engine)));
        g_sharedDirectory = wxString(KVN_DATA_DIR);
        m->prepare();
        kwxLogAndMessageCapture log;
        // The parameter takes the path below the impulses folder, which is what Mid() leaves after
        // cutting the root.
        ASSERT_TRUE(m->paramToCore(KVN_CAB_NAME, file.Mid(root.length())));
        const auto* fir = m->getFir();
        ASSERT_NE(fir, nullptr);
        const std::string name(file.utf8_str());
        EXPECT_GT(fir->getLength(), 64) << name;
        EXPECT_LT(fir->getLength(), 2048) << name; // cheap at -32 dB
        EXPECT_TRUE(log.messages.empty()) << name;
        std::vector<double> h(static_cast<std::size_t>(fir->getLength()));
        for (int k = 0; k < fir->getLength(); ++k)
            h[k] = fir->impulseAt(0, k);
        const Bands b = measure(h, 44100.0);
        EXPECT_GT(b.body / b.total, 0.9) << name;
        EXPECT_LT(b.below80 / b.total, 0.05) << name;
        EXPECT_LT(b.above6k / b.total, 0.05) << name;
        // -30 dB means that a bin between 8 and 16 kHz has on average under a thousandth of the
        // power of a mid bin.
        EXPECT_LT(10 * std::log10(b.highs / b.mids), -30.0) << name; // strong roll-off
        m->unprepare();
    }
}

TEST(ImpulseLibrary, AmplifierReverbIsASpringLikeDecay)
{
    kwxImpulseFileData data;
    ASSERT_EQ(kwxReadImpulseFile(wxString(KVN_DATA_DIR) + "/reverbs/Amps/Glowcrest.ewav", 1000000, data),
              kwxImpulseFileResult::loaded);
    EXPECT_EQ(data.channels, 2);
    EXPECT_EQ(data.sampleRate, 44100);
    ASSERT_GT(data.frames, 44100);
    // Energy per 100 ms falls steadily: at least 40 dB over the first 1.5 s.
    auto energy = [&](int from, int to) {
        double e = 0;
        for (int i = from; i < to; ++i)
            e += double(data.samples[2 * i]) * data.samples[2 * i] + double(data.samples[2 * i + 1]) * data.samples[2 * i + 1];
        return e;
    };
    const double first = energy(0, 4410);
    const double late = energy(15 * 4410, 16 * 4410);
    // Both windows are 4410 frames long, so their energies compare directly; -40 dB is a ratio of
    // 1 to 10000.
    EXPECT_LT(10 * std::log10(late / first), -40.0);
    for (int c = 0; c < 2; ++c) {
        std::vector<double> h(static_cast<std::size_t>(kFft));
        // Starts 2000 frames (45 ms) in, so the spectrum is that of the decaying part and not of
        // the onset.
        for (int i = 0; i < kFft; ++i)
            h[i] = data.samples[2 * (i + 2000) + c];
        const Bands b = measure(h, 44100.0);
        EXPECT_GT(b.body / b.total, 0.85) << c;
        EXPECT_LT(10 * std::log10(b.highs / b.mids), -20.0) << c;
    }
    // The channels differ (a stereo tank), but not in level.
    double l = 0, r = 0, lr = 0;
    for (int i = 0; i < data.frames; ++i) {
        l += double(data.samples[2 * i]) * data.samples[2 * i];
        r += double(data.samples[2 * i + 1]) * data.samples[2 * i + 1];
        // Cross sum of the channels; divided by sqrt(l * r) its magnitude lies between 0 and 1,
        // where 1 means that one channel is a scaled copy of the other.
        lr += double(data.samples[2 * i]) * data.samples[2 * i + 1];
    }
    EXPECT_LT(std::fabs(lr) / std::sqrt(l * r), 0.5);
    EXPECT_LT(std::fabs(10 * std::log10(l / r)), 3.0);
}

TEST(ImpulseLibrary, AmplifierReverbLoadsInTheReverbConvolver)
{
    std::unique_ptr<II_fftconv<float, 0>> reverb(II_fftconv<float, 0>::createReverb(9));
    FFT_CONVOLVER_SET set;
    std::strcpy(set.fileName, "Amps/Glowcrest.ewav");
    set.nameIsRelative = true;
    set.halfRate = true;
    set.wet = 5.0f;
    kwxLogAndMessageCapture log;
    reverb->setup(44100.0f, &set, wxString(KVN_DATA_DIR) + "/reverbs/");
    EXPECT_TRUE(log.messages.empty());
    reverb->enabled = true;
    double energy = 0;
    // The convolver fades its input in over its first 1000 samples.
    for (int i = 0; i < 44100; ++i) {
        // The single 1 comes at sample 1500, after the fade, so it enters at full level; the rest
        // of the second collects its tail on both channels.
        const float x = i == 1500 ? 1.0f : 0.0f;
        for (int c = 0; c < 2; ++c) {
            const double y = reverb->processWet(x, c, 2);
            energy += y * y;
        }
    }
    EXPECT_GT(energy, 1e-3);
}
