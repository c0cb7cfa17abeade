#include "pre_tarvexGlowcrest.h"

#include "kwxFlushDenormal.h"
#include "kwxModuleAllocator.h"
#include "ulxLog.h"

template <typename T, int Q>
pre_tarvexGlowcrest<T, Q>::pre_tarvexGlowcrest(II_miscModuleEngine* engine)
    : Base(engine, glowcrestKind::pre)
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
    const PRESET_TARVEXGLOWCREST& r = this->record;
    this->preparePreamp();
    this->reapply(kGlowcrestOutput, this->storedOutputAdjust());
    this->reapply(kGlowcrestReverb, float(r.reverb.wet) * 10.0f);
    this->applyParams();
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
    Tube& v1b = clean ? this->stageV1BNoCap : this->leadV1B(boost);

    auto beforeV1A = [this, c](T in) { return T(0.95f) * this->signalBank.process_input(in, c); };
    auto beforeV1B = [&, c](T a) {
        if (clean) {
            const T b = this->cleanFilter1.inline_process_1st_denorm(a, c);
            return this->cleanAfterTonestack(this->cleanTonestack.inline_process(T(0.465 * double(b)), c), c);
        }
        return this->leadBeforeV1B(a, c, boost);
    };
    auto beforeV2A = [&, c](T v) { return this->leadBeforeV2A(v, c, boost); };
    auto beforeV2B = [this, c](T g) { return this->leadBeforeV2B(g, c); };
    // From the channel's last stage (V1B clean, V2B lead) to the output of sample i.
    auto finish = [&, c](T v, int i) {
        T d = clean ? this->cleanAfterV1B(v, c) : this->leadAfterV2B(v, c);
        d = kwxFlushDenormal(d);

        T w = T(0);
        if (this->reverbRunning)
            w = this->reverbWet(T(double(d) * (0.32 * 0.66)), c, channelCount);
        T y = kwxFlushDenormal(T((double(w) + double(d)) * 0.242875949283));
        y = this->postFilter1.inline_process_1st_denorm(y, c);
        y = this->postFilter2.inline_process_1st_denorm(y, c);
        y = this->signalBank.process_output(y, c);
        x[i] = kwxFlushDenormal(y * this->outputGain);
    };

    if (clean) {
        Tube* const stages[2] = {&this->stageV1A, &v1b};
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
                a = this->stageV1A.process_triode(beforeV1A(x[j]), T(1), c);
        }
        return;
    }

    Tube* const stages[4] = {&this->stageV1A, &v1b, &this->stageV2A, &this->stageV2B};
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
            finish(this->stageV2B.process_triode(beforeV2B(g), T(1), c), j - 3);
        if (j >= 2 && j - 2 < frames)
            g = this->stageV2A.process_triode(beforeV2A(b), T(1), c);
        if (j >= 1 && j - 1 < frames)
            b = v1b.process_triode(beforeV1B(a), T(1), c);
        if (j < frames)
            a = this->stageV1A.process_triode(beforeV1A(x[j]), T(1), c);
    }
}

template <typename T, int Q>
void pre_tarvexGlowcrest<T, Q>::fillTweakList(kwxTweakList& d)
{
    PRESET_TARVEXGLOWCREST& r = this->record;
    const std::string arrow = "tweak_arrow_right.png";
    const std::string gain = "tweak_gain.png";
    d.addTweak(&r.tubeV1A, "Triode (V1A)", &this->stageV1A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(gain, "Clean Gain", -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV1BNoCap, "Triode (V1B No Cap)", &this->stageV1BNoCap, 0, 0);
    d.addTweak(&r.tubeV1BCap, "Triode (V1B Cap)", &this->stageV1BCap, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2A, "Triode (V2A)", &this->stageV2A, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(arrow, "", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV2B, "Triode (V2B)", &this->stageV2B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(gain, "Ultra & Crunch Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(arrow, "", -1, -1);
    d.addTweak(&r.tubeV3A, "Triode (V3A)", &this->stageV3A, 0, 0);
    ++d.tweakColumn;
    d.addTweak("tweak_add_2.png", "Channel merge", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeV3B, "Triode (V3B)", &this->stageV3B, 0, 0);
    ++d.tweakColumn;
    d.addTweak(gain, "Master Volume", -1, -1);
    ++d.tweakColumn;
    d.addTweak(&r.tubeOutputStage, "Output stage", &this->stageOutput, 0, 0);
    ++d.tweakColumn;
    d.addTweak(&r.rectifier, &this->powerSupply);
    d.addTweak(&r.transformer);
    d.addTweak(&r.feedbackAmount);
    d.addTweak(&r.signalIO, &this->signalBank);
}

template class pre_tarvexGlowcrest<float, 0>;
template class pre_tarvexGlowcrest<double, 1>;
