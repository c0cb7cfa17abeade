/*
 * Runs mono or stereo audio through a reverb and mixes the result over the input. The signal is
 * handled in pieces of up to 64 samples: predelay ring, reverb channel, three character filters
 * and a damping low-pass in series, then the dry/wet mix. The preset record keeps values as they
 * arrived, while OnPrepare and OnParamToCore derive limited working values from it. Changes of
 * length, predelay, modulation and damping reach the running objects only while channelsReady is
 * set; before that they are just stored for the next OnPrepare.
 */
#include "reverb_2.h"

#include "TweakModuleGenfilterCore.h"
#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxRecordRange.h"
#include "timefxRecord.h"
#include "kwxcStereoLanes.h"
#include "ulxLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr float kMaxLength = 3000.0f;
constexpr float kMaxSetting = 10.0f;
constexpr float kMaxWet = 100.0f;
// Serves both as the mix of the default preset and as the fallback value when OnPrepare reads the
// stored mix.
constexpr float kDefaultWet = 5.0f;
} // namespace

template <typename T, int Q>
reverb_2<T, Q>::reverb_2(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine)
{
    // setDefaults does not write the reserved words, so the zeroing gives them defined bytes
    // before OnGetPreset hands the record out.
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    setDefaults();
}

template <typename T, int Q>
reverb_2<T, Q>::~reverb_2()
{
    // Covers a module destroyed while still prepared; after OnUnprepare the pointers are null and
    // nothing is left to delete.
    deleteLines();
}

template <typename T, int Q>
kwxcModuleCore<T, Q>* reverb_2<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<reverb_2<T, Q>>(engine);
}

template <typename T, int Q>
const char* reverb_2<T, Q>::getName()
{
    return "reverb_2";
}

template <typename T, int Q>
int reverb_2<T, Q>::getCategory()
{
    return 1;
}

template <typename T, int Q>
void reverb_2<T, Q>::setDefaults()
{
    preset.length = 600.0f;
    preset.wet = kDefaultWet;
    preset.predelay = 70.0f;
    GENFILTER_SET* sets[3] = {&preset.character1, &preset.character2, &preset.character3};
    // Column k of these tables belongs to one filter: the first gets 170 Hz, 7 dB, Q 0.7 and type
    // 2.
    const float freq[3] = {170.0f, 350.0f, 1500.0f};
    const float gain[3] = {7.0f, 3.0f, 6.0f};
    const float q[3] = {0.7f, 0.5f, 0.5f};
    const int type[3] = {2, 1, 1};
    for (int k = 0; k < 3; ++k) {
        sets[k]->frequency = freq[k];
        sets[k]->bandGainDb = gain[k];
        sets[k]->q = q[k];
        sets[k]->overallGainDb = 0.0f;
        sets[k]->type = type[k];
    }
    preset.modulation = 2.0f;
    preset.damping = 5.0f;
}

// Logarithmic, so the same change of length counts for less the longer the setting. 0 gives 0, 600
// gives 3.33 * ln(201) / ln(1001), about 2.56, and 3000 gives 3.33.
template <typename T, int Q>
T reverb_2<T, Q>::lengthLaw(float length)
{
    const double L = timefx::limited(length, 0.0f, kMaxLength);
    return static_cast<T>(3.33 * std::log(1.0 + L / 3.0) / std::log(1001.0));
}

// The fraction is cut off: 70 ms at 44100 Hz is 3087 samples, while 0.01 ms is 0.441 and becomes
// 0. OnPrepare uses it with the longest predelay to size the lines, applyPredelay with the wanted
// one.
template <typename T, int Q>
int reverb_2<T, Q>::predelaySamples(float ms, float sampleRate)
{
    const double v = timefx::limited(ms, 0.0f, kMaxPredelayMs);
    return static_cast<int>(static_cast<double>(sampleRate) * v * 0.001);
}

// Falls by 950 Hz per unit, so 5 gives 5250 Hz; a higher setting makes a darker reverb.
template <typename T, int Q>
T reverb_2<T, Q>::dampingFrequency(float d)
{
    return static_cast<T>(10000.0f - 950.0f * timefx::limited(d, 0.0f, kMaxSetting));
}

// The null pointers make a second call harmless, let OnPrepare allocate again and make
// predelayPiece pass the signal undelayed.
template <typename T, int Q>
void reverb_2<T, Q>::deleteLines()
{
    for (auto*& line : predelayLine) {
        delete line;
        line = nullptr;
    }
}

// The lines hold the longest predelay from prepare on; a change only sets the
// ring length in use and clears it, so it never allocates.
template <typename T, int Q>
void reverb_2<T, Q>::applyPredelay(float ms)
{
    // The result may be 0, which predelayPiece treats as no delay. The cap keeps the ring inside
    // the buffer sized in OnPrepare.
    int n = predelaySamples(ms, this->getSampleRate());
    if (n > predelayCapacity)
        n = predelayCapacity;
    for (auto* line : predelayLine) {
        if (line == nullptr || line->buffer == nullptr)
            continue;
        // Without this, samples stored under the old ring length would come out at the wrong time.
        // At least four elements are written, so the buffer must hold that many even for a smaller
        // capacity.
        std::fill(line->buffer, line->buffer + std::max(predelayCapacity, 4), T(0));
        line->length = n;
        // Equal positions make the delay exactly n samples: a slot is read before it is
        // overwritten, so a sample returns one full turn later.
        line->readPosition = 0;
        line->writePosition = 0;
    }
}

// Builds what depends on the sample rate, then applies the stored settings. It may run again
// without OnUnprepare in between: lines that already exist are kept and only given their length
// anew.
template <typename T, int Q>
void reverb_2<T, Q>::OnPrepare()
{
    KWX_SCOPE("OnPrepare");
    const float sr = this->getSampleRate();
    kwxcGenfilter<T, Q>* chars[3] = {&character1, &character2, &character3};
    const GENFILTER_SET* sets[3] = {&preset.character1, &preset.character2, &preset.character3};
    for (int k = 0; k < 3; ++k) {
        chars[k]->sampleRate = static_cast<T>(sr);
        // The filter is built from a limited copy, so the stored record stays as it was loaded.
        const GENFILTER_SET w = timefx::workingFilterSet(*sets[k]);
        chars[k]->set(&w);
        chars[k]->clearState();
    }
    // 3000 Hz is a starting value; the damping parameter sent at the end moves the corner to
    // dampingFrequency.
    damping.setupLP(static_cast<T>(sr), T(3000), T(0.5));
    damping.clearState();

    // Lowered during the rebuild, so that a parameter handled meanwhile is stored without touching
    // half-built channels or lines.
    channelsReady = false;
    predelayCapacity = predelaySamples(kMaxPredelayMs, sr);
    const T lengthSeconds = static_cast<T>(timefx::limited(preset.length, 0.0f, kMaxLength) * 0.001f);
    for (int k = 0; k < 2; ++k) {
        // The stored length goes in times 0.001 here, 600 as 0.6; the value from lengthLaw follows
        // when the length parameter is sent below.
        channel[k].setup(static_cast<T>(sr), lengthSeconds, static_cast<T>(k));
        if (predelayLine[k] == nullptr)
            predelayLine[k] = new kwxcDelayline<T, Q>();
        predelayLine[k]->setLength(predelayCapacity);
    }
    applyPredelay(preset.predelay);
    // Must be set before the parameters below are sent, or their handlers would store the values
    // and leave the channels and the damping filter as they are.
    channelsReady = true;

    // A stored mix outside its control's range is no setting of it: far above
    // it the dry signal would go and the reverb alone, still building up, play.
    const float wet = kwxRecordValue(preset.wet, 0.0f, kMaxWet, kDefaultWet, "PRESET_REVERB_2", "wet");
    // The mix is set here and not sent like the others, because the handler would limit a stored
    // 500 to 100, fully wet. A wet of 5 gives the gains 0.05 and 0.95, which add up to 1.
    wetGain = static_cast<T>(wet * 0.01f);
    dryGain = T(1) - wetGain;
    // The stored bytes go back as they are: the handlers sanitise what they use.
    this->paramToCore(kParamLength, preset.length.getRaw());
    this->paramToCore(kParamModulation, preset.modulation.getRaw());
    this->paramToCore(kParamDamping, preset.damping.getRaw());
}

template <typename T, int Q>
void reverb_2<T, Q>::OnUnprepare()
{
    // Cleared before the lines go, so a later predelay change does not look for them.
    channelsReady = false;
    deleteLines();
}

template <typename T, int Q>
void reverb_2<T, Q>::OnClearState()
{
    for (kwxcReverbchannel<T, Q>& c : channel) {
        c.inputFilter.clearState();
        c.vibrato.clearState();
        // Set up anew at the rate the module prepares at, as a new one is.
        c.vibrato.prepared = false;
    }
}

template <typename T, int Q>
kwxModulePanel* reverb_2<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

namespace {
// One piece of a channel through its predelay line into d. Read and write
// positions move together here, so the ring is read and then overwritten in
// stretches that no ring end interrupts.
template <typename T, int Q>
void predelayPiece(kwxcDelayline<T, Q>* line, const T* x, T* d, int n)
{
    // A length of 0 is a predelay of 0 samples, and a null line means the module is not prepared;
    // both copy the input through.
    if (line == nullptr || line->length < 1) {
        std::memcpy(d, x, sizeof(T) * static_cast<std::size_t>(n));
        return;
    }
    T* const buffer = line->buffer;
    const int length = line->length;
    int rp = line->readPosition, wp = line->writePosition;
    // With the positions apart, a block read could overlap the block written, so this case goes
    // sample by sample.
    if (rp != wp) {
        for (int i = 0; i < n; ++i) {
            d[i] = buffer[rp];
            buffer[wp] = x[i];
            if (++rp >= length)
                rp = 0;
            if (++wp >= length)
                wp = 0;
        }
    } else {
        for (int i = 0; i < n;) {
            // A stretch ends at the ring's end or the piece's end. With length 3087, rp 3070 and n
            // 64, the first is 17 samples and the second 47, leaving rp at 47. A ring shorter than
            // the piece takes several turns, each reading what the last one stored.
            const int m = std::min(n - i, length - rp);
            std::memcpy(d + i, buffer + rp, sizeof(T) * static_cast<std::size_t>(m));
            std::memcpy(buffer + rp, x + i, sizeof(T) * static_cast<std::size_t>(m));
            i += m;
            rp += m;
            if (rp >= length)
                rp = 0;
        }
        wp = rp;
    }
    line->readPosition = rp;
    line->writePosition = wp;
}

// Four biquads in series on a stereo pair in the four float lanes of two
// vectors, a step apart: vector A holds filters 1 and 2 (left, right), B
// filters 3 and 4, and each filter takes what the one before it gave a step
// earlier. Each lane computes kwxcGenfilter::inline_process_2nd_denorm of its
// filter and channel; in the first and last three steps the lanes whose filter
// has no sample keep their state.
template <int Q>
struct ChainOfFour
{
    typedef float V __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    struct Lanes
    {
        // c0 to c2 weight the current and past inputs, d1 and d2 the past outputs; u1, u2 hold the
        // last two inputs and v1, v2 the last two outputs of each lane.
        V c0, c1, c2, d1, d2, u1, u2, v1, v2;
    };
    Lanes A, B;

    static void take(Lanes& s, const kwxcGenfilter<float, Q>& a, const kwxcGenfilter<float, Q>& b)
    {
        s.c0 = V{a.b0, a.b0, b.b0, b.b0};
        s.c1 = V{a.b1, a.b1, b.b1, b.b1};
        s.c2 = V{a.b2, a.b2, b.b2, b.b2};
        s.d1 = V{a.a1, a.a1, b.a1, b.a1};
        s.d2 = V{a.a2, a.a2, b.a2, b.a2};
        s.u1 = V{a.x1[0], a.x1[1], b.x1[0], b.x1[1]};
        s.u2 = V{a.x2[0], a.x2[1], b.x2[0], b.x2[1]};
        s.v1 = V{a.y1[0], a.y1[1], b.y1[0], b.y1[1]};
        s.v2 = V{a.y2[0], a.y2[1], b.y2[0], b.y2[1]};
    }
    static void put(V v, float* a, float* b)
    {
        a[0] = v[0];
        a[1] = v[1];
        b[0] = v[2];
        b[1] = v[3];
    }
    // Only the state returns, since a run leaves the coefficients alone. Without it the next piece
    // would start from stale state and break the signal at the seam.
    static void give(const Lanes& s, kwxcGenfilter<float, Q>& a, kwxcGenfilter<float, Q>& b)
    {
        put(s.u1, a.x1, b.x1);
        put(s.u2, a.x2, b.x2);
        put(s.v1, a.y1, b.y1);
        put(s.v2, a.y2, b.y2);
    }
    static inline V step(Lanes& s, V u)
    {
        V y = s.c0 * u + s.c1 * s.u1 + s.c2 * s.u2 - s.d1 * s.v1 - s.d2 * s.v2;
        I bits;
        std::memcpy(&bits, &y, sizeof bits);
        // The comparison yields all ones in a lane whose exponent bits are not all zero, else 0,
        // so denormals become zero. Left in the feedback, they would slow the arithmetic while the
        // reverb fades out.
        bits &= (bits & 0x7F800000) != 0;
        std::memcpy(&y, &bits, sizeof y);
        s.u2 = s.u1;
        s.u1 = u;
        s.v2 = s.v1;
        s.v1 = y;
        return y;
    }
    // A step in which only the lanes of active filters move on.
    static inline V stepSome(Lanes& s, V u, I active)
    {
        // step moves all lanes on, so the idle ones get their old state back. The output of an
        // idle lane has no meaning, but it feeds a lane that is idle in the next step as well.
        const Lanes old = s;
        const V y = step(s, u);
        s.u1 = active ? s.u1 : old.u1;
        s.u2 = active ? s.u2 : old.u2;
        s.v1 = active ? s.v1 : old.v1;
        s.v2 = active ? s.v2 : old.v2;
        return y;
    }

    // x0, x1: n samples of the left and right channel, in place.
    void run(float* x0, float* x1, int n)
    {
        V yA{}, yB{};
        // In step s, filter j works on sample s - j + 1, which gives the ranges of k1 to k4. k4
        // needs no upper test because the loop below stops at n + 3.
        auto edge = [&](int s) {
            const bool in = s < n;
            const V a = V{in ? x0[s] : 0.0f, in ? x1[s] : 0.0f, yA[0], yA[1]};
            // Indices 2 and 3 pick filter 2's output from yA, 4 and 5 filter 3's output from yB.
            // This must happen before yA is renewed, as filter 3 needs the previous step's value.
            const V b = __builtin_shuffle(yA, yB, I{2, 3, 4, 5});
            const int k1 = s < n ? -1 : 0, k2 = s >= 1 && s < n + 1 ? -1 : 0;
            const int k3 = s >= 2 && s < n + 2 ? -1 : 0, k4 = s >= 3 ? -1 : 0;
            yA = stepSome(A, a, I{k1, k1, k2, k2});
            yB = stepSome(B, b, I{k3, k3, k4, k4});
            if (s >= 3) {
                x0[s - 3] = yB[2];
                x1[s - 3] = yB[3];
            }
        };
        // n samples take n + 3 steps: for 64, steps 0 to 2 fill the chain, 3 to 63 run with all
        // filters busy and 64 to 66 drain it. With n of 3 or less the middle loop does not run.
        int s = 0;
        for (; s < 3; ++s)
            edge(s);
        for (; s < n; ++s) {
            const V a = V{x0[s], x1[s], yA[0], yA[1]};
            const V b = __builtin_shuffle(yA, yB, I{2, 3, 4, 5});
            yA = step(A, a);
            yB = step(B, b);
            // The write trails the read by three samples, so working in place destroys no input
            // still to be read.
            x0[s - 3] = yB[2];
            x1[s - 3] = yB[3];
        }
        for (; s < n + 3; ++s)
            edge(s);
    }
};

// x = x * dry + y * wet over a piece, a vector of samples at a time.
template <typename T>
void mixPiece(T* x, const T* y, int n, T dry, T wet)
{
    typedef T Vec __attribute__((vector_size(16)));
    constexpr int kLanes = static_cast<int>(16 / sizeof(T));
    int i = 0;
    // Takes four floats or two doubles per round and leaves the rest to the scalar loop: 30 floats
    // are 28 and then 2. The copies through memcpy need no alignment of the channel data.
    for (; i + kLanes <= n; i += kLanes) {
        Vec a, b;
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, y + i, sizeof b);
        a = a * dry + b * wet;
        std::memcpy(x + i, &a, sizeof a);
    }
    for (; i < n; ++i)
        x[i] = x[i] * dry + y[i] * wet;
}
} // namespace

template <typename T, int Q>
void reverb_2<T, Q>::processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount)
{
    // The lines, reverb channels and filter states are used for two channels at most; further
    // channels stay untouched.
    if (channelCount > 2)
        channelCount = 2;
    const T wet = wetGain;
    const T dry = dryGain;
    // Each stage runs over a piece of the block at a time, so its state stays
    // in registers instead of being reloaded for every sample; the serial
    // stages of a stereo pair run in the two lanes of a vector.
    constexpr int kPiece = 64;
    alignas(16) T d[2][kPiece];
    for (int at = 0; at < frames; at += kPiece) {
        const int n = frames - at < kPiece ? frames - at : kPiece;
        for (int c = 0; c < channelCount; ++c)
            predelayPiece(predelayLine[c], channels[c].data + at, d[c], n);
        if (channelCount == 2 && sizeof(T) == 4) {
            kwxcReverbchannel<T, Q>::processPair(channel[0], channel[1], d[0], d[1], n);
            // The enclosing test is an ordinary if, so its body is compiled for double too.
            // ChainOfFour accepts float filters only, hence the constexpr guard.
            if constexpr (sizeof(T) == 4) {
                ChainOfFour<Q> chain;
                chain.take(chain.A, character1, character2);
                chain.take(chain.B, character3, damping);
                chain.run(d[0], d[1], n);
                chain.give(chain.A, character1, character2);
                chain.give(chain.B, character3, damping);
            }
        } else if (channelCount == 2) {
            kwxcReverbchannel<T, Q>::processPair(channel[0], channel[1], d[0], d[1], n);
            typedef kwxStereoLanes<T> L;
            typename L::template Biquad<Q> f1, f2, f3, f4;
            f1.take(character1);
            f2.take(character2);
            f3.take(character3);
            f4.take(damping);
            // Each pair passes all four filters before the next one starts, so this branch needs
            // no steps to fill or drain the chain.
            for (int i = 0; i < n; ++i) {
                typename L::V y = L::pair(d[0][i], d[1][i]);
                y = f4.step(f3.step(f2.step(f1.step(y))));
                d[0][i] = y[0];
                d[1][i] = y[1];
            }
            f1.give(character1);
            f2.give(character2);
            f3.give(character3);
            f4.give(damping);
        } else if (channelCount == 1) {
            // Mono uses reverb channel 0 and filter state 0, the same ones that carry the left
            // side in stereo.
            channel[0].processBlock(d[0], d[0], n);
            character1.process_2nd_denorm_block(d[0], n, 0);
            character2.process_2nd_denorm_block(d[0], n, 0);
            character3.process_2nd_denorm_block(d[0], n, 0);
            damping.process_2nd_denorm_block(d[0], n, 0);
        }
        // Wet 0 is an exact bypass while the reverb keeps running.
        if (wet != T(0))
            for (int c = 0; c < channelCount; ++c)
                mixPiece(channels[c].data + at, d[c], n, dry, wet);
    }
}

// Changes the record only. The gains, filters and lines keep their old settings until OnPrepare or
// a parameter change applies new ones.
template <typename T, int Q>
bool reverb_2<T, Q>::OnSetPreset(char* data, int size)
{
    if (data == nullptr)
        setDefaults();
    else
        kwxCopyIntoRecord(preset, data, size);
    return true;
}

template <typename T, int Q>
int reverb_2<T, Q>::OnGetPresetSize()
{
    return static_cast<int>(sizeof preset);
}

template <typename T, int Q>
char* reverb_2<T, Q>::OnGetPreset()
{
    return kwxCopyOfRecord(preset);
}

// Stores the value as received and limits it only for the running objects, so OnParamFromCore
// returns what was set. Unknown ids return false and change nothing.
template <typename T, int Q>
bool reverb_2<T, Q>::OnParamToCore(int id, float f, int, bool)
{
    switch (id) {
    case kParamLength:
        preset.length = f;
        if (channelsReady)
            for (auto& rc : channel)
                rc.setLength(lengthLaw(f));
        return true;
    case kParamPredelay:
        preset.predelay = f;
        if (channelsReady)
            applyPredelay(f);
        return true;
    case kParamModulation:
        preset.modulation = f;
        if (channelsReady)
            for (auto& rc : channel)
                rc.setModulationLin10(static_cast<T>(timefx::limited(f, 0.0f, kMaxSetting)));
        return true;
    // Needs no channelsReady test, because the two gains exist from construction on. Here 150 is
    // limited to 100, unlike in OnPrepare.
    case kParamWet:
        preset.wet = f;
        wetGain = static_cast<T>(timefx::limited(f, 0.0f, kMaxWet) * 0.01f);
        dryGain = T(1) - wetGain;
        return true;
    case kParamDamping:
        preset.damping = f;
        if (channelsReady)
            damping.setFreq(dampingFrequency(f));
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool reverb_2<T, Q>::OnParamFromCore(int id, float& f, int&, bool&)
{
    switch (id) {
    case kParamLength: f = preset.length; return true;
    case kParamPredelay: f = preset.predelay; return true;
    case kParamModulation: f = preset.modulation; return true;
    case kParamWet: f = preset.wet; return true;
    case kParamDamping: f = preset.damping; return true;
    default: return false;
    }
}

template <typename T, int Q>
void reverb_2<T, Q>::describeTweaks(kwxTweakList& list)
{
    ++list.tweakColumn;
    list.addTweak(std::string("tweak_taps.png"), "Allpass taps", -1, -1);
    list.addTweak(std::string("tweak_taps.png"), "Comb taps", -1, -1);
    ++list.tweakColumn;
    list.addTweak(std::string("tweak_arrow_right.png"), "", -1, -1);
    ++list.tweakColumn;
    // The list gets the addresses of this module's own record and running filter; the order
    // matches the indices of tweakableItem.
    list.addTweak(&preset.character1, &character1, 1, "Character 1 control", 0);
    list.addTweak(&preset.character2, &character2, 1, "Character 2 control", 0);
    list.addTweak(&preset.character3, &character3, 1, "Character 3 control", 0);
}

template <typename T, int Q>
bool reverb_2<T, Q>::tweakableItem(int index, GENFILTER_SET*& record, kwxcGenfilter<T, Q>*& filter)
{
    switch (index) {
    case 0: record = &preset.character1; filter = &character1; return true;
    case 1: record = &preset.character2; filter = &character2; return true;
    case 2: record = &preset.character3; filter = &character3; return true;
    default: return false;
    }
}

template <typename T, int Q>
int reverb_2<T, Q>::setupTweakableList(tweakModuleDialog* dialog)
{
    kwxTweakList* overview = kwxTweakListOf(dialog);
    if (overview == nullptr)
        return 0;
    describeTweaks(*overview);
    return 1;
}

template <typename T, int Q>
void reverb_2<T, Q>::setupTweakableItem(TweakModuleGenfilter* editor, int index)
{
    // An index outside 0 to 2, or an editor without a core, leaves the editor unbound.
    GENFILTER_SET* record = nullptr;
    kwxcGenfilter<T, Q>* filter = nullptr;
    TweakModuleGenfilterCore* core = TweakModuleGenfilterCore::of(editor);
    if (core == nullptr || !tweakableItem(index, record, filter))
        return;
    core->setEngine(this);
    core->setStruct(record, filter, 1, 0);
}

// The header declares these two instantiations extern, so the member code is generated here;
// another pairing of T and Q needs a line in both places.
template class reverb_2<float, 0>;
template class reverb_2<double, 1>;
