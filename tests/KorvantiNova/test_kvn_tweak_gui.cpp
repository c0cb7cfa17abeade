// The engine's openModuleTweak on the product GUI: the overview of a module
// panel runs modally on the rack's modal stack, a second request from inside
// it opens nothing, and the engine answers true once it has closed. Needs a
// display (run under xvfb-run).
#include "kvnGuiTestEnvironment.h"
#include "kvnGuiRack.h"
#include "../primitives/kwxAudioPlugin/gui/kwxGuiTestApp.h"

#include "TweakModuleTubeV2.h"
#include "kwxControl.h"
#include "kwxGuiWait.h"
#include "kwxModulePanel.h"
#include "kwxcModuleCore.h"
#include "tweakModuleDialog.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace {

const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_tweak_gui"));

constexpr int kEveryModuleProgram = 4;
constexpr int kEmptyProgram = 5;

// Steps driven by a timer in whatever modal loop runs; each waits for its
// condition, then acts. An act may wait for the screen (a window settled, the
// pointer at its place), but what its input starts runs in the modal loop
// after it: a modal window opened inside an act would hold the next step.
class Script : public wxEvtHandler
{
public:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps)), m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (finished() || m_busy || (m_steps[m_next].ready && !m_steps[m_next].ready()))
                return;
            m_busy = true;
            const std::size_t step = m_next++;
            m_steps[step].act();
            m_busy = false;
        });
        m_timer.Start(30);
    }
    bool finished() const { return m_next >= m_steps.size(); }

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_busy = false;
    wxTimer m_timer;
};

template <typename T>
T* modal()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal())
            return d;
    return nullptr;
}

kwxModulePanel* panelOfAnAmp(kvngui::Rack& rack)
{
    for (int i = 0; i < rack.engine->getCurrentModuleNumber(); ++i) {
        const std::string id = rack.engine->getModuleChain()[std::size_t(i)]->getName();
        if (id == "amp_tarvexZephron" || id == "amp_tarvexGlowcrest")
            return rack.engine->getModuleGUI(i, rack.gui);
    }
    return nullptr;
}

std::vector<tweakModuleDialog*> overviews()
{
    std::vector<tweakModuleDialog*> found;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<tweakModuleDialog*>(w); d != nullptr && d->IsShown())
            found.push_back(d);
    return found;
}

// Runs body once the overview's modal loop is up.
class WhenOverviewShows : public wxEvtHandler
{
public:
    explicit WhenOverviewShows(std::function<void(tweakModuleDialog*)> body) : m_body(std::move(body)), m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (tweakModuleDialog* d : overviews())
                if (d->IsModal() && !ran) {
                    ran = true;
                    m_timer.Stop();
                    m_body(d);
                    return;
                }
        });
        m_timer.Start(20);
    }
    bool ran = false;

private:
    std::function<void(tweakModuleDialog*)> m_body;
    wxTimer m_timer;
};

using kwxguitest::pump;

} // namespace

TEST(KvnTweakGui, OpenModuleTweakRunsTheOverviewOfThePanelsModuleOnce)
{
    KWX_NEED_GUI();
    kvngui::Rack rack(16, kEveryModuleProgram);
    // The first module that offers components.
    kwxModulePanel* panel = nullptr;
    std::string name;
    for (int i = 0; i < rack.engine->getCurrentModuleNumber() && panel == nullptr; ++i) {
        const std::string id = rack.engine->getModuleChain()[std::size_t(i)]->getName();
        if (id == "amp_tarvexZephron" || id == "amp_tarvexGlowcrest" || id == "power_tarvexGlowcrest") {
            panel = rack.engine->getModuleGUI(i, rack.gui);
            name = id;
        }
    }
    ASSERT_NE(panel, nullptr);
    int stack = -1, shown = -1;
    bool nested = false;
    std::size_t entries = 0;
    II_miscCoreAccess* core = nullptr;
    int tubes = 0;
    WhenOverviewShows when([&](tweakModuleDialog* d) {
        stack = rack.gui->modalWindowCount();
        entries = d->tweaks().entries.size();
        for (const TWEAK_PARAM& e : d->tweaks().entries)
            tubes += e.type == kwxTweakList::kTube ? 1 : 0;
        core = panel->getCore();
        // Asked again from inside: true, and no second window.
        nested = rack.engine->openModuleTweak(panel);
        shown = static_cast<int>(overviews().size());
        EXPECT_EQ(d->GetId(), 10010);
        EXPECT_EQ(d->GetTitle(), "Module Tweak GUI");
        EXPECT_EQ(d->GetParent(), panel);
        d->EndModal(0);
    });
    EXPECT_TRUE(rack.engine->openModuleTweak(panel));
    EXPECT_TRUE(when.ran) << name;
    EXPECT_EQ(stack, 1);
    EXPECT_TRUE(nested);
    EXPECT_EQ(shown, 1);
    EXPECT_GT(tubes, 0) << name;
    EXPECT_GT(entries, 8u);
    EXPECT_EQ(core, panel->getCore());
    EXPECT_EQ(rack.gui->modalWindowCount(), 0);
    // The flag is down again: a later request opens a new overview.
    WhenOverviewShows again([&](tweakModuleDialog* d) { d->EndModal(0); });
    EXPECT_TRUE(rack.engine->openModuleTweak(panel));
    EXPECT_TRUE(again.ran);
}

TEST(KvnTweakGui, AProgramLoadOnTheGuiThreadFirstEndsTheOverviewAndItsEditor)
{
    KWX_NEED_GUI();
    kvngui::Rack rack(16, kEveryModuleProgram);
    kwxModulePanel* panel = panelOfAnAmp(rack);
    ASSERT_NE(panel, nullptr);
    bool loaded = false;
    int modalDuringLoad = -1;
    Script script({
        {[] { return modal<tweakModuleDialog>() != nullptr; },
         [&] {
             // A click lands where the overview is once it is on the screen.
             tweakModuleDialog* d = modal<tweakModuleDialog>();
             for (const TWEAK_PARAM& e : d->tweaks().entries)
                 if (e.type == kwxTweakList::kTube) {
                     wxUIActionSimulator sim;
                     if (!kwxSettleWindow(d) ||
                         !kwxMovePointer(sim, d->ClientToScreen(wxPoint(e.x + kwxBoardOffset, e.y + kwxBoardOffset)))) {
                         ADD_FAILURE() << "the overview or the pointer never got there";
                         d->EndModal(0);
                         return;
                     }
                     sim.MouseClick();
                     break;
                 }
         }},
        {[] { return modal<TweakModuleTubeV2>() != nullptr; },
         [&] {
             // From inside the editor's modal loop, as a host or a timer might.
             loaded = rack.engine->loadProgram(kEmptyProgram);
             modalDuringLoad = rack.gui->modalWindowCount();
         }},
    });
    EXPECT_TRUE(rack.engine->openModuleTweak(panel));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(loaded);
    EXPECT_EQ(modalDuringLoad, 1); // the overview, closing as the loops unwind
    EXPECT_EQ(modal<TweakModuleTubeV2>(), nullptr);
    EXPECT_EQ(modal<tweakModuleDialog>(), nullptr);
    kwxguitest::pump();
    EXPECT_EQ(rack.gui->modalWindowCount(), 0);
    EXPECT_EQ(rack.engine->getCurrentlySelectedPreset(), kEmptyProgram);
}

TEST(KvnTweakGui, AProgramChangeFromAnotherThreadWaitsUntilTheOverviewHasClosed)
{
    KWX_NEED_GUI();
    kvngui::Rack rack(16, kEveryModuleProgram);
    kwxModulePanel* panel = panelOfAnAmp(rack);
    ASSERT_NE(panel, nullptr);
    const int modules = rack.engine->getCurrentModuleNumber();
    int modulesWhileOpen = -1, presetWhileOpen = -1;
    wxStopWatch since;
    Script script({
        {[] { return modal<tweakModuleDialog>() != nullptr; },
         [&] {
             std::thread midi([&] { rack.engine->processMidiMessage(0xC0, kEmptyProgram, 0); });
             midi.join();
             since.Start();
         }},
        // Nothing may change while the overview is open: the time is the check.
        {[&] { return since.Time() > 300; },
         [&] {
             modulesWhileOpen = rack.engine->getCurrentModuleNumber();
             presetWhileOpen = rack.engine->getCurrentlySelectedPreset();
             modal<tweakModuleDialog>()->EndModal(0);
         }},
    });
    EXPECT_TRUE(rack.engine->openModuleTweak(panel));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(modulesWhileOpen, modules);
    EXPECT_EQ(presetWhileOpen, kEveryModuleProgram);
    kwxguitest::pump();
    EXPECT_EQ(rack.engine->getCurrentlySelectedPreset(), kEmptyProgram);
}

TEST(KvnTweakGui, ARealClickOnTheTweakButtonOpensTheOverview)
{
    KWX_NEED_GUI();
    kvngui::Rack rack(16, kEmptyProgram);
    rack.engine->setPrefBool("auto select cabs", false);
    const char* names[] = {"amp_tarvexGlowcrest", "convolver"};
    for (const char* name : names) {
        int stock = -1;
        const kwxModuleCoreInfoList& cores = *rack.engine->getAvailableCores();
        for (std::size_t i = 0; i < cores.size(); ++i)
            if (cores[i].strName == name)
                stock = static_cast<int>(i);
        ASSERT_GE(stock, 0) << name;
        rack.engine->insertModuleLast(stock);
    }
    rack.gui->refreshModuleConfiguration(true);
    rack.frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(rack.frame));
    kwxSettle(pump);
    ASSERT_EQ(rack.engine->getCurrentModuleNumber(), 2);
    for (int index = 0; index < 2; ++index) {
        kwxModulePanel* panel = rack.engine->getModuleGUI(index, rack.gui);
        ASSERT_NE(panel, nullptr) << names[index];
        kwxControl* tweak = panel->getTweakButton();
        ASSERT_NE(tweak, nullptr) << names[index];
        ASSERT_TRUE(tweak->IsShownOnScreen()) << names[index];
        II_miscCoreAccess* shownCore = nullptr;
        bool pressedWhileOpen = false;
        WhenOverviewShows when([&](tweakModuleDialog* d) {
            shownCore = d->tweaks().entries.empty() ? nullptr : panel->getCore();
            pressedWhileOpen = kwxModulePanel::isSmallButtonPressed(tweak);
            d->EndModal(0);
        });
        wxUIActionSimulator sim;
        ASSERT_TRUE(kwxMovePointer(sim, tweak->ClientToScreen(wxPoint(tweak->GetSize().x / 2, tweak->GetSize().y / 2)),
                                   pump))
            << names[index];
        // Pressed and released as a hand does: the press opens the overview.
        ASSERT_TRUE(kwxRealDown(sim, wxMOUSE_BTN_LEFT, pump)) << names[index];
        EXPECT_TRUE(kwxWaitFor("the overview", [&] { return when.ran; }, pump)) << names[index];
        ASSERT_TRUE(kwxRealUp(sim, wxMOUSE_BTN_LEFT, pump)) << names[index];
        EXPECT_EQ(shownCore, panel->getCore()) << names[index];
        EXPECT_TRUE(pressedWhileOpen) << names[index];
        // The momentary button lets itself go with the release, or half a
        // second after the press.
        EXPECT_TRUE(kwxWaitFor(
            "the tweak button to let go", [&] { return !kwxModulePanel::isSmallButtonPressed(tweak); }, pump))
            << names[index];
        EXPECT_EQ(rack.gui->modalWindowCount(), 0);
    }
}
