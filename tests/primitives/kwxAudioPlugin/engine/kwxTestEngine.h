/*
 * Provides an engine that tests can run without a GUI, filled with modules that keep a record of
 * each call. TestEngine registers the rows of kTestStock through appendRow, which hands the engine
 * one makeRecording factory for float and one for double. The modules those factories build are
 * RecordingModule objects, and a test reaches them by chain position through module() to read
 * counters or to set marks before processing. The row order of kTestStock is shared by the
 * factories, the enumerators and the registration calls, so the three must change together.
 */
#pragma once
// A concrete engine over a small test stock, and test modules that record what
// the engine hands them. Shared by the engine's tests.
#include "MODULE_CORE_CATEGORIES.h"
#include "kwxcGenericNative.h"
#include "kwxcModuleCore.h"

#include <cstring>
#include <string>
#include <vector>
#include <wx/gdicmn.h>

namespace kwxtest {

// A module with a name, a splitter kind and a default channel count. It
// passes samples through, counts calls and remembers what it saw. The base's
// fade-in is switched off so outputs stay exact.
template <typename T, int Q>
class RecordingModule : public kwxcModuleCore<T, Q>
{
public:
    // Keeps the name pointer without copying the text, so the string must outlive the module; the
    // literals in kTestStock do.
    RecordingModule(II_miscModuleEngine* engine, const char* name, int kind, int channels)
        : kwxcModuleCore<T, Q>(engine), m_name(name), m_kind(kind), m_channels(channels)
    {
    }

    const char* getName() override { return m_name; }
    int getCategory() override { return 6; }
    int isSplitterModule() override { return m_kind; }
    kwxModulePanel* OnGetGUI(kwxGenericGUI*, wxPoint&) override { return nullptr; }
    bool OnSetPreset(char*, int) override { return true; }
    int OnGetPresetSize() override { return 4; }
    // Returns a new zeroed buffer on each call, as long as OnGetPresetSize reports; change both
    // together.
    char* OnGetPreset() override { return new char[4]{}; }
    int OnDefaultProcessingChannels() override { return m_channels; }
    void fadeInStreamIfNeeded(kwxSafeStorage<T>*, int, int, bool) override {}
    void OnPrepare() override
    {
        ++prepareCount;
        preparedRate = this->getSampleRate();
    }
    bool OnParamFromCore(int id, float& f, int&, bool&) override
    {
        // Every test module has parameter 1 (kind float in the default table).
        if (id != 1)
            return false;
        f = 1.0f;
        return true;
    }
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override
    {
        ++calls;
        lastChannels = channelCount;
        // An empty block still counts as a call, but first0 and first1 keep their earlier values
        // because there is no sample to read.
        if (frames > 0) {
            first0 = channels[0].data[0];
            // -99 stands for "no second channel", which a test can tell apart from a silent one
            // reading 0.
            first1 = channelCount > 1 ? channels[1].data[0] : T(-99);
        }
        // Runs after the input was recorded: the buffers are processed in place, so marking first
        // would make first0 show the mark.
        if (writeMarks) {
            for (int i = 0; i < frames; ++i) {
                channels[0].data[i] = mark0;
                if (channelCount > 1)
                    channels[1].data[i] = mark1;
            }
        }
    }
    // Sums both branches into main sample by sample, so 1 in a and 2 in b give 3. It records no
    // first samples and writes no marks.
    void processSamplesFX(kwxSafeStorage<T>* a, kwxSafeStorage<T>* b, kwxSafeStorage<T>* main, int frames,
                          int channelCount) override
    {
        ++calls;
        lastChannels = channelCount;
        for (int c = 0; c < channelCount; ++c)
            for (int i = 0; i < frames; ++i)
                main[c].data[i] = a[c].data[i] + b[c].data[i];
    }

    const char* m_name;
    int m_kind;
    int m_channels;
    int prepareCount = 0;
    float preparedRate = 0.0f;
    int calls = 0;
    int lastChannels = 0;
    T first0 = 0;
    T first1 = 0;
    bool writeMarks = false;
    T mark0 = 0;
    T mark1 = 0;
};

struct StockRow
{
    const char* name;
    int kind;
    int channels;
};

// X, P, Q, Y, T: ordinary stereo modules; M: a merge point; S: a mono module.
inline const StockRow kTestStock[] = {
    {"X", 0, 2}, {"P", 0, 2}, {"Q", 0, 2}, {"Y", 0, 2}, {"T", 0, 2}, {"M", 3, 2}, {"S", 0, 1},
};
// Each enumerator equals its row's position in kTestStock, so kM is 5 and names the row of kind 3.
enum TestStockIndex
{
    kX,
    kP,
    kQ,
    kY,
    kT,
    kM,
    kS,
};

// The row is a template argument because a factory receives nothing but the engine; each N
// therefore gets a function of its own.
template <typename T, int Q, int N>
kwxcModuleCore<T, Q>* makeRecording(II_miscModuleEngine* engine)
{
    return new RecordingModule<T, Q>(engine, kTestStock[N].name, kTestStock[N].kind, kTestStock[N].channels);
}

template <int N>
void appendRow(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, kTestStock[N].name, 6, &makeRecording<float, 0, N>, &makeRecording<double, 1, N>);
}

template <typename T, int Q>
class TestEngine : public kwxcGenericNative<T, Q>
{
public:
    // Called from this constructor's body, where virtual calls already reach the overrides below;
    // from the base constructor they would not.
    TestEngine() : kwxcGenericNative<T, Q>(nullptr) { this->postCtor(-1, -1); }
    // Modules are deleted here, while the engine is still a complete TestEngine.
    ~TestEngine() override { this->deleteCurrentModules(this->automationMap, this->moduleChain); }

    wxSize getGUISize() override { return wxSize(750, 128); }
    wxString getAboutCopyrights() override { return wxString(); }
    wxString getAboutCredits() override { return wxString(); }
    wxString getHelpFile() override { return wxString(); }
    void OnOpenAbout(wxWindow*) override {}
    wxString OnGetProgramFileSuffix() override { return wxString("test"); }
    kwxGenericGUI* OnCreateGUI(wxWindow*) override { return nullptr; }
    void OnDestroyGUI() override {}
    void OnRefreshGUI() override {}
    const char* getEditionFileformatTag() override { return "TEST"; }
    bool isAcceptableEditionFileformatTag(const char* tag) override { return std::strncmp(tag, "TEST", 4) == 0; }
    void LoadModuleCoreCategories() override { this->moduleCategories.emplace_back(6, wxString("Tools"), 13); }
    void LoadModuleCoreList() override
    {
        // N must be a compile-time constant, so a new row in kTestStock needs its own line here.
        appendRow<0>(this->moduleStock);
        appendRow<1>(this->moduleStock);
        appendRow<2>(this->moduleStock);
        appendRow<3>(this->moduleStock);
        appendRow<4>(this->moduleStock);
        appendRow<5>(this->moduleStock);
        appendRow<6>(this->moduleStock);
    }

    // The cast is unchecked: the position must hold a stock module, not one of the splitters that
    // names() abbreviates. A position outside the chain, negative ones included, makes at() throw.
    RecordingModule<T, Q>* module(int position)
    {
        return static_cast<RecordingModule<T, Q>*>(this->getModuleChain().at(static_cast<std::size_t>(position)));
    }
    // Joins the chain into one string to compare, for example "XaPbQM" for X, splitter a, P,
    // splitter b, Q, M.
    std::string names()
    {
        std::string s;
        for (auto* m : this->getModuleChain()) {
            const std::string n = m->getName();
            s += n == "utl_splitter_a" ? "a" : n == "utl_splitter_b" ? "b" : n;
        }
        return s;
    }
    kwxAutoParamList& map() { return this->automationMap; }
    const auto& midiIndex() { return this->midiLookup; }
};

} // namespace kwxtest
