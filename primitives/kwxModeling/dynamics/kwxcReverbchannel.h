#pragma once
// Reverberator of one channel (a Schroeder-Moorer design): input low-pass, a
// slow vibrato on the signal entering the reverberator, six parallel feedback
// combs summed, three series all-passes. One gain sets every section's decay;
// a spread value shifts the delays alternately longer and shorter so that two
// channels built from the same tunings decorrelate.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kwxDynFlush.h"
#include "kwxcAllpass.h"
#include "kwxcGenfilter.h"
#include "kwxcStereoLanes.h"
#include "kwxcVibrato.h"

template <typename T, int Q>
class kwxcReverbchannel
{
public:
    static constexpr int kCombs = 6;
    static constexpr int kAllpasses = 3;

    kwxcReverbchannel();
    virtual ~kwxcReverbchannel();
    kwxcReverbchannel(const kwxcReverbchannel&) = delete;
    kwxcReverbchannel& operator=(const kwxcReverbchannel&) = delete;

    // (Re)builds every section for the rate; the reverberation history is lost,
    // the vibrato is left alone. Allocates.
    void setup(T sampleRate, T length, T spread);

    // Feedback gain 0.3 * length (0.05..0.95) and the delays, keeping the tail.
    void setLength(T length);

    // Vibrato depth from a 0..10 control; the first call prepares the vibrato.
    void setModulationLin10(T value);

    // Delay in use of a section (combs 0..5, then all-passes 6..8), for tests.
    int sectionDelay(int index) const;
    int sectionSize(int index) const;

    static T gainForLength(T length);

    // RT: one sample through the channel.
    inline T inline_process_modulation(T x)
    {
        if (comb[0] == nullptr || !vibrato.prepared)
            return T(0); // not set up yet: no reverberation
        const T p = inputFilter.inline_process_2nd_denorm(x, 0);
        const T w = vibrato.inline_process(p, 0);
        T sum = 0;
        for (int k = 0; k < kCombs; ++k)
            sum = sum + combStep(*comb[k], w);
        T v = sum;
        for (int k = 0; k < kAllpasses; ++k)
            v = allpassStep(*allpass[k], v);
        return v;
    }

    // RT: n samples through the channel, the outputs of n calls of
    // inline_process_modulation; each section runs over the whole block with
    // its state in registers. in and out may be the same.
    void processBlock(const T* in, T* out, int n)
    {
        if (!ready()) {
            for (int i = 0; i < n; ++i)
                out[i] = T(0);
            return;
        }
        T w[kBlock];
        for (int at = 0; at < n; at += kBlock) {
            const int m = n - at < kBlock ? n - at : kBlock;
            for (int i = 0; i < m; ++i)
                w[i] = in[at + i];
            inputFilter.process_2nd_denorm_block(w, m, 0);
            for (int i = 0; i < m; ++i)
                w[i] = vibrato.inline_process(w[i], 0);
            sectionsBlock(w, out + at, m);
        }
    }

    // RT: two channels in place, each as its own processBlock gives it: the
    // input filters and the vibratos' filters of a and b run in the two lanes
    // of a vector, the vibratos' taps a piece at a time (tapsBlock), then each
    // channel's sections run over its samples.
    static void processPair(kwxcReverbchannel& a, kwxcReverbchannel& b, T* x0, T* x1, int n)
    {
        if (!a.ready() || !b.ready() || a.vibrato.tube || b.vibrato.tube) {
            a.processBlock(x0, x0, n);
            b.processBlock(x1, x1, n);
            return;
        }
        typedef kwxStereoLanes<T> L;
        typedef typename L::V V;
        kwxcVibrato<T, Q>& va = a.vibrato;
        kwxcVibrato<T, Q>& vb = b.vibrato;
        alignas(16) T pa[kBlock], pb[kBlock];
        for (int at = 0; at < n; at += kBlock) {
            const int m = n - at < kBlock ? n - at : kBlock;
            T* const y0 = x0 + at;
            T* const y1 = x1 + at;
            if constexpr (sizeof(T) == 4) {
                kwxStereoChainOfTwo<Q> chain;
                chain.take(a.inputFilter, b.inputFilter, va.inputFilter, vb.inputFilter);
                chain.run(y0, y1, pa, pb, m, [](auto, auto y) { return y; });
                chain.give(a.inputFilter, b.inputFilter, va.inputFilter, vb.inputFilter);
            } else {
                typename L::template Biquad<Q> in, aa;
                in.take(a.inputFilter, b.inputFilter);
                aa.take(va.inputFilter, vb.inputFilter);
                for (int i = 0; i < m; ++i) {
                    const V p = aa.step(in.step(L::pair(y0[i], y1[i])));
                    pa[i] = p[0];
                    pb[i] = p[1];
                }
                in.give(a.inputFilter, b.inputFilter);
                aa.give(va.inputFilter, vb.inputFilter);
            }
            tapsBlock(va, pa, m);
            tapsBlock(vb, pb, m);
            if constexpr (sizeof(T) == 4) {
                // Outside tube mode the dip gain is 1: t * 1 + m * (1 - 1).
                kwxStereoChainOfTwo<Q> chain;
                chain.take(va.dipFilter, vb.dipFilter, va.outputFilter, vb.outputFilter);
                chain.run(pa, pb, y0, y1, m, [](auto t, auto y) { return t + y * 0.0f; });
                chain.give(va.dipFilter, vb.dipFilter, va.outputFilter, vb.outputFilter);
            } else {
                typename L::template Biquad<Q> dip, out;
                dip.take(va.dipFilter, vb.dipFilter);
                out.take(va.outputFilter, vb.outputFilter);
                for (int i = 0; i < m; ++i) {
                    // Outside tube mode the dip gain is 1: t * 1 + m * (1 - 1).
                    const V t = L::pair(pa[i], pb[i]);
                    const V y = out.step(t + dip.step(t) * T(0));
                    y0[i] = y[0];
                    y1[i] = y[1];
                }
                dip.give(va.dipFilter, vb.dipFilter);
                out.give(va.outputFilter, vb.outputFilter);
            }
            a.sectionsBlock(y0, y0, m);
            b.sectionsBlock(y1, y1, m);
        }
    }

    // RT: steps 1 (after the input filter) to 4 of the vibrato's channel 0
    // outside tube mode, for m <= kBlock samples in place: each sample enters
    // the ring and the tap leaves it. The oscillator phases and the ring
    // accesses go sample by sample; everything between them runs a vector of
    // samples at a time, lane by lane the scalar arithmetic.
    static void tapsBlock(kwxcVibrato<T, Q>& v, T* x, int m)
    {
        typedef kwxcZine<kwxcVibrato<T, Q>::kTableSize, T, Q> Wave;
        constexpr int N = kwxcVibrato<T, Q>::kTableSize;
        // 32-bit indices in both precisions, as the scalar steps use: SSE2 has
        // no 64-bit conversions or compares, which left double in scalar code.
        typedef std::int32_t IT;
        typedef IT IVec4 __attribute__((vector_size(16)));
        typedef IT IVec2 __attribute__((vector_size(8)));
        typedef typename std::conditional<sizeof(T) == 4, IVec4, IVec2>::type IVec;
        alignas(16) T ph[kBlock], g[kBlock], d[kBlock], ra[kBlock], rb[kBlock];
        alignas(16) IT wi[kBlock], j[kBlock], j2[kBlock];
        const T* const table = v.wave.table;
        T* const ring = v.buffer[0].data;
        const int len = v.length;
        const T Lf = static_cast<T>(len);
        const T inc = v.increment;
        const T df = v.depthFactor;
        T phase = v.phase[0];
        int wp = v.writePosition[0];
        const int mv = (m + kLanes - 1) / kLanes * kLanes;
        for (int i = 0; i < m; ++i)
            ph[i] = Wave::advance(phase, inc);
        for (int i = m; i < mv; ++i)
            ph[i] = T(0);
        // Write positions: a ring of a piece or more wraps at most once in it.
        const bool longRing = len >= kBlock;
        if (!longRing) {
            for (int i = 0; i < m; ++i) {
                wi[i] = wp;
                wp = wp + 1 >= len ? 0 : wp + 1;
            }
            for (int i = m; i < mv; ++i)
                wi[i] = 0;
        }
        IVec lane;
        for (int l = 0; l < kLanes; ++l)
            lane[l] = l;
        for (int i = 0; i < mv; i += kLanes) {
            IVec w;
            if (longRing) {
                w = lane + static_cast<IT>(wp + i);
                w = w >= static_cast<IT>(len) ? w - static_cast<IT>(len) : w;
                std::memcpy(wi + i, &w, sizeof w);
            } else {
                std::memcpy(&w, wi + i, sizeof w);
            }
            const Vec p = load(ph + i);
            IVec k = __builtin_convertvector(p, IVec);
            const Vec e = p - __builtin_convertvector(k, Vec);
            k &= N - 1;
            const IVec k2 = (k + 1) & (N - 1);
            Vec t0, t1;
            for (int l = 0; l < kLanes; ++l) {
                t0[l] = table[k[l]];
                t1[l] = table[k2[l]];
            }
            const Vec val = t0 * (T(1) - e) + t1 * e;
            const Vec dv = (val + T(1)) * Lf * T(0.45) * df;
            Vec r = __builtin_convertvector(w, Vec) - dv;
            r = r < T(0) ? r + Lf : r;
            r = r >= Lf ? r - Lf : r;
            r = (r >= T(0)) & (r < Lf) ? r : T(0); // unreachable with a depth factor in 0..1
            const IVec jj = __builtin_convertvector(r, IVec);
            store(g + i, r - __builtin_convertvector(jj, Vec));
            store(d + i, dv);
            const IVec jn = jj + 1;
            const IVec jw = jn >= static_cast<IT>(len) ? IVec{} : jn;
            std::memcpy(j + i, &jj, sizeof jj);
            std::memcpy(j2 + i, &jw, sizeof jw);
        }
        for (int i = 0; i < m; ++i) {
            ring[wi[i]] = x[i];
            ra[i] = ring[j[i]];
            rb[i] = ring[j2[i]];
        }
        int i = 0;
        for (; i + kLanes <= m; i += kLanes) {
            const Vec gg = load(g + i);
            store(x + i, load(ra + i) * (T(1) - gg) + load(rb + i) * gg);
        }
        for (; i < m; ++i)
            x[i] = ra[i] * (T(1) - g[i]) + rb[i] * g[i];
        if (longRing) {
            wp += m;
            if (wp >= len)
                wp -= len;
        }
        v.phase[0] = phase;
        v.writePosition[0] = wp;
        if (m > 0)
            v.diffint.prevInput[0] = d[m - 1];
    }

    // RT: m <= kBlock vibrato outputs w through the combs and all-passes into
    // out (which may be w).
    void sectionsBlock(const T* w, T* out, int m)
    {
        T sum[kBlock];
        for (int i = 0; i < m; ++i)
            sum[i] = T(0);
        for (int k = 0; k < kCombs; ++k)
            combBlock(*comb[k], w, sum, m);
        for (int k = 0; k < kAllpasses; ++k)
            allpassBlock(*allpass[k], sum, m);
        for (int i = 0; i < m; ++i)
            out[i] = sum[i];
    }

    bool ready() const { return comb[0] != nullptr && vibrato.prepared; }

    // Read positions trailing the write positions by delay (true modulo).
    static void setSectionDelay(kwxcAllpass<T, Q>& s, int delay);

    static inline void advance(std::int32_t& position, std::int32_t size)
    {
        if (++position >= size)
            position = 0;
    }

    // RT: comb step, y[n] = w[n - D] + g y[n - D]
    static inline T combStep(kwxcAllpass<T, Q>& s, T w)
    {
        T y = s.inputHistory[s.inputRead] + s.g * s.outputHistory[s.outputRead];
        y = kwxFlushDenormal(y);
        s.inputHistory[s.inputWrite] = w;
        s.outputHistory[s.outputWrite] = y;
        advance(s.inputRead, s.size);
        advance(s.inputWrite, s.size);
        advance(s.outputRead, s.size);
        advance(s.outputWrite, s.size);
        return y;
    }

    // RT: all-pass step, z[n] = -g v[n] + (1 - g^2) (v[n - D] + g z[n - D])
    static inline T allpassStep(kwxcAllpass<T, Q>& s, T v)
    {
        T z = -s.g * v + (T(1) - s.g2) *
                              (s.inputHistory[s.inputRead] + s.g * s.outputHistory[s.outputRead]);
        z = kwxFlushDenormal(z);
        s.inputHistory[s.inputWrite] = v;
        s.outputHistory[s.outputWrite] = z;
        advance(s.inputRead, s.size);
        advance(s.inputWrite, s.size);
        advance(s.outputRead, s.size);
        advance(s.outputWrite, s.size);
        return z;
    }

    // Vectors of the sample type for the stretches; lane by lane they compute
    // what the scalar steps compute (no contraction), flush included.
    typedef T Vec __attribute__((vector_size(16)));
    static constexpr int kLanes = static_cast<int>(16 / sizeof(T));

    static inline Vec load(const T* p)
    {
        Vec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static inline void store(T* p, Vec v) { std::memcpy(p, &v, sizeof v); }

    // kwxFlushDenormal on every lane.
    static inline Vec flushLanes(Vec y) { return kwxStereoLanes<T>::flush(y); }

    // Samples from a read to the write of the same value; groups of lanes read
    // before they write, which matches the scalar order when it is kLanes or more.
    static inline bool lanesSafe(std::int32_t r, std::int32_t wr, std::int32_t size)
    {
        std::int32_t d = wr - r;
        if (d <= 0)
            d += size;
        return d >= kLanes;
    }

    // RT: sum[i] += the comb's output for input w[i], for n samples. The two
    // rings move in step, so one read and one write position serve both, and
    // the loop runs in stretches that no ring end interrupts.
    static inline void combBlock(kwxcAllpass<T, Q>& s, const T* w, T* sum, int n)
    {
        T* const ih = s.inputHistory;
        T* const oh = s.outputHistory;
        const T g = s.g;
        const std::int32_t size = s.size;
        if (s.inputRead != s.outputRead || s.inputWrite != s.outputWrite) {
            for (int i = 0; i < n; ++i)
                sum[i] = sum[i] + combStep(s, w[i]);
            return;
        }
        std::int32_t r = s.inputRead, wr = s.inputWrite;
        const bool lanes = lanesSafe(r, wr, size);
        for (int i = 0; i < n;) {
            int m = n - i;
            if (size - r < m)
                m = size - r;
            if (size - wr < m)
                m = size - wr;
            int j = 0;
            if (lanes) {
                for (; j + kLanes <= m; j += kLanes) {
                    const Vec y = flushLanes(load(ih + r + j) + g * load(oh + r + j));
                    store(ih + wr + j, load(w + i + j));
                    store(oh + wr + j, y);
                    store(sum + i + j, load(sum + i + j) + y);
                }
            }
            for (; j < m; ++j) {
                T y = ih[r + j] + g * oh[r + j];
                y = kwxFlushDenormal(y);
                ih[wr + j] = w[i + j];
                oh[wr + j] = y;
                sum[i + j] = sum[i + j] + y;
            }
            i += m;
            r += m;
            wr += m;
            if (r >= size)
                r = 0;
            if (wr >= size)
                wr = 0;
        }
        s.inputRead = s.outputRead = r;
        s.inputWrite = s.outputWrite = wr;
    }

    // RT: n samples in place through an all-pass, in stretches as combBlock.
    static inline void allpassBlock(kwxcAllpass<T, Q>& s, T* v, int n)
    {
        T* const ih = s.inputHistory;
        T* const oh = s.outputHistory;
        const T g = s.g;
        const T g2 = s.g2;
        const std::int32_t size = s.size;
        if (s.inputRead != s.outputRead || s.inputWrite != s.outputWrite) {
            for (int i = 0; i < n; ++i)
                v[i] = allpassStep(s, v[i]);
            return;
        }
        std::int32_t r = s.inputRead, wr = s.inputWrite;
        const bool lanes = lanesSafe(r, wr, size);
        const T h = T(1) - g2;
        for (int i = 0; i < n;) {
            int m = n - i;
            if (size - r < m)
                m = size - r;
            if (size - wr < m)
                m = size - wr;
            int j = 0;
            if (lanes) {
                for (; j + kLanes <= m; j += kLanes) {
                    const Vec x = load(v + i + j);
                    const Vec z = flushLanes(-g * x + h * (load(ih + r + j) + g * load(oh + r + j)));
                    store(ih + wr + j, x);
                    store(oh + wr + j, z);
                    store(v + i + j, z);
                }
            }
            for (; j < m; ++j) {
                const T x = v[i + j];
                T z = -g * x + (T(1) - g2) * (ih[r + j] + g * oh[r + j]);
                z = kwxFlushDenormal(z);
                ih[wr + j] = x;
                oh[wr + j] = z;
                v[i + j] = z;
            }
            i += m;
            r += m;
            wr += m;
            if (r >= size)
                r = 0;
            if (wr >= size)
                wr = 0;
        }
        s.inputRead = s.outputRead = r;
        s.inputWrite = s.outputWrite = wr;
    }

    static constexpr int kBlock = 64;      // samples per pass of processBlock

    kwxcVibrato<T, Q> vibrato;             // runs on its channel 0
    T gain = T(0.5);                       // RT: feedback gain g of every section
    kwxcGenfilter<T, Q> inputFilter;       // RT: 15 kHz low-pass
    T combDelay[kCombs] = {};              // nominal delays, samples
    kwxcAllpass<T, Q>* comb[kCombs] = {};  // RT: owned
    T allpassDelay[kAllpasses] = {};       // nominal delays, samples
    kwxcAllpass<T, Q>* allpass[kAllpasses] = {}; // RT: owned
    T sampleRate = T(44100);
    T spreadOffset = T(0);                 // samples at 44100 Hz (20 * spread)

private:
    void deleteSections();
    void applyDelaysAndGain();
    T shiftedDelay(T nominal, int sign) const;
};
