#pragma once
// The computations of the multiple-Bode presenter, without its window: probe
// records and simulator curves, the frequency-response update that fills the
// graph, the smoothing, the three filter stages fitted by hand and the two
// source texts they export. The dialog reads its controls into
// kwxBodeUpdateInputs, calls updateBode with its graph and shows the texts.
//
// The settings the dialog remembers between openings are process-wide (g_...)
// and written here; the dialog loads them into its controls when it is built.
#include "kwxGraphModel.h"
#include "kwxSimulatorImport.h"

#include "kwxSafeStorage.h"
#include "kwxcGenfilter.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

// Remembered settings.
extern int g_iDefaultRef;
extern int g_iDefaultTest;
extern int g_iDefaultOverlay;
extern bool g_smoothProbe;
extern int g_iDisplayMode;
extern int g_iDropDown1, g_iDropDown2, g_iDropDown3;
extern float g_fFreq1, g_fFreq2, g_fFreq3;
extern float g_fCoarseDb1, g_fCoarseDb2, g_fCoarseDb3;
extern float g_fFineDb1, g_fFineDb2, g_fFineDb3;
extern float g_fQ2;
extern float g_fCoarseGainDb1, g_fFineGainDb1;

// One press of "Enter": the stages' settings at an array position.
struct kwxFilterParameters
{
    double position = 0.0;
    float frequency[3] = {0, 0, 0};
    float bandGain[3] = {0, 0, 0}; // coarse + fine dB
    float q[3] = {0, 0, 0};        // stage 2 only
    std::int32_t type[3] = {0, 0, 0};
    float totalGain[3] = {0, 0, 0}; // stage 1 only
};
extern std::vector<kwxFilterParameters> g_filterParameterVector;

// Back to the values of a fresh process (for tests).
void kwxBodeResetRememberedSettings();

// What the three filter pages show. Index 0 .. 2 is stage 1 .. 3.
struct kwxBodeFilterControls
{
    int type[3] = {0, 0, 0};
    float frequency[3] = {1000.0f, 1000.0f, 1000.0f};
    float coarseDb[3] = {0, 0, 0};
    float fineDb[3] = {0, 0, 0};
    float q2 = 0.7f;
    float coarseGainDb1 = 0.0f;
    float fineGainDb1 = 0.0f;
    bool integrate[3] = {false, false, false};
};

// What "Update display!" reads from the dialog.
struct kwxBodeUpdateInputs
{
    int reference = 0;  // selection of choice 10001 (-1: none)
    int test = 0;       // of choice 10005
    int overlay = 0;    // of choice 10002
    bool smooth = false;
    int displayMode = 0;
    kwxBodeFilterControls filters;
};

struct kwxBodeProbeRecord
{
    kwxSafeStorage<double> samples;
    int count = 0;
    wxString name;
    wxString unit;
    float upperFrequency = 0.0f;
};

class kwxMultipleBodeModel
{
public:
    kwxMultipleBodeModel();

    // A probe record (samples copied); N and the sample rate become its own.
    void add(const double* samples, int count, float sampleRate, const wxString& name, const wxString& unit,
             float upperFrequency);
    void add(const float* samples, int count, float sampleRate, const wxString& name, const wxString& unit,
             float upperFrequency);
    // Simulator curves from a text export; answers how many were added. The
    // dialog appends their names to choice 10002 and selects
    // selectionFor(g_iDefaultOverlay, overlays.size()).
    int add(const wxString& path);
    void deleteprobes();

    // A remembered index when it names an entry, else -1 (no selection).
    static int selectionFor(int remembered, int entries);
    // "Update display!" is enabled once a record exists.
    bool canUpdate() const { return !records.empty(); }

    // The frequency-response update. Answers false and leaves the graph as it
    // was when the selected records do not exist, are shorter than N, or N is
    // not a power of two.
    bool updateBode(kwxGraphModel& graph, const kwxBodeUpdateInputs& inputs);

    // Sets the stages up from the pages, remembers their values and writes
    // the "Total gain" text and the one-shot code.
    void resetOverlayFilters(const kwxBodeFilterControls& controls);
    // "Enter": one record from the remembered values at the typed position.
    void saveFilterParameters(const wxString& positionText);
    void composeArrayCode();

    static wxString getOneArrayString(const wxString& name, int column, int stage);
    static wxString getDropDownFilterName(int type);
    static float getRadians(float y, float x);
    static float getRadianDiff(float a, float b, float c, float d, float e);

    std::vector<std::unique_ptr<kwxBodeProbeRecord>> records;
    std::vector<std::unique_ptr<IMPORTED_OVERLAY>> overlays;
    int N = 0;
    float sampleRate = 0.0f;

    kwxSafeStorage<double> magnitude, phase, simulator, difference, zeroLine, mean;
    kwxSafeStorage<double> filterCurves[3];
    kwxcGenfilter<double, 1> stages[3];

    wxString totalGainText; // "Total gain: %.3fdB"
    wxString oneShotCode;   // control 10015
    wxString arrayCode;     // control 10029
};

// The smoothing of the magnitudes: out[k] is the mean of in[k + i] for
// i = -w .. w - 1 inside 0 .. m - 1, w = k / 5 + 5. Running sums; windows
// holding silent (-FLT_MAX) or non-finite bins are summed directly.
void kwxBodeSmooth(const double* in, double* out, int m);
// The same by direct summation of every window.
void kwxBodeSmoothDirect(const double* in, double* out, int m);
