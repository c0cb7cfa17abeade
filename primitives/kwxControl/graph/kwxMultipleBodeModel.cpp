/*
 * Compares a test probe with a reference probe in the frequency domain and lays the result out as
 * graph curves, while three filter stages can be tried on the test probe. Probes come in through
 * add; updateBode then stores the page settings in globals, sets up the stages, filters and
 * transforms the samples and hands the curves to the graph. The globals outlive a model, and
 * kwxBodeRememberedControls reads the filter settings back from them. Saved settings take a second
 * path: saveFilterParameters appends them to a global list, from which composeArrayCode writes
 * source text.
 */
#include "kwxMultipleBodeModel.h"

#include "FFTReal.h"
#include "kwxBodeFlogger.h"
#include "kwxFilterMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// kwxBodeResetRememberedSettings repeats these starting values, so a change here belongs there
// too.
int g_iDefaultRef = 0;
int g_iDefaultTest = 0;
int g_iDefaultOverlay = 0;
bool g_smoothProbe = false;
// 0 shows magnitude and phase, 1 the probe minus the overlay, 2 the overlay minus the probe
// together with the response of each stage that is not integrated.
int g_iDisplayMode = 0;
int g_iDropDown1 = 0, g_iDropDown2 = 0, g_iDropDown3 = 0;
float g_fFreq1 = 1000.0f, g_fFreq2 = 1000.0f, g_fFreq3 = 1000.0f;
float g_fCoarseDb1 = 0.0f, g_fCoarseDb2 = 0.0f, g_fCoarseDb3 = 0.0f;
float g_fFineDb1 = 0.0f, g_fFineDb2 = 0.0f, g_fFineDb3 = 0.0f;
float g_fQ2 = 0.7f;
float g_fCoarseGainDb1 = 0.0f, g_fFineGainDb1 = 0.0f;
std::vector<kwxFilterParameters> g_filterParameterVector;

void kwxBodeResetRememberedSettings()
{
    g_iDefaultRef = g_iDefaultTest = g_iDefaultOverlay = 0;
    g_smoothProbe = false;
    g_iDisplayMode = 0;
    g_iDropDown1 = g_iDropDown2 = g_iDropDown3 = 0;
    g_fFreq1 = g_fFreq2 = g_fFreq3 = 1000.0f;
    g_fCoarseDb1 = g_fCoarseDb2 = g_fCoarseDb3 = 0.0f;
    g_fFineDb1 = g_fFineDb2 = g_fFineDb3 = 0.0f;
    g_fQ2 = 0.7f;
    g_fCoarseGainDb1 = g_fFineGainDb1 = 0.0f;
    g_filterParameterVector.clear();
}

namespace {

// A magnitude that stands for silence, or no number at all: left out of
// ranges and running sums.
inline bool special(double v)
{
    // The comparison is negated so that a NaN, which fails it, counts as special too; a plain ">
    // 1e30" would let it through.
    return !(std::fabs(v) <= 1e30);
}

const kwxGraphColour kBlack{0, 0, 0};

} // namespace

kwxMultipleBodeModel::kwxMultipleBodeModel() = default;

void kwxMultipleBodeModel::add(const double* samples, int count, float rate, const wxString& name,
                               const wxString& unit, float upperFrequency)
{
    if (count < 0)
        count = 0;
    auto record = std::make_unique<kwxBodeProbeRecord>();
    record->samples.reset(count);
    if (samples != nullptr && count > 0)
        std::copy(samples, samples + count, record->samples.data);
    record->count = count;
    record->name = name;
    record->unit = unit;
    record->upperFrequency = upperFrequency;
    records.push_back(std::move(record));
    // N and sampleRate follow the record added last. updateBode transforms N samples of both
    // selected records, so it refuses a pair in which either one is shorter than that.
    N = count;
    sampleRate = rate;
}

void kwxMultipleBodeModel::add(const float* samples, int count, float rate, const wxString& name,
                               const wxString& unit, float upperFrequency)
{
    std::vector<double> d;
    if (samples != nullptr && count > 0)
        d.assign(samples, samples + count);
    add(d.empty() ? nullptr : d.data(), count, rate, name, unit, upperFrequency);
}

int kwxMultipleBodeModel::add(const wxString& path)
{
    return kwxImportSimulatorText(path, overlays);
}

void kwxMultipleBodeModel::deleteprobes()
{
    // N and sampleRate keep their values. updateBode then stops at its index check, since no index
    // is below a count of zero.
    records.clear();
}

int kwxMultipleBodeModel::selectionFor(int remembered, int entries)
{
    // A remembered index may lie beyond a list that is now shorter; -1 then stands for no
    // selection.
    return remembered >= 0 && remembered < entries ? remembered : -1;
}

float kwxMultipleBodeModel::getRadians(float y, float x)
{
    // Division by zero is replaced by the limit of the arctangent, and 0/0 reads as +pi/2. Since
    // atan sees only the ratio, (1, 1) and (-1, -1) both give 0.785: angles are known only up to
    // multiples of pi.
    if (x == 0.0f)
        return y >= 0.0f ? 1.5707963f : -1.5707963f;
    return std::atan(y / x);
}

// Angle of (a, b) minus angle of (c, d), moved in steps of pi until it lies near e. updateBode
// passes the previous bin's phase as e, so that the curve follows on from its neighbour.
float kwxMultipleBodeModel::getRadianDiff(float a, float b, float c, float d, float e)
{
    float result = getRadians(a, b) - getRadians(c, d);
    // An infinite value would never leave the loops below, because adding or subtracting pi does
    // not change it.
    if (!std::isfinite(result) || !std::isfinite(e))
        return 0.0f;
    // The tolerance is 0.65 pi to either side. That is more than half a step, so a correction
    // cannot land beyond the opposite limit and bounce back. With result 1.5 and e = -1.0 the
    // distance is 2.5; one step gives -1.64 and a distance of 0.64.
    while (result - e > 2.042035126686096f)
        result -= 3.1415925f;
    while (result - e < -2.042035126686096f)
        result += 3.1415925f;
    return result;
}

// Types 1 and 6 share a setup name and differ only in the Q argument that composeArrayCode adds
// for 6. It checks the type before asking, so "ERROR!" does not reach the composed text.
wxString kwxMultipleBodeModel::getDropDownFilterName(int type)
{
    switch (type) {
    case 1:
    case 6:
        return "setupLP";
    case 2:
        return "setupHP";
    case 3:
        return "setupLSm";
    case 4:
        return "setupHSm";
    case 5:
        return "setupEQ";
    default:
        return "ERROR!";
    }
}

// Stores the page values in the globals, then derives the stages, the gain text and the one-shot
// code from the same controls, so that these agree. saveFilterParameters later reads the globals,
// not the page.
void kwxMultipleBodeModel::resetOverlayFilters(const kwxBodeFilterControls& c)
{
    g_iDropDown1 = c.type[0];
    g_fFreq1 = c.frequency[0];
    g_fFineDb1 = c.fineDb[0];
    g_fCoarseDb1 = c.coarseDb[0];
    g_fFineGainDb1 = c.fineGainDb1;
    g_fCoarseGainDb1 = c.coarseGainDb1;
    g_iDropDown2 = c.type[1];
    g_fFreq2 = c.frequency[1];
    g_fQ2 = c.q2;
    g_fFineDb2 = c.fineDb[1];
    g_fCoarseDb2 = c.coarseDb[1];
    g_iDropDown3 = c.type[2];
    g_fFreq3 = c.frequency[2];
    g_fFineDb3 = c.fineDb[2];
    g_fCoarseDb3 = c.coarseDb[2];

    // Lets the stages be set up before a probe has supplied a rate.
    const double rate = sampleRate > 0.0f ? sampleRate : 44100.0;
    for (int s = 0; s < 3; ++s) {
        kwxcGenfilter<double, 1>& stage = stages[s];
        // Each stage starts from no filter, so type 0, or a type the stage does not offer, keeps
        // this state instead of the previous choice. Clearing the state matters as well:
        // updateBode runs the whole probe again, and its first samples must not depend on the end
        // of the last run.
        stage.setupNONE(false);
        stage.clearState();
        const double f = c.frequency[s];
        // Both parts are in dB, so they add: coarse 6 and fine -3 give 3 dB.
        const double db = static_cast<double>(c.coarseDb[s] + c.fineDb[s]);
        switch (c.type[s]) {
        case 1:
            stage.setupLP(rate, f, 0.5);
            break;
        case 2:
            stage.setupHP(rate, f, 0.5);
            break;
        case 3:
            stage.setupLSm(rate, f, db, 0.5);
            break;
        case 4:
            stage.setupHSm(rate, f, db, 0.5);
            break;
        case 5:
            // Types 5 and 6 need a Q, which only the second stage has; elsewhere they leave the
            // stage without a filter.
            if (s == 1)
                stage.setupEQ(rate, f, db, c.q2);
            break;
        case 6:
            if (s == 1)
                stage.setupLP(rate, f, c.q2);
            break;
        default:
            break;
        }
    }
    // The overall gain sits on the first stage alone, so the probe gets it only when integrate[0]
    // is set.
    const float totalGain = c.coarseGainDb1 + c.fineGainDb1;
    stages[0].setGainDB(totalGain);
    totalGainText = wxString::Format("Total gain: %.3fdB", static_cast<double>(totalGain));

    // Writes the same setups as source text, one call per line. An EQ on the second stage at 1000
    // Hz, 3 dB and Q 0.7 gives "FILTER2.setupEQ(getSampleRate(), 1000.0, 3.000, 0.700);".
    wxString code;
    for (int s = 0; s < 3; ++s) {
        const wxString filter = wxString::Format("FILTER%d", s + 1);
        const double f = c.frequency[s];
        const double db = static_cast<double>(c.coarseDb[s] + c.fineDb[s]);
        switch (c.type[s]) {
        case 1:
            code += wxString::Format("%s.setupLP(getSampleRate(), %.1f);\n", filter, f);
            break;
        case 2:
            code += wxString::Format("%s.setupHP(getSampleRate(), %.1f);\n", filter, f);
            break;
        case 3:
            code += wxString::Format("%s.setupLSm(getSampleRate(), %.1f, %.3f);\n", filter, f, db);
            break;
        case 4:
            code += wxString::Format("%s.setupHSm(getSampleRate(), %.1f, %.3f);\n", filter, f, db);
            break;
        case 5:
            if (s == 1)
                code += wxString::Format("%s.setupEQ(getSampleRate(), %.1f, %.3f, %.3f);\n", filter, f, db,
                                         static_cast<double>(c.q2));
            break;
        case 6:
            if (s == 1)
                code += wxString::Format("%s.setupLP(getSampleRate(), %.1f, %.3f);\n", filter, f,
                                         static_cast<double>(c.q2));
            break;
        default:
            break;
        }
        if (s == 0 && c.type[0] > 0)
            code += wxString::Format("FILTER1.setGainDB(%.3f);\n", static_cast<double>(totalGain));
    }
    oneShotCode = code;
}

// Takes the settings from the globals, so it saves those of the last resetOverlayFilters call,
// then rewrites the array code for the whole list.
void kwxMultipleBodeModel::saveFilterParameters(const wxString& positionText)
{
    kwxFilterParameters p;
    p.position = kwxReadLeadingNumber(positionText.utf8_str().data());
    p.frequency[0] = g_fFreq1;
    p.frequency[1] = g_fFreq2;
    p.frequency[2] = g_fFreq3;
    p.bandGain[0] = g_fFineDb1 + g_fCoarseDb1;
    p.bandGain[1] = g_fFineDb2 + g_fCoarseDb2;
    p.bandGain[2] = g_fFineDb3 + g_fCoarseDb3;
    p.q[1] = g_fQ2;
    p.type[0] = g_iDropDown1;
    p.type[1] = g_iDropDown2;
    p.type[2] = g_iDropDown3;
    p.totalGain[0] = g_fCoarseGainDb1 + g_fFineGainDb1;
    g_filterParameterVector.push_back(p);
    composeArrayCode();
}

// Writes one {position, value} pair per saved entry, in the order of saving. Entries at positions
// 0 and 1 with 1000 and 2000 Hz give "static iARRAY freq1[] = { {0.000, 1000.000}, {1.000,
// 2000.000} };". An unknown column or stage gives the value 0.
wxString kwxMultipleBodeModel::getOneArrayString(const wxString& name, int column, int stage)
{
    wxString out = "static iARRAY " + name + "[] = {";
    bool first = true;
    for (const kwxFilterParameters& p : g_filterParameterVector) {
        float value = 0.0f;
        if (stage >= 0 && stage < 3) {
            switch (column) {
            case 0:
                value = p.frequency[stage];
                break;
            case 1:
                value = p.bandGain[stage];
                break;
            case 2:
                value = p.totalGain[stage];
                break;
            case 3:
                value = p.q[stage];
                break;
            default:
                break;
            }
        }
        if (!first)
            out += ",";
        out += wxString::Format(" {%.3f, %.3f}", p.position, static_cast<double>(value));
        first = false;
    }
    out += " };\n";
    return out;
}

void kwxMultipleBodeModel::composeArrayCode()
{
    wxString code;
    if (!g_filterParameterVector.empty()) {
        // The types of the first entry alone decide which arrays and calls are written; later
        // entries only add pairs to the arrays.
        const kwxFilterParameters& first = g_filterParameterVector.front();
        const wxString at = ", fNormalizedPotValue)";
        auto inter = [&](const char* table) { return wxString("getInterArrayValue(") + table + at; };
        // Stage 1.
        const int t1 = first.type[0];
        if (t1 > 0) {
            code += getOneArrayString("freq1", 0, 0);
            // Low and high passes have no band gain; the shelves, types 3 and 4, do.
            if (t1 >= 3)
                code += getOneArrayString("db1", 1, 0);
            code += getOneArrayString("tg1", 2, 0);
            code += "\n";
            if (t1 >= 1 && t1 <= 4) {
                code += "FILTERNAME1." + getDropDownFilterName(t1) + "(getSampleRate(), " + inter("freq1");
                if (t1 >= 3)
                    code += ", " + inter("db1");
                code += ");\n";
            }
            code += "FILTERNAME1.setGainDB(" + inter("tg1") + ");\n\n";
        }
        // Stages 2 and 3.
        for (int s = 1; s < 3; ++s) {
            const int t = first.type[s];
            if (t <= 0)
                continue;
            const wxString n = wxString::Format("%d", s + 1);
            const wxString freq = "freq" + n, db = "db" + n, q = "q" + n;
            code += getOneArrayString(freq, 0, s);
            if (t >= 3)
                code += getOneArrayString(db, 1, s);
            if (s == 1 && t >= 5)
                code += getOneArrayString(q, 3, s);
            code += "\n";
            // A type the stage has no setup for gets its arrays but no call.
            const bool known = s == 1 ? t <= 6 : t <= 4;
            if (!known)
                continue;
            code += "FILTERNAME" + n + "." + getDropDownFilterName(t) + "(getSampleRate(), " +
                    inter(freq.utf8_str().data());
            // The arguments keep a fixed order: frequency, band gain, Q. Type 5 takes both of the
            // latter, types 3 and 4 only the gain, type 6 only Q.
            if (t >= 3 && t <= 5)
                code += ", " + inter(db.utf8_str().data());
            if (t >= 5)
                code += ", " + inter(q.utf8_str().data());
            code += ");\n\n";
        }
    }
    arrayCode = code;
}

// Averages 2w bins around each bin, with w growing with k so that higher bins are smoothed over a
// wider span. At k = 100, w is 25 and bins 75..124 are averaged; at k = 0 only bins 0..4 remain,
// and the divisor is the clipped count. in and out must not overlap, since later bins still read
// earlier input.
void kwxBodeSmoothDirect(const double* in, double* out, int m)
{
    for (int k = 0; k < m; ++k) {
        const int w = k / 5 + 5;
        const int lo = std::max(0, k - w);
        const int hi = std::min(m - 1, k + w - 1);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += in[j];
        out[k] = sum / static_cast<double>(hi - lo + 1);
    }
}

// Averages over the same windows as kwxBodeSmoothDirect, but takes each sum as a difference of two
// prefix sums, so the cost does not grow with the window. Here too in and out must be separate
// arrays.
void kwxBodeSmooth(const double* in, double* out, int m)
{
    if (m <= 0)
        return;
    // Prefix sums of the ordinary bins and counts of the special ones.
    std::vector<double> sum(static_cast<std::size_t>(m) + 1, 0.0);
    std::vector<int> specials(static_cast<std::size_t>(m) + 1, 0);
    for (int j = 0; j < m; ++j) {
        const bool sp = special(in[j]);
        // sum[j + 1] covers bins 0..j. Special values count as 0, because one infinity or NaN in
        // the running sum would spoil the difference for each later window.
        sum[j + 1] = sum[j] + (sp ? 0.0 : in[j]);
        specials[j + 1] = specials[j] + (sp ? 1 : 0);
    }
    for (int k = 0; k < m; ++k) {
        const int w = k / 5 + 5;
        const int lo = std::max(0, k - w);
        const int hi = std::min(m - 1, k + w - 1);
        // The counts differ exactly when the window holds a special value. It is then added up
        // directly, so that the value shows in its own windows and in no others.
        if (specials[hi + 1] != specials[lo]) {
            double s = 0.0;
            for (int j = lo; j <= hi; ++j)
                s += in[j];
            out[k] = s / static_cast<double>(hi - lo + 1);
        } else {
            out[k] = (sum[hi + 1] - sum[lo]) / static_cast<double>(hi - lo + 1);
        }
    }
}

bool kwxMultipleBodeModel::updateBode(kwxGraphModel& graph, const kwxBodeUpdateInputs& in)
{
    // The choices are remembered before the checks below, so they are kept even when nothing can
    // be drawn.
    g_iDefaultOverlay = in.overlay;
    g_iDefaultRef = in.reference;
    g_iDefaultTest = in.test;
    g_smoothProbe = in.smooth;
    resetOverlayFilters(in.filters);
    g_iDisplayMode = in.displayMode;

    const int count = static_cast<int>(records.size());
    // The index checks must come before the records are accessed, and the transform needs a length
    // that is a power of two.
    if (in.reference < 0 || in.reference >= count || in.test < 0 || in.test >= count || !kwxBodeIsPowerOfTwo(N))
        return false;
    const kwxBodeProbeRecord& test = *records[in.test];
    const kwxBodeProbeRecord& ref = *records[in.reference];
    if (test.count < N || ref.count < N)
        return false;

    // Bins 0 to N/2 - 1 are used; the one at half the sample rate is left out. With N = 1024 at
    // 48000 Hz that makes 512 bins, 46.875 Hz apart.
    const int half = N / 2;
    for (kwxSafeStorage<double>* s : {&magnitude, &phase, &simulator, &difference, &zeroLine, &mean})
        s->reset(half);
    for (kwxSafeStorage<double>& s : filterCurves)
        s.reset(half);

    // The probe through every stage that is integrated, as the program would.
    const int* type = in.filters.type;
    const bool* integrate = in.filters.integrate;
    // A copy is filtered, so the record keeps its samples and the next update starts again from
    // the unfiltered probe.
    std::vector<double> probe(test.samples.data, test.samples.data + N);
    for (double& x : probe) {
        if (integrate[0])
            x = stages[0].inline_process_1st_denorm(x, 0);
        // Types 5 and 6 are second-order filters and need the matching process call; the others
        // run through the first-order one.
        if (integrate[1])
            x = type[1] >= 5 ? stages[1].inline_process_2nd_denorm(x, 0) : stages[1].inline_process_1st_denorm(x, 0);
        if (integrate[2])
            x = stages[2].inline_process_1st_denorm(x, 0);
    }
    FFTReal<double> fft(N);
    std::vector<double> fp(static_cast<std::size_t>(N)), fr(static_cast<std::size_t>(N));
    fft.do_fft(fp.data(), probe.data());
    fft.do_fft(fr.data(), ref.samples.data);

    auto re = [half](const std::vector<double>& f, int k) { return f[k]; };
    // FFTReal puts the real parts in f[0..N/2] and the negated imaginary parts of bins 1 to N/2 -
    // 1 behind them. f[half] is therefore still a real part, and bin 0 has no imaginary one.
    auto im = [half](const std::vector<double>& f, int k) { return k == 0 ? 0.0 : -f[half + k]; };

    if (in.displayMode == 2) {
        std::vector<double> impulse(static_cast<std::size_t>(N), 0.0), out(static_cast<std::size_t>(N)),
            fi(static_cast<std::size_t>(N)), fo(static_cast<std::size_t>(N));
        // A single 1 followed by zeros has the same magnitude in each bin, so the output spectrum
        // divided by it is the stage's own response.
        impulse[0] = 1.0;
        fft.do_fft(fi.data(), impulse.data());
        for (int s = 0; s < 3; ++s) {
            // An integrated stage already acts on the probe and gets no curve. Its state also
            // holds the end of the probe, whereas a stage left out above is still cleared and can
            // take the impulse.
            if (integrate[s])
                continue;
            for (int n = 0; n < N; ++n)
                out[n] = (s == 1 && type[1] >= 5) ? stages[s].inline_process_2nd_denorm(impulse[n], 0)
                                                  : stages[s].inline_process_1st_denorm(impulse[n], 0);
            fft.do_fft(fo.data(), out.data());
            for (int k = 0; k < half; ++k) {
                // The factor 10000 cancels in o / i; it only sets how small a magnitude is next to
                // the 0.0001 that replaces zero.
                float i = static_cast<float>(std::hypot(re(fi, k), im(fi, k))) * 10000.0f;
                if (i == 0.0f)
                    i = 0.0001f;
                const float o = static_cast<float>(std::hypot(re(fo, k), im(fo, k))) * 10000.0f;
                filterCurves[s].data[k] = kwxGainToDb(o / i);
            }
        }
    }

    for (int k = 0; k < half; ++k) {
        const float pr = static_cast<float>(re(fp, k)), pi = static_cast<float>(im(fp, k));
        const float rr = static_cast<float>(re(fr, k)), ri = static_cast<float>(im(fr, k));
        const float p = std::sqrt(pr * pr + pi * pi) * 10000.0f;
        float r = std::sqrt(rr * rr + ri * ri) * 10000.0f;
        // Keeps the division defined in a bin where the reference has no content.
        if (r == 0.0f)
            r = 0.0001f;
        magnitude.data[k] = kwxGainToDb(p / r);
        // Each bin is unwrapped against the one before, so the loop must run upwards; bin 0 is
        // measured against 0.
        const float previous = k == 0 ? 0.0f : static_cast<float>(phase.data[k - 1]);
        phase.data[k] = getRadianDiff(pi, pr, ri, rr, previous);
    }
    if (in.smooth) {
        // The smoother reads bins on both sides of the one it writes, hence the copy. The phase is
        // left unsmoothed.
        std::vector<double> copy(magnitude.data, magnitude.data + half);
        kwxBodeSmooth(copy.data(), magnitude.data, half);
    }

    const float rate = sampleRate;
    auto binFrequency = [&](int k) { return static_cast<double>(k) * rate / N; };
    // Finds the range over the drawn frequencies only, so that bins outside 10 to 30000 Hz cannot
    // stretch the axis. With no usable bin both ends stay 0, which the graph widens to +-1.
    auto rangeOf = [&](const double* v, float& lo, float& hi) {
        bool any = false;
        lo = hi = 0.0f;
        for (int k = 0; k < half; ++k) {
            const double f = binFrequency(k);
            if (f < 10.0 || f > 30000.0 || special(v[k]))
                continue;
            const float x = static_cast<float>(v[k]);
            lo = any ? std::min(lo, x) : x;
            hi = any ? std::max(hi, x) : x;
            any = true;
        }
    };

    graph.xDrawMin = 10.0f;
    graph.xDrawMax = 30000.0f;
    float lo, hi;
    for (int axis = 0; axis < 2; ++axis) {
        graph.setUnitX("Hz", axis);
        graph.setUnitY(axis == 0 ? "dB" : "Radians", axis);
        graph.xMin[axis] = 0.0f;
        graph.xMax[axis] = 0.5f * rate;
        rangeOf(axis == 0 ? magnitude.data : phase.data, lo, hi);
        // Leaves 10 % of the span free on each side: -20..0 dB becomes -22..2.
        graph.yMin[axis] = lo - 0.1f * (hi - lo);
        graph.yMax[axis] = hi + 0.1f * (hi - lo);
        graph.alinearityX[axis] = 8.0f;
    }
    graph.templateDirty = true;
    // REFRESH_LATER leaves the recomposing to the next paint, so the curves and scales can be set
    // one after another first.
    graph.setData(magnitude.data, half, REFRESH_LATER, 0, kBlack, 0);
    graph.setData(phase.data, half, REFRESH_LATER, 1, kwxGraphColour{170, 50, 50}, 1);
    graph.axisColour[1] = kwxGraphColour{160, 80, 80};
    graph.axisColourSet[1] = true;

    const int ov = in.overlay;
    if (ov >= 0 && ov < static_cast<int>(overlays.size())) {
        const IMPORTED_OVERLAY& o = *overlays[ov];
        if (o.count > 0) {
            // The first point at or above each bin; the answer only moves forward.
            int j = 0;
            for (int k = 0; k < half; ++k) {
                const double f = binFrequency(k);
                // Relies on the overlay's frequencies rising. Values are not interpolated: with
                // points at 100 and 200 Hz, a bin at 150 Hz takes the value at 200. The negated
                // test also steps over a NaN frequency, and bins past the last point get 0.
                while (j < o.count && !(o.frequencies.data[j] >= f))
                    ++j;
                simulator.data[k] = j < o.count ? o.values.data[j] : 0.0;
            }
            graph.setData(simulator.data, half, REFRESH_LATER, 2, kwxGraphColour{100, 100, 150}, 0);
        }
    } else {
        // A null pointer with count 0 hides the curve. The cast is needed because a bare nullptr
        // fits the float and the double overload equally well.
        graph.setData(static_cast<const double*>(nullptr), 0, REFRESH_LATER, 2, kBlack, 0);
    }

    if (in.displayMode == 1 || in.displayMode == 2) {
        for (int n = 0; n < 3; ++n)
            graph.setData(static_cast<const double*>(nullptr), 0, REFRESH_LATER, n, kBlack, 0);
        // Starting at -1 and 1 keeps the axis at least -1.5..1.5 after the margin below, so small
        // differences are not blown up to full height.
        double least = -1.0, greatest = 1.0, weighted = 0.0, weights = 0.0;
        for (int k = 0; k < half; ++k) {
            // Mode 2 turns the sign: it shows the gain that would carry the probe to the overlay,
            // to be compared with the filter curves in the same graph.
            const double d = in.displayMode == 1 ? magnitude.data[k] - simulator.data[k]
                                                 : simulator.data[k] - magnitude.data[k];
            difference.data[k] = d;
            zeroLine.data[k] = 0.0;
            // The value is still stored for the curve, but must not enter the range or the mean.
            if (special(d))
                continue;
            const double f = binFrequency(k);
            if (f >= 30.0 && f <= 20000.0) {
                least = std::min(least, d);
                greatest = std::max(greatest, d);
            }
            if (f >= 30.0 && f <= 12000.0) {
                // Low frequencies weigh more: the weight is about 0.37 at 6000 Hz and 0.14 at
                // 12000 Hz, where the sum ends.
                const double w = std::exp(-f / 6000.0);
                weighted += w * d;
                weights += w;
            }
        }
        // With no bin in the band the weights add up to 0, and the mean line falls on 0 instead of
        // dividing by zero.
        const double m = weights != 0.0 ? weighted / weights : 0.0;
        for (int k = 0; k < half; ++k)
            mean.data[k] = m;
        // Replaces the magnitude's range set above, so this block has to follow the general axis
        // setup. All three curves now use the left axis, curve 1 included, which held the phase on
        // the right.
        graph.yMin[0] = static_cast<float>(least - 0.5);
        graph.yMax[0] = static_cast<float>(greatest + 0.5);
        graph.templateDirty = true;
        graph.setData(difference.data, half, REFRESH_LATER, 0, kBlack, 0);
        graph.setData(zeroLine.data, half, REFRESH_LATER, 1, kwxGraphColour{0, 100, 0}, 0);
        graph.setData(mean.data, half, REFRESH_LATER, 2, kwxGraphColour{100, 0, 0}, 0);
    }

    if (in.displayMode == 2) {
        const kwxGraphColour colours[3] = {{0, 0, 128}, {0, 128, 128}, {128, 0, 128}};
        for (int s = 0; s < 3; ++s) {
            // Curves 3 to 5 belong to the stages by position. Hiding an integrated stage's curve
            // also removes one drawn before the stage was integrated.
            if (integrate[s])
                graph.setData(static_cast<const double*>(nullptr), 0, REFRESH_LATER, 3 + s, kBlack, 0);
            else
                graph.setData(filterCurves[s].data, half, REFRESH_LATER, 3 + s, colours[s], 0);
        }
    }
    return true;
}
