// Loads the built libKorvantiVST.so the way a host does (dlopen, the one
// exported entry, the record's dispatcher) and plays host.
#include "kwxBuildPath.h"
#include "kwxVstLibraryTest.h"
#include "kwxVstTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace {

using Entry = kwxVstEntry;

// The entry and the library handle come from the base fixture. A test declares its kwxVstTestHost
// before it calls create(), because the entry questions the host through the static callback while
// it is still building the effect.
class VstLoader : public kwxVstLibraryTest
{
protected:
    // Gives null when the entry refuses the host; the open call is then skipped, so callers assert
    // on the result before they use it.
    kwxVstEffectRecord* create()
    {
        kwxVstEffectRecord* e = entry(&kwxVstTestHost::callback);
        if (e != nullptr)
            kwxVstDispatch(e, kwxVstEffOpen);
        return e;
    }
    // Closing ends the effect's life: the record must not be touched afterwards.
    static void destroy(kwxVstEffectRecord* e) { kwxVstDispatch(e, kwxVstEffClose); }

};

// An unset variable counts as "not empty", so the version test stops at its precondition instead
// of passing without a directory to look at.
bool sharedDirectoryIsEmpty()
{
    const char* dir = std::getenv("KORVANTI_SHARED_DIR");
    return dir != nullptr && std::filesystem::is_empty(dir);
}

// dlsym sees exported symbols, so a hidden function gives null although its code is in the
// library. The C++ names are spelled mangled, with their parameter types: when a signature
// changes, its string here must change too, or the check looks for a name that no longer exists.
TEST_F(VstLoader, OnlyTheEntryIsExported)
{
    // Names of our own that a host must never see.
    for (const char* name : {"_Z18kwxVstCreateEffectPFlP18kwxVstEffectRecordiilPvfE", "_Z8getVSTIdv",
                             "g_ulxLogEnabled", "ulxLogAllFields", "_Z19createOurNativePlugP16kwxFormatWrapper"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST_F(VstLoader, AHostAnsweringVersionZeroGetsNothing)
{
    kwxVstTestHost host;
    // Must be set before the entry runs, since the version is asked for during that call.
    host.version = 0;
    // CTest runs each test in a process of its own with a fresh shared directory.
    ASSERT_TRUE(sharedDirectoryIsEmpty());
    EXPECT_EQ(entry(&kwxVstTestHost::callback), nullptr);
    // Asked for its version once, and nothing else: an effect would have
    // asked for MIDI, and its engine would have seeded the shared directory.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, kwxVstHostVersion);
    EXPECT_TRUE(sharedDirectoryIsEmpty());
    // Without a callback there is no host to ask, and the answer is the same null.
    EXPECT_EQ(entry(nullptr), nullptr);
}

TEST_F(VstLoader, TheRecordDescribesTheEffect)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, 0x56737450);
    // The scanner test below expects this same number as the identifier in its output line, as it
    // does the 33 parameters and the 2:2 channels.
    EXPECT_EQ(e->uniqueID, 0x3935356B);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->numParams, 33);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // Compared as a whole, so an additional flag fails just as a missing one does.
    EXPECT_EQ(e->flags, kwxVstFlagHasEditor | kwxVstFlagCanReplacing | kwxVstFlagProgramChunks);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    // MIDI asked for once with 1, and the sample rate on open.
    const auto midi = host.callsOf(kwxVstHostWantMidi);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].value, 1);
    EXPECT_EQ(host.callsOf(kwxVstHostGetSampleRate).size(), 1u);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffGetVstVersion), 2400);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffCanBeAutomated, 0), 1);
    // The counterpart of the version-zero test: a created effect does leave something in the
    // shared directory.
    EXPECT_FALSE(sharedDirectoryIsEmpty());
    destroy(e);
}

TEST_F(VstLoader, CanDoAnswersOneForExactlyTwoTexts)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    // The near misses pin an exact comparison: a different case, a trailing blank and the empty
    // text all answer 0.
    const struct
    {
        const char* text;
        std::intptr_t answer;
    } cases[] = {
        {"receiveVstEvents", 1},     {"receiveVstMidiEvent", 1}, {"ReceiveVstEvents", 0},
        {"receivevstmidievent", 0},  {"receiveVstEvents ", 0},   {"sendVstMidiEvent", 0},
        {"receiveVstTimeInfo", 0},   {"bypass", 0},              {"", 0},
    };
    for (const auto& c : cases) {
        // The dispatcher takes a pointer to writable memory, so the literal is copied. The + 1
        // brings the closing zero along: "receiveVstEvents" becomes 17 bytes, the empty text one.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(kwxVstDispatch(e, kwxVstEffCanDo, 0, 0, text.data()), c.answer) << '"' << c.text << '"';
    }
    destroy(e);
}

TEST_F(VstLoader, NamesAreTheEngines)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(kwxVstText(e, kwxVstEffGetEffectName), "Korvanti LXPR");
    EXPECT_EQ(kwxVstText(e, kwxVstEffGetVendorString), "Tarvex Electronics");
    EXPECT_EQ(kwxVstText(e, kwxVstEffGetProductString), "Tarvex Electronics Korvanti LXPR");
    destroy(e);
}

// The value selects the request, and its argument travels in the float or the pointer. Negative
// numbers, null pointers, an unknown request (99) and a foreign index must all come back as a
// plain 0.
TEST_F(VstLoader, VendorRequestsAnswerZero)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    char text[] = "bStayOnTop";
    kwxVstRect area{0, 0, 10, 10};
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 0, nullptr, 12.7f), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 1, nullptr, -3.9f), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 2, &area), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 2, nullptr), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 4, text), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 4, nullptr), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x19742009, 99, nullptr, 1.0f), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffVendorSpecific, 0x12345678, 0, nullptr, 12.7f), 0);
    destroy(e);
}

TEST_F(VstLoader, StreamsAudioAndTakesEvents)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    // Rate and block size are announced while the effect is still suspended; the MainsChanged call
    // with 1 then starts it with both known.
    kwxVstDispatch(e, kwxVstEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    kwxVstDispatch(e, kwxVstEffSetBlockSize, 0, 256);
    kwxVstDispatch(e, kwxVstEffMainsChanged, 0, 1);
    kwxVstTestEvents events;
    events.addMidi(0xB0, 7, 100);
    // A system exclusive event between two controller events shows that a mixed list is accepted
    // as a whole.
    events.addOther(kwxVstEventSysex);
    events.addMidi(0xB0, 7, 90);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffProcessEvents, 0, 0, events.get()), 1);
    // Blocks of the announced size, and larger ones than any host announced.
    for (int frames : {256, 4096}) {
        // The outputs start at 7.0, far above the 0.25 peak of the input, so a sample the effect
        // did not write can be told from sound. 4096 frames is sixteen times the announced block.
        std::vector<float> inL(frames), inR(frames), outL(frames, 7.0f), outR(frames, 7.0f);
        for (int i = 0; i < frames; ++i)
            inL[i] = inR[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        for (int block = 0; block < 8; ++block)
            e->processReplacing(e, in, out, frames);
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
            ASSERT_NE(outL[i], 7.0f) << i;
        }
    }
    kwxVstDispatch(e, kwxVstEffMainsChanged, 0, 0);
    destroy(e);
}

// A host with two instances: each has its own engine and state.
TEST_F(VstLoader, TwoInstancesKeepTheirOwnState)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* a = create();
    kwxVstEffectRecord* b = create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    const float before = b->getParameter(b, 0);
    // Picks a value at least 0.3 away from the present one: 0.6 leads to 0.2, and 0.5 to 0.8. If
    // the two instances shared state, b would visibly follow a.
    const float wanted = before > 0.5f ? 0.2f : 0.8f;
    a->setParameter(a, 0, wanted);
    EXPECT_NEAR(a->getParameter(a, 0), wanted, 1e-6f);
    EXPECT_EQ(b->getParameter(b, 0), before);
    destroy(a);
    // Closing a must not take down anything b still relies on.
    EXPECT_EQ(kwxVstText(b, kwxVstEffGetEffectName), "Korvanti LXPR");
    EXPECT_EQ(b->getParameter(b, 0), before);
    destroy(b);
}

TEST_F(VstLoader, ParameterNamesFitTheStandardRoom)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    // Runs one index past the last parameter on purpose; that index must give an empty name.
    for (int i = 0; i <= e->numParams; ++i) {
        char text[32];
        // The filler makes every byte the effect writes stand out.
        std::memset(text, 0x7F, sizeof text);
        kwxVstDispatch(e, kwxVstEffGetParamName, i, 0, text);
        // Eight characters and the zero at most; nothing beyond.
        EXPECT_LE(std::strlen(text), 8u) << i;
        // Bytes 0 to 8 hold the longest name and its zero; from byte 9 on the filler must have
        // survived.
        for (std::size_t k = 9; k < sizeof text; ++k)
            ASSERT_EQ(text[k], 0x7F) << i;
        if (i < e->numParams)
            EXPECT_GT(std::strlen(text), 0u) << i;
        else
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(text[k], 0) << k;
    }
    destroy(e);
}

TEST_F(VstLoader, ABankChunkIsTheProgramAndReloads)
{
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    void* data = nullptr;
    const std::intptr_t programSize = kwxVstDispatch(e, kwxVstEffGetChunk, 1, 0, &data);
    ASSERT_GT(programSize, 0);
    // Copied at once, because the next request sets data again and the effect may reuse its
    // buffer.
    const std::vector<char> program(static_cast<char*>(data), static_cast<char*>(data) + programSize);
    const std::intptr_t bankSize = kwxVstDispatch(e, kwxVstEffGetChunk, 0, 0, &data);
    ASSERT_EQ(bankSize, programSize);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + bankSize), program);

    // Loading a chunk makes the program "not from the bank" and holds off a
    // program change that follows at once.
    std::vector<char> copy = program;
    // The answer is 0 even though the chunk is taken; the program number of -1 on the next line is
    // what shows the load.
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffSetChunk, 1, static_cast<std::intptr_t>(copy.size()), copy.data()), 0);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffGetProgram), -1);
    kwxVstDispatch(e, kwxVstEffSetProgram, 0, 5);
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffGetProgram), -1);
    // The same state comes back.
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffGetChunk, 1, 0, &data), programSize);
    // Equal bytes also prove that the refused change to program 5 left the sound alone.
    EXPECT_EQ(std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + programSize), program);
    destroy(e);
}

} // namespace

namespace {

// A packaged host's scanner (qtractor's) loads the library in a process of its
// own and prints what it found: name, audio ins:outs, MIDI ins:outs,
// parameters:outputs, features, path, index, identifier.
TEST(VstHostScan, QtractorsScannerSeesTheEffect)
{
    const char* scanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";
    if (!std::filesystem::exists(scanner))
        GTEST_SKIP() << "qtractor is not installed";
#ifdef KWX_SANITIZER_BUILD
    GTEST_SKIP() << "a sanitized library loads only into a sanitized process";
#endif
    // Set in this process before popen, so that the shell and the scanner inherit both variables.
    setenv("KORVANTI_DATA_DIR", KVN_TEST_DATA_DIR, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The quotes keep a path with blanks in one piece, and dropping the error stream leaves just
    // the scanner's result in the pipe.
    const std::string command = std::string("echo 'VST:") + KWX_VST_LIBRARY + "' | " + scanner + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    // A line longer than 511 characters arrives in pieces, which are joined here.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    // The shell reports the status of the last command in the pipeline, which is the scanner and
    // not echo.
    EXPECT_EQ(pclose(pipe), 0);
    const std::string expected = std::string("VST|Korvanti LXPR|2:2|1:0|33:0|GUI,EXT,RT|") + KWX_VST_LIBRARY +
                                 "|0|0x3935356b\n";
    EXPECT_EQ(out, expected);
}

} // namespace

// Without a display the toolkit never starts: the editor reports its size but
// answers 0 to the opening, and the effect goes on working and closes.
TEST_F(VstLoader, WithoutADisplayTheEditorDoesNotOpen)
{
    // Both variables go before the effect is created, so that nothing can pick up a display on the
    // way.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    kwxVstTestHost host;
    kwxVstEffectRecord* e = create();
    ASSERT_NE(e, nullptr);
    kwxVstRect* rect = nullptr;
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->right, 0);
    // The pointer carries a window number and not an address; no such window needs to exist, as
    // the opening is expected to fail.
    EXPECT_EQ(kwxVstDispatch(e, kwxVstEffEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x400001})), 0);
    // Hosts may send idle and close even after a refused opening, and both must do no harm.
    kwxVstDispatch(e, kwxVstEffEditIdle);
    kwxVstDispatch(e, kwxVstEffEditClose);
    float left[64] = {}, right[64] = {};
    float* io[2] = {left, right};
    // Processes in place, with the same buffers as input and output, and without a rate, block
    // size or resume sent first.
    e->processReplacing(e, io, io, 64);
    destroy(e);
}
