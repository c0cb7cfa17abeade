/*
 * Checks how a format wrapper hands calls on to the engines in its float and double slots.
 * Recording engines append a line for calls such as prepare and process to one shared log, so the
 * order across engines can be compared as a whole. The fixture can put five engines into slots,
 * and a test then selects one as current before calls meant for a single engine. Some calls go to
 * all engines, some to the current one, and some the wrapper answers itself. The log keeps
 * growing, so tests clear it between steps.
 */
#include "kwxFormatWrapperLive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call an engine receives, in one log shared by all engines.
class RecordingEngine : public kwxFormatWrapper
{
public:
    // The log is held by reference and must outlive the engine.
    RecordingEngine(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}

    bool prepareProcessing() override
    {
        log.push_back(name + ":prepare");
        return prepareAnswer;
    }
    bool unprepareProcessing() override
    {
        log.push_back(name + ":unprepare");
        return true;
    }
    void setChannels(int n) override { log.push_back(name + ":channels" + std::to_string(n)); }
    void setExternalSampleRate(float r) override { log.push_back(name + ":rate" + std::to_string(int(r))); }
    void enableLimiter(bool on) override { log.push_back(name + ":limiter" + (on ? "1" : "0")); }
    void setMidiAwareGlobally(bool on) override { log.push_back(name + ":midiaware" + (on ? "1" : "0")); }
    void doSkipProcessing(bool fast, bool zero) override
    {
        log.push_back(name + ":skip" + (fast ? "1" : "0") + (zero ? "1" : "0"));
    }
    void dontSkipProcessing() override { log.push_back(name + ":noskip"); }
    void forcefullyRemoveModuleFromStock(const char* type) override { log.push_back(name + ":remove " + type); }
    void processReplacing32bit(float**, float**, int frames) override
    {
        log.push_back(name + ":process" + std::to_string(frames));
    }
    void processReplacing32bit(float*, int frames, int channels) override
    {
        log.push_back(name + ":interleaved" + std::to_string(frames) + "x" + std::to_string(channels));
    }
    bool processMidiMessage(unsigned char s, unsigned char, unsigned char) override
    {
        log.push_back(name + ":midi" + std::to_string(s));
        return true;
    }
    void scheduleFadeWholeChunk(bool in) override { log.push_back(name + (in ? ":fadein" : ":fadeout")); }
    // These answers leave no log line. Several differ from the wrapper's own fixed results, such
    // as bank 7 against -1, so an answer that came from an engine can be told by its value.
    wxString getPref(kwxTextFile*, const wxString&, const wxString&) override { return "engine"; }
    int getCurrentlySelectedBank() override { return 7; }
    bool paramToCoreDefault(int id, float) override { return id == 28; }
    int getCurrentModuleNumber() override { return 5; }
    wxString getAboutCredits() override { return "credits " + wxString(name); }

    void OnSendAutomationToHost(int, float, float, float) override {}
    void OnSendAutomationToHost(int, int, int, int) override {}
    void OnSendAutomationToHost(int, bool) override {}
    wxString OnGetFormatType() override { return "engine"; }
    void OnSendAutomationToHostBegin(int) override {}
    void OnSendAutomationToHostEnd(int) override {}

    std::string name;
    std::vector<std::string>& log;
    bool prepareAnswer = true;
};

class Wrapper : public kwxFormatWrapperLive
{
};

class FormatWrapper : public ::testing::Test
{
protected:
    // Declared before the engines, which bind a reference to it while the members are constructed
    // in order.
    std::vector<std::string> log;
    RecordingEngine f0{"f0", log}, d0{"d0", log}, f1{"f1", log}, d3{"d3", log}, f127{"f127", log};
    Wrapper w;

    // Slot 0 has both precisions, 1 only float, 3 only double, and 127 is the last index, so a
    // walk has to pass empty entries and still reach the end.
    void fill()
    {
        w.m_pEngineFloat[0] = &f0;
        w.m_pEngineDouble[0] = &d0;
        w.m_pEngineFloat[1] = &f1;
        w.m_pEngineDouble[3] = &d3;
        w.m_pEngineFloat[127] = &f127;
    }
};

} // namespace

TEST_F(FormatWrapper, EveryEngineInSlotOrder)
{
    fill();
    w.selectEngine(0, 0);
    w.setChannels(2);
    // Slots go upwards, and within a slot the float engine comes before the double one.
    EXPECT_EQ(log, (std::vector<std::string>{"f0:channels2", "d0:channels2", "f1:channels2", "d3:channels2",
                                              "f127:channels2"}));
    log.clear();
    w.setExternalSampleRate(48000.0f);
    w.enableLimiter(true);
    w.setMidiAwareGlobally(false);
    w.doSkipProcessing(true, false);
    w.dontSkipProcessing();
    EXPECT_EQ(log.size(), 25u);
    EXPECT_EQ(log[5], "f0:limiter1");
    EXPECT_EQ(log[15], "f0:skip10");
    EXPECT_EQ(log[24], "f127:noskip");

    log.clear();
    // Audio and MIDI go to the selected engine alone. The recording engine ignores the buffers, so
    // null will do; 0x90 is logged as 144.
    w.processReplacing32bit(nullptr, nullptr, 64);
    w.processReplacing32bit(nullptr, 32, 2);
    EXPECT_TRUE(w.processMidiMessage(0x90, 1, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"f0:process64", "f0:interleaved32x2", "f0:midi144"}));

    log.clear();
    w.forcefullyRemoveModuleFromStock("wah");
    // Only slot 0 is told, although three more engines are present.
    EXPECT_EQ(log, (std::vector<std::string>{"f0:remove wah", "d0:remove wah"}));
}

TEST_F(FormatWrapper, PrepareStopsAtTheFirstFailure)
{
    fill();
    f1.prepareAnswer = false;
    EXPECT_FALSE(w.prepareProcessing());
    // The walk runs f0, d0, f1 and ends there, so d3 and f127 stay unprepared and the whole call
    // answers false.
    EXPECT_EQ(log, (std::vector<std::string>{"f0:prepare", "d0:prepare", "f1:prepare"}));

    log.clear();
    f1.prepareAnswer = true;
    f0.prepareAnswer = false;
    EXPECT_FALSE(w.prepareProcessing());
    EXPECT_EQ(log, (std::vector<std::string>{"f0:prepare"})) << "double 0 and higher slots are not prepared";

    log.clear();
    f0.prepareAnswer = true;
    EXPECT_TRUE(w.prepareProcessing());
    EXPECT_EQ(log.size(), 5u);
    EXPECT_TRUE(w.unprepareProcessing());
}

TEST_F(FormatWrapper, FixedResultsNeverReachAnEngine)
{
    fill();
    w.selectEngine(0, 0);
    EXPECT_TRUE(w.getPref(nullptr, "key", "default").empty());
    // All bits set, which is -1 as an unsigned value; the default of 12 is not handed back.
    EXPECT_EQ(w.getPref(nullptr, "key", 12u), 4294967295u);
    EXPECT_EQ(w.getCurrentlySelectedBank(), -1);
    EXPECT_EQ(w.getCurrentlySelectedPreset(), -1);
    // The list is empty but not null, so a caller may walk it without a null check.
    ASSERT_NE(w.getAutoParamList(), nullptr);
    EXPECT_TRUE(w.getAutoParamList()->empty());
    EXPECT_EQ(w.savePresetToBank("b", 1, "p", 2), 0);
    EXPECT_EQ(w.importProgram("x"), -1);
    EXPECT_EQ(w.newBank(), -1);
    EXPECT_FALSE(w.isLimiterEnabled());
    EXPECT_FALSE(w.isRunningQualityMode());
    EXPECT_EQ(w.findFirstModule(nullptr), nullptr);
    EXPECT_EQ(w.findFirstFromStock(nullptr), -1);
    EXPECT_EQ(w.getControlCallbacks(), nullptr);
    EXPECT_EQ(w.getAutomatableParameterInfo(0), nullptr);
    EXPECT_TRUE(w.OnGetProgramFileSuffix().empty());
    char* block = nullptr;
    int size = 0;
    EXPECT_FALSE(w.getPreset(&block, &size));
    // The current engine answers the forwarded ones.
    EXPECT_TRUE(w.paramToCoreDefault(28, 1.0f));
    EXPECT_EQ(w.getCurrentModuleNumber(), 5);
    EXPECT_EQ(w.getAboutCredits(), "credits f0");
    EXPECT_TRUE(log.empty());
}

TEST_F(FormatWrapper, WithoutEnginesNothingIsDereferenced)
{
    // With no engine to refuse, the walk ends in success.
    EXPECT_TRUE(w.prepareProcessing());
    EXPECT_TRUE(w.unprepareProcessing());
    w.setChannels(2);
    w.enableLimiter(true);
    w.forcefullyRemoveModuleFromStock("wah");
    float buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // 4 frames of 2 channels cover all 8 floats, which start at 1 so that silence has to be
    // written. The later call with null channel arrays must return without touching them.
    w.processReplacing32bit(buffer, 4, 2);
    for (float v : buffer)
        EXPECT_EQ(v, 0.0f) << "no engine: silence";
    w.processReplacing32bit(nullptr, nullptr, 64);
    EXPECT_FALSE(w.processMidiMessage(0x90, 1, 2));
    EXPECT_FALSE(w.paramToCoreDefault(28, 1.0f));
    EXPECT_EQ(w.getCurrentModuleNumber(), 0);
    EXPECT_EQ(w.getCriticalSectionGUI(), nullptr);
    EXPECT_EQ(w.getInternalSampleRate(), 44100.0f);
    EXPECT_EQ(w.indexOfModuleCore(nullptr), -2);
    // Filled beforehand, so the empty result shows that a terminator was written.
    char name[8] = "xxxxxxx";
    w.getProgramName(name);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(w.OnGetVendor(), "");
    EXPECT_TRUE(log.empty());
}

TEST_F(FormatWrapper, SelectEngineChecksItsArguments)
{
    fill();
    // The second argument picks the table: 0 float, 1 double. A 2 names neither and clears the
    // selection, as does an empty slot.
    w.selectEngine(3, 1);
    EXPECT_EQ(w.m_pCurrentEngine, &d3);
    w.selectEngine(0, 2);
    EXPECT_EQ(w.m_pCurrentEngine, nullptr);
    w.selectEngine(5, 0);
    EXPECT_EQ(w.m_pCurrentEngine, nullptr) << "empty slot";
    for (int bad : {-1, 128, 100000}) {
        // A good selection comes first, so that the null afterwards is the work of the bad index.
        // Valid ones run from 0 to 127, which makes 128 the first past the end.
        w.selectEngine(0, 0);
        w.selectEngine(bad, 0);
        EXPECT_EQ(w.m_pCurrentEngine, nullptr) << bad;
    }
    EXPECT_TRUE(log.empty()) << "no engine is told of the selection";
}

TEST_F(FormatWrapper, EngineSwitchHappensAtABlockBoundary)
{
    fill();
    w.selectEngine(0, 0);
    EXPECT_FALSE(w.requestEngineSwitch(2, 0)) << "empty slot refused";
    EXPECT_FALSE(w.requestEngineSwitch(0, 5));
    // An accepted request is only marked as pending; the current engine stays until a block is
    // processed.
    EXPECT_TRUE(w.requestEngineSwitch(0, 1));
    EXPECT_TRUE(w.hasPendingEngineSwitch());
    EXPECT_EQ(w.m_pCurrentEngine, &f0);
    w.processReplacing32bit(nullptr, nullptr, 16);
    w.processReplacing32bit(nullptr, nullptr, 16);
    // Both fades are scheduled before f0 plays the first block. The switch then takes effect, so
    // the second block goes to d0.
    EXPECT_EQ(log, (std::vector<std::string>{"f0:fadeout", "d0:fadein", "f0:process16", "d0:process16"}));
    EXPECT_EQ(w.m_pCurrentEngine, &d0);
    EXPECT_FALSE(w.hasPendingEngineSwitch());
}

TEST_F(FormatWrapper, LiveWrapperHasNoHost)
{
    EXPECT_EQ(w.OnGetFormatType(), "Live Host");
    // With no host attached these calls have nothing to reach and must simply return, even with no
    // engine in the slots.
    w.OnSendAutomationToHost(0, 1.0f, 0.0f, 2.0f);
    w.OnSendAutomationToHost(0, 1, 0, 2);
    w.OnSendAutomationToHost(0, true);
    w.OnSendAutomationToHostBegin(0);
    w.OnSendAutomationToHostEnd(0);
    EXPECT_EQ(w.m_pCurrentEngine, nullptr);
}
