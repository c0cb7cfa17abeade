#pragma once
// Stand-in module cores for the measurement tests. Each records every call it
// gets (with the lock and skip state at the time) and transforms its samples by
// a simple law of its own, so a test can check both the protocol and the
// numbers against closed forms.
#include "II_miscCoreAccess.h"
#include "kwxMeasure.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

class kwxFakeCore : public II_miscCoreAccess
{
public:
    explicit kwxFakeCore(float rate = 44100.0f) : rate(rate) {}
    virtual ~kwxFakeCore() = default;

    // The module's law: one output sample from one input sample of a channel.
    virtual float transfer(float x, int /*channel*/) { return x; }

    // The calls in order, as words: "skip", "unskip", "lock", "unlock", "rate"
    // and "<frames>x<channels>" for processing, with "z" when every input
    // sample was 0 and "!" when the module was not both skipped and locked.
    std::vector<std::string> calls;
    // Frame positions (counted over all processing calls) of non-zero input
    // samples of channel 0.
    std::vector<long> nonZeroInputFrames;
    long streamFrames = 0;
    int skipDepth = 0;
    int lockDepth = 0;
    float rate;
    bool throwInProcessing = false;

    std::string joined() const
    {
        std::string s;
        for (const std::string& c : calls)
            s += (s.empty() ? "" : " ") + c;
        return s;
    }

    float getSampleRate() override
    {
        calls.push_back("rate");
        return rate;
    }
    void doSkipProcessing() override
    {
        ++skipDepth;
        calls.push_back("skip");
    }
    void dontSkipProcessing() override
    {
        --skipDepth;
        calls.push_back("unskip");
    }
    void enterGUISection() override
    {
        ++lockDepth;
        calls.push_back("lock");
    }
    void leaveGUISection() override
    {
        --lockDepth;
        calls.push_back("unlock");
    }
    void processSamples32bit(float** channels, int frames, int channelCount) override
    {
        bool zero = true;
        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < frames; ++i)
                if (channels[c][i] != 0.0f) {
                    zero = false;
                    if (c == 0)
                        nonZeroInputFrames.push_back(streamFrames + i);
                }
        std::string word = std::to_string(frames) + "x" + std::to_string(channelCount) + (zero ? "z" : "");
        if (skipDepth <= 0 || lockDepth <= 0)
            word += "!";
        calls.push_back(word);
        streamFrames += frames;
        if (throwInProcessing)
            throw std::bad_alloc();
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channelCount; ++c)
                channels[c][i] = transfer(channels[c][i], c);
    }

    // ---- the rest of the interface is not used by the measurements ----
    const char* getName() override { return "fake"; }
    int getCategory() override { return 6; }
    int isSplitterModule() override { return 0; }
    bool isEnabled() override { return true; }
    void enable(bool) override {}
    bool paramToCore(int, float) override { return false; }
    bool paramToCore(int, int) override { return false; }
    bool paramToCore(int, bool) override { return false; }
    bool paramToCore(int, const wxString&) override { return false; }
    bool paramToCore(int, const float*, int) override { return false; }
    bool paramFromCore(int, float&) override { return false; }
    bool paramFromCore(int, int&) override { return false; }
    bool paramFromCore(int, bool&) override { return false; }
    bool paramFromCore(int, wxString&) override { return false; }
    bool paramFromCore(int, float*, int) override { return false; }
    int getPresetSize(int) override { return 0; }
    char* getPreset(int) override { return nullptr; }
    bool resetPreset() override { return false; }
    bool setPreset(char*, int, int) override { return false; }
    void prepare() override {}
    void unprepare() override {}
    bool isPrepared() override { return true; }
    void unSetPanel() override {}
    int getCurrentProcessingChannels() override { return 2; }
    void setCurrentProcessingChannels(int) override {}
    int setupTweakableList(tweakModuleDialog*) override { return 0; }
    void setupTweakableItem(TweakModuleGenfilter*, int) override {}
    void setupTweakableItem(TweakModuleCabinetBox*, int) override {}
    void setupTweakableItem(TweakModuleSpeakers*, int) override {}
    void setupTweakableItem(TweakModuleMiking*, int) override {}
    void setupTweakableItem(TweakModuleTubeV2*, int) override {}
    void setupTweakableItem(TweakModuleTonestack*, int) override {}
    float getPowerSupplyLevel() override { return 0.0f; }
    void processSamples64bit(double**, int, int) override {}
    wxString prefersDefaultCabinet() override { return wxString(); }
    bool doesAcceptDefaultCabinets() override { return false; }
    void loadDefaultCabinet(const wxString&) override {}
    void refreshGUI() override {}
};

class kwxGainCore : public kwxFakeCore
{
public:
    kwxGainCore(float gain, float rate = 44100.0f) : kwxFakeCore(rate), gain(gain) {}
    float transfer(float x, int) override { return x * gain; }
    float gain;
};

// y[n] = (1 - a) x[n] + a y[n - 1], a = exp(-2 pi fc / rate).
class kwxOnePoleCore : public kwxFakeCore
{
public:
    kwxOnePoleCore(double fc, float rate) : kwxFakeCore(rate), a(std::exp(-2.0 * M_PI * fc / rate)) {}
    float transfer(float x, int c) override
    {
        state[c] = static_cast<float>((1.0 - a) * x + a * state[c]);
        return state[c];
    }
    double a;
    float state[2] = {0.0f, 0.0f};
};

// y = x - x^3 / 3.
class kwxCubicCore : public kwxFakeCore
{
public:
    using kwxFakeCore::kwxFakeCore;
    float transfer(float x, int) override { return x - x * x * x / 3.0f; }
};

// A short FIR per channel.
class kwxFirCore : public kwxFakeCore
{
public:
    kwxFirCore(std::vector<float> taps, float rate = 44100.0f) : kwxFakeCore(rate), taps(std::move(taps))
    {
        history[0].assign(this->taps.size(), 0.0f);
        history[1].assign(this->taps.size(), 0.0f);
    }
    float transfer(float x, int c) override
    {
        std::vector<float>& h = history[c];
        for (std::size_t i = h.size() - 1; i > 0; --i)
            h[i] = h[i - 1];
        h[0] = x;
        double y = 0.0;
        for (std::size_t i = 0; i < taps.size(); ++i)
            y += static_cast<double>(taps[i]) * h[i];
        return static_cast<float>(y);
    }
    std::vector<float> taps;
    std::vector<float> history[2];
};

// A tube stage stand-in: records its calls ("settle<count>" for a null buffer,
// "<count>" otherwise) and passes samples through unchanged.
class kwxSpyStage : public kwxMeasureStage
{
public:
    void processSamples(float* buffer, int count) override
    {
        calls.push_back(buffer == nullptr ? "settle" + std::to_string(count) : std::to_string(count));
    }
    std::vector<std::string> calls;
};
