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
    const bool clean = this->cleanSelected;
    const bool boost = this->gainBoostOn;
    for (int i = 0; i < frames; ++i) {
        const T in = this->signalBank.process_input(x[i], c);
        const T a = stageV1A.process_triode(T(0.95f) * in, T(1), c);
        T d;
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
            b = T(4) * b;
            const T v = stageV1BNoCap.process_triode(b, T(1), c);
            d = T(double(cleanFilter5.inline_process_1st_denorm(v, c)) * 0.855015 * 0.69095179032);
        } else {
            T b = leadFilter1.inline_process_1st_denorm(a, c);
            b = leadFilter2.inline_process_1st_denorm(b, c);
            b = leadFilter3.inline_process_1st_denorm(b, c);
            b = leadFilter4.inline_process_1st_denorm(b, c);
            b = leadFilter5.inline_process_1st_denorm(b, c) * this->leadGainFactor;
            T v;
            if (boost)
                v = gainBoostOutFilter.inline_process_1st_denorm(
                    stageV1BCap.process_triode(gainBoostInFilter.inline_process_1st_denorm(b, c), T(1), c), c);
            else
                v = stageV1BNoCap.process_triode(b, T(1), c);
            T e = leadFilter6.inline_process_1st_denorm(v, c);
            e = leadFilter7.inline_process_1st_denorm(e, c);
            e = leadFilter8.inline_process_1st_denorm(e, c);
            e = leadFilter9.inline_process_1st_denorm(e, c);
            e = leadFilter10.inline_process_1st_denorm(e, c);
            T g = stageV2A.process_triode(e, T(1), c);
            g = diodeGate.process(g, g, c);
            g = leadFilter11.inline_process_1st_denorm(g, c);
            T h = stageV2B.process_triode(g, T(1), c);
            h = leadFilter12.inline_process_1st_denorm(h, c);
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
