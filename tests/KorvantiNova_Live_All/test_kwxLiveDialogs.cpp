// The two device dialogs on a display, over the fake PortAudio and PortMidi
// facades: what the lists offer, what a choice writes back, the read-out.
#include "Audiodevices.h"
#include "Mididevices.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLiveAudio.h"
#include "kwxLiveFakes.h"
#include "kwxLiveMidi.h"
#include "kwxPref.h"
#include "kwxSlider.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond << " " << msg << " at " << file << ":" << line << " " << func;
}

bool g_guiUp = false;

std::vector<std::string> labels(wxChoice* choice)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        out.push_back(choice->GetString(i).utf8_string());
    return out;
}

void choose(wxDialog& dialog, wxChoice* choice, int n)
{
    choice->SetSelection(n);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(n);
    dialog.GetEventHandler()->ProcessEvent(e);
}

class LiveDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        wxApp::SetInstance(new TestApp);
        static int argc = 1;
        static char name[] = "test_kvn_live_dialogs";
        static char* argv[] = {name, nullptr};
        g_guiUp = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (g_guiUp)
            wxSetAssertHandler(failOnAssert);
    }
    static void TearDownTestSuite()
    {
        if (g_guiUp)
            wxEntryCleanup();
        g_guiUp = false;
    }
    void SetUp() override
    {
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
        // A 4-channel JACK device, a 3-channel and a mono ALSA device.
        api.hostApiTypes = {8, 12};
        api.devices = {{"system", 12, 4, 4, 48000.0}, {"card", 8, 3, 3, 44100.0}, {"mic", 8, 1, 1, 44100.0}};
    }

    wxChoice* choiceOf(wxDialog& d, int id) { return wxDynamicCast(d.FindWindow(id), wxChoice); }

    livetest::FakeAudioApi api;
    kwxPref prefs;
    kwxFormatWrapperLive wrapper;
};

TEST_F(LiveDialogs, AudioDialogListsTheChannelsOfTheTechnologysDevices)
{
    kwxLiveAudio audio(api, prefs, wrapper);
    ASSERT_TRUE(audio.prepareAudioSubSystem());
    audio.technology() = 12;
    audio.deviceIn() = audio.deviceOut() = kwxLiveDeviceWord(0, 3);
    audio.sampleRate() = 44100;
    audio.bufferMultiplier() = 4;
    Audiodevices dialog(nullptr, 10000, "Audio devices", wxDefaultPosition, wxSize(300, 16),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.setup(audio);
    // No device notice: line 1 shows the empty notice, not the first prompt.
    ASSERT_TRUE(audio.deviceNotice().empty());
    EXPECT_EQ(dialog.FindWindow(10006)->GetLabel(), "");
    // The latency control is the skinned slider, horizontal, 1 to 20, without texts.
    auto* slider = dynamic_cast<kwxSlider*>(dialog.FindWindow(10008));
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isVertical());
    EXPECT_EQ(slider->GetSize(), wxSize(125, 16));
    EXPECT_EQ(slider->getMin(), 1.0f);
    EXPECT_EQ(slider->getMax(), 20.0f);
    EXPECT_EQ(slider->getValue(), 4.0f);
    EXPECT_EQ(slider->getLabel(), "");
    EXPECT_EQ(slider->getValuePrintf(), "");

    EXPECT_EQ(labels(choiceOf(dialog, 10001)), (std::vector<std::string>{"ALSA", "JACK"}));
    EXPECT_EQ(choiceOf(dialog, 10001)->GetStringSelection(), "JACK");
    EXPECT_EQ(labels(choiceOf(dialog, 10002)),
              (std::vector<std::string>{"system", "system (Ch 1)", "system (Ch 2)", "system (Ch 1 + 2)",
                                        "system (Ch 3)", "system (Ch 4)", "system (Ch 3 + 4)"}));
    EXPECT_EQ(choiceOf(dialog, 10002)->GetStringSelection(), "system (Ch 1 + 2)");
    EXPECT_EQ(labels(choiceOf(dialog, 10003)),
              (std::vector<std::string>{"system", "system (Ch 1 + 2)", "system (Ch 3 + 4)"}));
    // Under JACK only the server's rate, and no block size of our own.
    EXPECT_EQ(labels(choiceOf(dialog, 10007)), (std::vector<std::string>{"48.000"}));
    EXPECT_EQ(choiceOf(dialog, 10007)->GetStringSelection(), "48.000"); // shown chosen, not an empty box
    EXPECT_FALSE(dialog.FindWindow(10008)->IsEnabled());

    // A mono input leaves mono outputs only; the stereo output gives way to the first.
    choose(dialog, choiceOf(dialog, 10002), 5);
    EXPECT_EQ(audio.deviceIn(), kwxLiveDeviceWord(0, 5));
    EXPECT_EQ(labels(choiceOf(dialog, 10003)),
              (std::vector<std::string>{"system (Ch 1)", "system (Ch 2)", "system (Ch 3)", "system (Ch 4)"}));
    EXPECT_EQ(audio.deviceOut(), kwxLiveDeviceWord(0, 1));
    choose(dialog, choiceOf(dialog, 10003), 3);
    EXPECT_EQ(audio.deviceOut(), kwxLiveDeviceWord(0, 5));

    // ALSA: the 3-channel card ends with its mono channel 3, the mono mic has
    // no stereo entry; the slider sets multiplier x 64 frames.
    choose(dialog, choiceOf(dialog, 10001), 0);
    EXPECT_EQ(audio.technology(), 8);
    EXPECT_EQ(labels(choiceOf(dialog, 10002)),
              (std::vector<std::string>{"card", "card (Ch 1)", "card (Ch 2)", "card (Ch 1 + 2)", "card (Mono)",
                                        "mic (Mono)"}));
    EXPECT_TRUE(dialog.FindWindow(10008)->IsEnabled());
    auto* readOut = wxDynamicCast(dialog.FindWindowByLabel("256 smp / 5.8 ms"), wxStaticText);
    ASSERT_NE(readOut, nullptr);
    choose(dialog, choiceOf(dialog, 10007), 2); // 48.000
    EXPECT_EQ(audio.sampleRate(), 48000);
    EXPECT_EQ(readOut->GetLabel(), "256 smp / 5.3 ms");
    slider->setValue(8.0f);
    wxScrollEvent moved(wxEVT_SCROLL_CHANGED, 10008, 8);
    moved.SetEventObject(slider);
    dialog.GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(audio.bufferMultiplier(), 8);
    EXPECT_EQ(readOut->GetLabel(), "512 smp / 10.7 ms");
}

TEST_F(LiveDialogs, MidiDialogListsInputsAndWritesTheChoice)
{
    livetest::FakeMidiApi midiApi;
    midiApi.devices = {{"ALSA", "Through", false, true}, {"ALSA", "Keys", true, false}, {"ALSA", "Pads", true, false}};
    kwxLiveMidi midi(midiApi, prefs, wrapper);
    ASSERT_TRUE(midi.prepareMidiSubSystem());
    midi.device() = -1; // MIDI off: nothing selected until a pick
    Mididevices dialog(nullptr, 10000, "MIDI devices", wxDefaultPosition, wxSize(300, -1),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.setup(midi);
    wxChoice* list = choiceOf(dialog, 10002);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    choose(dialog, list, 1);
    EXPECT_EQ(midi.device(), 2);
}

} // namespace
