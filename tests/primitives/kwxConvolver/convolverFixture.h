#pragma once
// Loads an impulse into a convolver through a real file in the test's shared
// directory, and captures the load-failure reports.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convolverTestUtil.h"
#include "kwxMessage.h"
#include "kwxcFFTConvolver.h"

namespace convtest {

// Collects the user messages raised while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        m_previous = kwxSetMessageSink([this](const kwxMessageRecord& r) { records.push_back(r); });
    }
    ~MessageCapture() { kwxSetMessageSink(m_previous); }
    bool saw(const std::string& text) const
    {
        for (const auto& r : records)
            if (r.text == text)
                return true;
        return false;
    }
    std::vector<kwxMessageRecord> records;

private:
    kwxMessageSink m_previous;
};

inline std::string reverbDir()
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    const std::string dir = std::string(shared != nullptr ? shared : "/tmp") + "/reverbs/";
    std::filesystem::create_directories(dir);
    return dir;
}

inline FFT_CONVOLVER_SET recordFor(const std::string& name, bool halfRate = false, float wet = 5.0f)
{
    FFT_CONVOLVER_SET s;
    std::snprintf(s.fileName, sizeof s.fileName, "%s", name.c_str());
    s.nameIsRelative = true;
    s.halfRate = halfRate;
    s.wet = wet;
    return s;
}

// Writes h (channels interleaved) as a float file and sets the convolver up
// with it; returns the samples as the file holds them.
template <typename Conv>
std::vector<double> setupWithImpulse(Conv& conv, const std::vector<double>& h, int channels, int fileRate,
                                     float processingRate, const std::string& name = "impulse.wav",
                                     bool halfRate = false)
{
    std::vector<float> f(h.begin(), h.end());
    writeFloatWave(reverbDir() + name, f, channels, fileRate);
    FFT_CONVOLVER_SET s = recordFor(name, halfRate);
    conv.setup(processingRate, &s, wxString::FromUTF8(reverbDir()));
    return std::vector<double>(f.begin(), f.end());
}

} // namespace convtest
