#include "pre_tarvexGlowcrest.h"

#include "kwxFlushDenormal.h"
#include "kwxModuleAllocator.h"
#include "ulxLog.h"

template <typename T, int Q>
pre_tarvexGlowcrest<T, Q>::pre_tarvexGlowcrest(II_miscModuleEngine* engine)
    : glowcrestFamily<T, Q>(engine, glowcrestKind::pre)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
pre_tarvexGlowcrest<T, Q>::~pre_tarvexGlowcrest() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* pre_tarvexGlowcrest<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<pre_tarvexGlowcrest<T, Q>>(engine);
}

template <typename T, int Q>
const char* pre_tarvexGlowcrest<T, Q>::getName()
{
    return "pre_tarvexGlowcrest";
}

template <typename T, int Q>
int pre_tarvexGlowcrest<T, Q>::getCategory()
{
    return kCategory;
}

template <typename T, int Q>
void pre_tarvexGlowcrest<T, Q>::writeDefaults()
{
    glowcrestWritePreDefaults(this->record);
}

template <typename T, int Q>
void pre_tarvexGlowcrest<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    PRESET_TARVEXGLOWCREST& r = this->record;
    const float rate = this->getSampleRate();

    this->prepareRecordAndGate();
    this->refreshSignalBank();
    this->powerSupply.setup(T(rate), &r.rectifier);
    diodeGate.setup(rate, &r.diodeGate);
    diodeGate.clearState();

    TUBE_SET* const sets[] = {&r.tubeV1A, &r.tubeV1BNoCap, &r.tubeV1BCap, &r.tubeV2A,
                              &r.tubeV2B, &r.tubeV3A,      &r.tubeV3B,    &r.tubeOutputStage};
    this->writeDipVoltage(sets, 8);
    stageV1A.setup(rate, &r.tubeV1A);
    stageV1BNoCap.setup(rate, &r.tubeV1BNoCap);
    stageV1BCap.setup(rate, &r.tubeV1BCap);
    stageV2A.setup(rate, &r.tubeV2A);
    stageV2B.setup(rate, &r.tubeV2B);
    stageV3A.setup(rate, &r.tubeV3A);
    stageV3B.setup(rate, &r.tubeV3B);
    stageOutput.setup(rate, &r.tubeOutputStage);

    this->prepareReverb();
    this->prepareToneSection();

    using S = typename glowcrestFamily<T, Q>::FilterSetting;
    const S filters[] = {
        {&cleanFilter1, 'H', 270, -0.8f, -0.2f},      {&cleanFilter2, 'L', 150, 0.4f, 0},
        {&cleanFilter3, 'L', 575, -1.0f, 0},          {&cleanFilter4, 'L', 180, 1.0f, 0},
        {&cleanFilter5, 'H', 2800, -1.0f, 0},         {&leadFilter1, 'H', 400, -2.2f, -2.395f},
        {&leadFilter2, 'H', 750, -0.9f, 0},           {&leadFilter3, 'H', 9000, 1.8f, 0},
        {&leadFilter4, 'h', 480, 0, 0},               {&leadFilter5, 'l', 2000, 0, -3.25f},
        {&gainBoostOutFilter, 'H', 130, 2.8f, -0.9f}, {&leadFilter6, 'h', 150, 0, 0},
        {&leadFilter7, 'H', 10, -3.0f, 0},            {&leadFilter8, 'H', 3600, -0.65f, 0},
        {&leadFilter9, 'H', 950, 4.4f, -6.15f},       {&leadFilter10, 'L', 120, 0.65f, 0},
        {&leadFilter11, 'H', 6000, -6.0f, 0},         {&leadFilter12, 'H', 2700, -5.9f, -6.73f},
        {&leadFilter13, 'L', 65, 3.3f, 0},            {&postFilter1, 'h', 35, 0, 0},
        {&postFilter2, 'l', 7300, 0, 0},
    };
    this->setupFilters(filters, int(sizeof filters / sizeof filters[0]));
    gainBoostInFilter.clearState();
    this->boostFilterA.clearState();
    this->boostFilterB.clearState();
    this->boostFilterC.clearState();

    this->reapply(kGlowcrestOutput, float(r.outputAdjust));
    this->reapply(kGlowcrestReverb, float(r.reverb.wet) * 10.0f);
    this->applyParams();
}

template <typename T, int Q>
void pre_tarvexGlowcrest<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    if (channels == nullptr)
        return;
    if (channelCount > 2)
        channelCount = 2; // state exists for two channels
    for (int c = 0; c < channelCount; ++c) {
        const int n = frames < channels[c].size ? frames : channels[c].size;
        processChannel(channels[c].data, n, c, channelCount);
    }
}

template <typename T, int Q>
void pre_tarvexGlowcrest<T, Q>::processChannel(T* x, int frames, int c, int channelCount)
{
    // Nothing in the preamp feeds back from one sample to the next across its
    // stages, so it is pipelined: pass j gives V1A sample j, V1B j - 1 and, on
    // the lead channel, V2A j - 2 and V2B j - 3, and the stages step together,
    // so that their own feedback chains overlap. Every part does exactly the
    // steps of the plain per-sample order, so the output is bit for bit the
    // same whatever the block size.
    using Tube = kwxcTube3<T, Q>;
    const bool clean = this->cleanSelected;
    const bool boost = this->gainBoostOn;
    Tube& v1b = clean || !boost ? stageV1BNoCap : stageV1BCap;

    auto beforeV1A = [this, c](T in) { return T(0.95f) * this->signalBank.process_input(in, c); };
    auto beforeV1B = [&, c](T a) {
        if (clean) {
            T b = cleanFilter1.inline_process_1st_denorm(a, c);
            b = this->cleanTonestack.inline_process(T(0.465 * double(b)), c);
            b = cleanFilter2.inline_process_1st_denorm(b, c);
            b = cleanFilter3.inline_process_1st_denorm(b, c);
            b = cleanFilter4.inline_process_1st_denorm(b, c);
            if (this->brightOn)
                b = this->brightNetwork.inline_process_treblegain(b, c);
            else
                b = b * this->cleanGainFactor;
            return T(4) * b;
        }
        T b = leadFilter1.inline_process_1st_denorm(a, c);
        b = leadFilter2.inline_process_1st_denorm(b, c);
        b = leadFilter3.inline_process_1st_denorm(b, c);
        b = leadFilter4.inline_process_1st_denorm(b, c);
        b = leadFilter5.inline_process_1st_denorm(b, c) * this->leadGainFactor;
        return boost ? gainBoostInFilter.inline_process_1st_denorm(b, c) : b;
    };
    auto beforeV2A = [&, c](T v) {
        if (boost)
            v = gainBoostOutFilter.inline_process_1st_denorm(v, c);
        T e = leadFilter6.inline_process_1st_denorm(v, c);
        e = leadFilter7.inline_process_1st_denorm(e, c);
        e = leadFilter8.inline_process_1st_denorm(e, c);
        e = leadFilter9.inline_process_1st_denorm(e, c);
        return leadFilter10.inline_process_1st_denorm(e, c);
    };
    auto beforeV2B = [this, c](T g) {
        g = diodeGate.process(g, g, c);
        return leadFilter11.inline_process_1st_denorm(g, c);
    };
    // From the channel's last stage (V1B clean, V2B lead) to the output of sample i.
    auto finish = [&, c](T v, int i) {
        T d;
        if (clean) {
            d = T(double(cleanFilter5.inline_process_1st_denorm(v, c)) * 0.855015 * 0.69095179032);
        } else {
            T h = leadFilter12.inline_process_1st_denorm(v, c);
            h = leadFilter13.inline_process_1st_denorm(h, c);
            h = this->leadTonestack.inline_process(h, c);
            h = this->boostFilterA.inline_process_1st_denorm(h, c);
            h = this->boostFilterB.inline_process_1st_denorm(h, c);
            h = this->boostFilterC.inline_process_1st_denorm(h, c);
            d = h * this->leadVolumeRatio * T(0.66f);
        }
        d = kwxFlushDenormal(d);

        T w = T(0);
        if (this->reverbRunning)
            w = this->reverbConvolver->processWet(T(double(d) * (0.32 * 0.66)), c, channelCount);
        T y = kwxFlushDenormal(T((double(w) + double(d)) * 0.242875949283));
        y = postFilter1.inline_process_1st_denorm(y, c);
        y = postFilter2.inline_process_1st_denorm(y, c);
        y = this->signalBank.process_output(y, c);
        x[i] = this->quietGate(x[i], kwxFlushDenormal(y * this->outputGain), c);
    };

    if (clean) {
        Tube* const stages[2] = {&stageV1A, &v1b};
        T a = T(0); // V1A's output of the last pass
        for (int j = 0; j < frames + 1; ++j) {
            if (j >= 1 && j < frames) {
                const T in[2] = {beforeV1A(x[j]), beforeV1B(a)};
                T y[2];
                Tube::process_triodes(stages, in, y, T(1), c);
                a = y[0];
                finish(y[1], j - 1);
                continue;
            }
            // Filling and draining the pipeline, the later stage first.
            if (j >= 1)
                finish(v1b.process_triode(beforeV1B(a), T(1), c), j - 1);
            if (j < frames)
                a = stageV1A.process_triode(beforeV1A(x[j]), T(1), c);
        }
        return;
    }

    Tube* const stages[4] = {&stageV1A, &v1b, &stageV2A, &stageV2B};
    T a = T(0), b = T(0), g = T(0); // V1A's, V1B's and V2A's outputs of the last pass
    for (int j = 0; j < frames + 3; ++j) {
        if (j >= 3 && j < frames) {
            const T in[4] = {beforeV1A(x[j]), beforeV1B(a), beforeV2A(b), beforeV2B(g)};
            T y[4];
            Tube::process_triodes(stages, in, y, T(1), c);
            a = y[0];
            b = y[1];
            g = y[2];
            finish(y[3], j - 3);
            continue;
        }
        // Filling and draining the pipeline, the later stages first.
        if (j >= 3)
            finish(stageV2B.process_triode(beforeV2B(g), T(1), c), j - 3);
        if (j >= 2 && j - 2 < frames)
            g = stageV2A.process_triode(beforeV2A(b), T(1), c);
        if (j >= 1 && j - 1 < frames)
            b = v1b.process_triode(beforeV1B(a), T(1), c);
        if (j < frames)
            a = stageV1A.process_triode(beforeV1A(x[j]), T(1), c);
    }
}

template <typename T, int Q>
void pre_tarvexGlowcrest<T, Q>::fillTweakList(kwxTweakList& d)
{
    PRESET_TARVEXGLOWCREST& r = this->record;
    const std::string arrow = "tweak_arrow_right.png";
    const std::string gain = "tweak_gain.png";
    d.addTweak(&r.tubeV1A, "Triode (V1A)", &stageV1A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(gain, "Clean Gain", -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV1BNoCap, "Triode (V1B No Cap)", &stageV1BNoCap, 0, 0);
    d.addTweak(&r.tubeV1BCap, "Triode (V1B Cap)", &stageV1BCap, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2A, "Triode (V2A)", &stageV2A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2B, "Triode (V2B)", &stageV2B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(gain, "Ultra & Crunch Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV3A, "Triode (V3A)", &stageV3A, 0, 0);
    ++d.tweakColumn;
    d.addTweak("tweak_add_2.png", "Channel merge", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeV3B, "Triode (V3B)", &stageV3B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(gain, "Master Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeOutputStage, "Output stage", &stageOutput, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.rectifier, &this->powerSupply);
    d.addTweak(&r.transformer);
    d.addTweak(&r.feedbackAmount);
    d.addTweak(&r.signalIO, &this->signalBank);
}

template class pre_tarvexGlowcrest<float, 0>;
template class pre_tarvexGlowcrest<double, 1>;
