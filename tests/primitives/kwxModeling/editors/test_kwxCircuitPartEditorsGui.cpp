// The circuit-part editor windows, opened through the editor table the way
// the tweak overview opens them, on test records: the real sliders are dragged
// and the buttons and boxes clicked with the pointer (wxUIActionSimulator),
// choices are picked as the toolkit reports a pick. Needs a display (run under
// xvfb-run); skipped without one.
#include "kwxBuildPath.h"
#include "TweakModuleCabinetBox.h"
#include "TweakModuleDB.h"
#include "TweakModuleMiking.h"
#include "TweakModuleNFB.h"
#include "TweakModulePowerSupply.h"
#include "TweakModuleSpeakers.h"
#include "TweakModuleTonestack.h"
#include "TweakModuleTransformer.h"
#include "kwxControlTestSupport.h"
#include "kwxControlValue.h"
#include "kwxFakeCoreAccess.h"
#include "kwxFilterMath.h"
#include "kwxSlider.h"
#include "kwxSliderRowsCheck.h"
#include "kwxStaticBitmap.h"
#include "kwxTweakEditorTable.h"
#include "kwxTweakOverview.h"
#include "kwxcTonestack.h"
#include "kwxWindowGrab.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace kwxcontroltest;

namespace {

// Set once for the suite. While it is false the fixture skips the tests, so the code that uses
// g_frame does not run without a display.
bool g_guiUp = false;
wxFrame* g_frame = nullptr;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Opens type through the table with entry, runs act on the modal dialog once
// it shows, and answers whether act ran. act ends the dialog; if it does not
// (a failed expectation), the dialog is ended here.
template <typename Dialog>
bool openEditor(int type, TWEAK_PARAM& entry, const std::function<void(Dialog&)>& act,
                II_miscCoreAccess* module = nullptr)
{
    // These locals are captured by reference in a callback that is queued again and again, so the
    // function must not return while a call that could still use them is waiting.
    bool ran = false;
    // Counts the looks that found no dialog. It limits the retries and, once set to 100, also
    // stops a leftover callback: the next look raises it to 101 and does not queue itself again.
    int tries = 0;
    // A std::function is used because the callback passes itself to CallAfter, which a plain
    // lambda held in an auto variable could not name inside its own body.
    std::function<void()> attempt = [&] {
        Dialog* dialog = nullptr;
        // A window must have the requested class and already be modal. With wxDialog as Dialog any
        // modal dialog matches, which is how the tests that loop over several editors use it.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d != nullptr && d->IsModal())
                dialog = d;
        if (dialog == nullptr) {
            // Not modal yet: look again a little later.
            if (++tries < 100)
                wxTheApp->CallAfter(attempt);
            return;
        }
        // Set before act runs, so the answer says that the dialog was reached, not that the checks
        // passed. A fatal assertion inside act leaves act alone, and the lines below still end the
        // dialog.
        ran = true;
        // Mapped and painted: the sliders know their travel.
        EXPECT_TRUE(kwxSettleWindow(dialog)) << "gave up waiting for the editor to be shown";
        settle();
        act(*dialog);
        if (dialog->IsModal())
            dialog->EndModal(0);
    };
    // Queued before the editor is opened, because opening blocks in the modal loop. The callback
    // is run from inside that loop; a call placed after the opening would come too late.
    wxTheApp->CallAfter(attempt);
    kwxTweakEditorContext context;
    context.parent = g_frame;
    context.entry = &entry;
    context.module = module;
    EXPECT_TRUE(kwxOpenTweakEditor(type, context));
    tries = 100; // a look still queued does nothing
    // Runs what is still queued while the captured locals exist.
    settle();
    return ran;
}

// Other GUI programs may share the display: the dialog goes on top before
// the pointer acts on it.
void raise(wxWindow* w)
{
    // The window may already be closing after an earlier click, so one that is being deleted is
    // left alone.
    if (wxWindow* top = wxGetTopLevelParent(w); top != nullptr && !top->IsBeingDeleted()) {
        top->Raise();
        kwxSettleWindow(top);
    }
}

// client is relative to the window's own client area and is turned into screen coordinates only
// after the raise, since the simulator moves the real pointer.
void clickAt(wxWindow* w, wxPoint client)
{
    raise(w);
    wxUIActionSimulator sim;
    // A fatal assertion returns from this helper only. The test that called it goes on, so later
    // expectations may fail as a consequence.
    ASSERT_TRUE(movePointer(sim, w->ClientToScreen(client)));
    ASSERT_TRUE(realClick(sim));
}

void clickButton(wxDialog& dialog, int id)
{
    wxWindow* b = dialog.FindWindow(id);
    ASSERT_NE(b, nullptr);
    const wxSize s = b->GetClientSize();
    clickAt(b, wxPoint(s.x / 2, s.y / 2));
}

// Drags the slider's handle with the pointer to the travel position p (0..1).
void dragTo(kwxSlider* s, double p)
{
    ASSERT_NE(s, nullptr);
    // Without travel the positions from 0 to 1 would all fall on one pixel, so the slider must be
    // laid out before it can be dragged.
    ASSERT_GT(s->travel(), 0);
    const wxRect handle = s->getHandleRect();
    const wxPoint from(handle.x + handle.width / 2, handle.y + handle.height / 2);
    // p may lie outside 0 to 1 to pull the pointer past an end of the track, as the feedback test
    // does with -0.2. The height stays that of the handle's middle.
    const wxPoint to(s->getPixelFromCoeff(static_cast<float>(p)), from.y);
    raise(s);
    wxUIActionSimulator sim;
    ASSERT_TRUE(movePointer(sim, s->ClientToScreen(from)));
    ASSERT_TRUE(realDown(sim));
    // The pointer moves in four equal parts. For a distance of 200 pixels it stops at 50, 100, 150
    // and 200, so the slider sees a drag and not one jump.
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(movePointer(sim, s->ClientToScreen(wxPoint(from.x + (to.x - from.x) * i / 4, from.y))));
    // The toolkit hands on a motion at its next frame and a release at once:
    // the handle is waited for at the last place before the button goes up,
    // at an end of the track when the pointer went past it.
    const int ends[] = {s->getPixelFromCoeff(0.0f), s->getPixelFromCoeff(1.0f)};
    // The ends are sorted first because std::clamp needs its lower bound first. With ends at 10
    // and 210, a pointer target of -30 gives 10 as the place to wait for.
    const int place = std::clamp(to.x, std::min(ends[0], ends[1]), std::max(ends[0], ends[1]));
    EXPECT_TRUE(kwxWaitFor("the handle at the pointer's last place", [&] {
        const wxRect h = s->getHandleRect();
        // One pixel of slack covers the rounding when the handle's width is halved.
        return std::abs(h.x + h.width / 2 - place) <= 1;
    }, [] { wxTheApp->ProcessPendingEvents(); }));
    ASSERT_TRUE(realUp(sim));
}

// A pick in a choice, as the toolkit reports it to the dialog.
void pick(wxChoice* choice, int n)
{
    ASSERT_NE(choice, nullptr);
    // SetSelection changes the row but sends no event, so the event below is built by hand. It
    // carries the row and the control, and as a command event it travels up from the choice to the
    // dialog.
    choice->SetSelection(n);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(n);
    choice->GetEventHandler()->ProcessEvent(e);
    settle();
}

// Undoes the slider's taper: getValueCoeff gives the value's share of the range, and the inverse
// linearity turns it into the handle's place on the track, from 0 to 1.
float handleTravel(kwxSlider* s)
{
    return s->getInverseLinearity(s->getValueCoeff());
}

// offset counts bytes here, not words, and must leave four bytes inside the record. The copy
// avoids any demand on alignment.
std::int32_t word(const void* record, int offset)
{
    std::int32_t w;
    std::memcpy(&w, static_cast<const unsigned char*>(record) + offset, 4);
    return w;
}

// The entry keeps the given pointers and does not copy the records, so they must outlive the
// editor. Fields such as the label, processor and instances are left for the caller to fill.
TWEAK_PARAM entryOf(int type, void* record, void* record2 = nullptr)
{
    TWEAK_PARAM e;
    e.type = type;
    e.record = record;
    e.record2 = record2;
    return e;
}

class CircuitPartEditors : public ::testing::Test
{
protected:
    // The toolkit is started once for the suite and stays up between tests. Windows a test leaves
    // open would therefore still be there for the next one.
    static void SetUpTestSuite()
    {
        g_guiUp = startGui("test_kwxCircuitPartEditorsGui", [](const wxString& file, int line, const wxString& func,
                                                                const wxString& cond, const wxString& msg) {
            // An assertion inside the toolkit becomes a failure of the running test, with its
            // place and condition, instead of a message box that would wait for a click.
            ADD_FAILURE() << "wx assert " << file << ":" << line << " " << func << " " << cond << " " << msg;
        });
        if (!g_guiUp)
            return;
        g_resourceDirectory = KVN_TEST_DATA_DIR;
        // openEditor goes through the editor table, so the table must be filled before the first
        // test.
        kwxInstallTweakEditors();
        // Away from the top left, where most test windows open.
        g_frame = new wxFrame(nullptr, wxID_ANY, "overview", wxPoint(480, 560), wxSize(760, 420));
        g_frame->Show();
        kwxSettleWindow(g_frame);
    }
    static void TearDownTestSuite()
    {
        if (g_guiUp) {
            g_frame->Destroy();
            // A top-level window's Destroy only schedules the deletion. Settling here lets it
            // happen while the toolkit is still running.
            settle();
            wxEntryCleanup();
        }
        g_guiUp = false;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies need no display check of
        // their own.
        if (!g_guiUp)
            GTEST_SKIP() << "no display";
    }
};

// ---- output transformer ------------------------------------------------------------

TRANSFORMER_SET transformerTemplate(int sizeClass)
{
    TRANSFORMER_SET set;
    // The bytes are cleared first, so fields not set below are zero and not left over from the
    // stack.
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    set.matching = sizeClass;
    set.primaryHighPass = 10.0f;
    set.secondaryLowPass = 12000.0f;
    set.directContribution = 0.05f;
    // A negative coefficient stands for one not yet derived, so opening the editor has to compute
    // it from the size class.
    set.matchingCoefficient = -1.0f;
    set.fluxLeakage = 0.0003f;
    return set;
}

TEST_F(CircuitPartEditors, TransformerOpensOnTheDerivedMatchingAndDrawsTheLoop)
{
    // The size class decides the derived coefficient: 3 gives 0.5, 10 gives about 0.70 and 100
    // gives 1.0. The negative class -3 ends at the same 0.5 as 3.
    struct Case
    {
        int sizeClass;
        float matching;
        const char* readout;
    } cases[] = {
        {3, 0.5f, "(Matched) 0.50"},
        {10, 0.70f, "(Solid) 0.70"},
        {-3, 0.5f, "(Matched) 0.50"},
        {100, 1.0f, "(Transparent) 1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeClass);
        TRANSFORMER_SET set = transformerTemplate(c.sizeClass);
        // This value and the next lie below their sliders' ranges, so the 0.0003 and 5.0 checked
        // later must have been written by opening the editor.
        set.fluxLeakage = 0.0f;
        set.primaryHighPass = 2.0f;
        TWEAK_PARAM entry = entryOf(kwxTweakList::kTransformer, &set);
        EXPECT_TRUE(openEditor<TweakModuleTransformer>(entry.type, entry, [&](TweakModuleTransformer& d) {
            // Written at opening, before anything is touched.
            EXPECT_NEAR(set.matchingCoefficient.getRaw(), c.matching, 0.005f);
            EXPECT_FLOAT_EQ(set.fluxLeakage.getRaw(), 0.0003f);
            EXPECT_FLOAT_EQ(set.primaryHighPass.getRaw(), 5.0f);
            kwxSlider* matching = d.sliderControl(10003);
            ASSERT_NE(matching, nullptr);
            EXPECT_EQ(matching->getValue(), set.matchingCoefficient.getRaw());
            EXPECT_EQ(kwxFormatValue(matching->getValuePrintf().utf8_string(), matching->getValue(), "", true),
                      c.readout);
            // The hidden picture holds a dark loop inside its 200 x 200.
            ASSERT_NE(d.picture(), nullptr);
            EXPECT_FALSE(d.picture()->IsShown());
            const kwxBitmap* picture = d.picture()->getBitmap();
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->GetWidth(), 200);
            EXPECT_EQ(picture->GetHeight(), 200);
            // Counts pixels whose second channel is below 200. More than 100 of the 40000 must be
            // dark, which rules out an empty picture without fixing the loop's exact shape.
            int dark = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    dark += picture->at(x, y)[1] < 200 ? 1 : 0;
            EXPECT_GT(dark, 100);
            clickButton(d, 10027);
        }));
        EXPECT_EQ(set.matching, c.sizeClass); // never changed
    }
}

TEST_F(CircuitPartEditors, TransformerSliderWritesItsFieldAndTheCloseBoxKeepsIt)
{
    TRANSFORMER_SET set = transformerTemplate(3);
    TWEAK_PARAM entry = entryOf(kwxTweakList::kTransformer, &set);
    EXPECT_TRUE(openEditor<TweakModuleTransformer>(entry.type, entry, [&](TweakModuleTransformer& d) {
        // Copied after the editor has opened, so values limited at opening are already in it and
        // any difference found below comes from the drag.
        const TRANSFORMER_SET before = set;
        kwxSlider* matching = d.sliderControl(10003);
        dragTo(matching, 0.2);
        // The slider runs evenly from 0.01 to 1, so travel 0.2 gives 0.01 + 0.99 * 0.2 = 0.208.
        // The tolerance allows for whole pixels; the next check, record against slider, is exact.
        EXPECT_NEAR(set.matchingCoefficient.getRaw(), 0.01f + 0.99f * 0.2f, 0.02f);
        EXPECT_EQ(set.matchingCoefficient.getRaw(), matching->getValue());
        const std::string readout =
            kwxFormatValue(matching->getValuePrintf().utf8_string(), matching->getValue(), "", true);
        // rfind with position 0 is a test for the beginning of the text: the readout must start
        // with a bracket and the word that the core gives for this value.
        EXPECT_EQ(readout.rfind(std::string("(") + TweakModuleTransformerCore::matchingWord(matching->getValue()), 0),
                  0u)
            << readout;
        EXPECT_EQ(set.primaryHighPass.getRaw(), before.primaryHighPass.getRaw());
        EXPECT_EQ(set.fluxLeakage.getRaw(), before.fluxLeakage.getRaw());
        d.Close();
    }));
    EXPECT_NEAR(set.matchingCoefficient.getRaw(), 0.208f, 0.02f);
    EXPECT_EQ(set.matching, 3);
}

// ---- negative feedback ---------------------------------------------------------------

TEST_F(CircuitPartEditors, FeedbackShowsMagnitudeAndSignAndWritesWhatTheCoreSays)
{
    // The slider shows the magnitude, limited to 10, and the box shows the sign. A stored 12 stays
    // 12 with the close box but becomes 10 with Done, and -12 becomes -10. NaN opens as 0.5
    // without a tick.
    struct Case
    {
        float stored;
        bool done; // else the close box
        float shown;
        bool ticked;
        float written;
    } cases[] = {
        {-2.5f, true, 2.5f, true, -2.5f},
        {12.0f, false, 10.0f, false, 12.0f},
        {12.0f, true, 10.0f, false, 10.0f},
        {-12.0f, true, 10.0f, true, -10.0f},
        {kNaN, true, 0.5f, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        float32le coefficient;
        coefficient = c.stored;
        TWEAK_PARAM entry = entryOf(kwxTweakList::kFeedback, &coefficient);
        EXPECT_TRUE(openEditor<TweakModuleNFB>(entry.type, entry, [&](TweakModuleNFB& d) {
            EXPECT_FLOAT_EQ(d.sliderControl(10001)->getValue(), c.shown);
            EXPECT_EQ(d.invertedBox()->GetValue(), c.ticked);
            if (c.done)
                clickButton(d, 10027);
            else
                d.Close();
        }));
        if (std::isnan(c.written))
            EXPECT_TRUE(std::isnan(coefficient.getRaw()));
        else
            EXPECT_FLOAT_EQ(coefficient.getRaw(), c.written);
    }
}

TEST_F(CircuitPartEditors, FeedbackHandleSitsByTheTaperAndTickingAtZeroWritesPlusZero)
{
    float32le coefficient;
    coefficient = 1.0f;
    TWEAK_PARAM entry = entryOf(kwxTweakList::kFeedback, &coefficient);
    EXPECT_TRUE(openEditor<TweakModuleNFB>(entry.type, entry, [&](TweakModuleNFB& d) {
        kwxSlider* s = d.sliderControl(10001);
        EXPECT_FLOAT_EQ(s->getValue(), 1.0f);
        // The track is tapered: the value 1.0 out of 10 already sits at 0.55 of the travel.
        EXPECT_NEAR(handleTravel(s), 0.55f, 0.01f);
        EXPECT_FALSE(d.invertedBox()->GetValue());
        EXPECT_FLOAT_EQ(coefficient.getRaw(), 1.0f); // opening writes nothing
        dragTo(s, 0.5);
        // Half the travel gives about 0.76 and not 5, which a straight scale would give. The wide
        // tolerance is for the pixel steps.
        EXPECT_NEAR(s->getValue(), 0.76f, 0.1f);
        EXPECT_EQ(coefficient.getRaw(), s->getValue()); // a move writes at once
        dragTo(s, -0.2);                                // past the left end
        EXPECT_EQ(s->getValue(), 0.0f);
        const wxSize box = d.invertedBox()->GetSize();
        clickAt(d.invertedBox(), wxPoint(box.x / 2, box.y / 2));
        EXPECT_TRUE(d.invertedBox()->GetValue());
        EXPECT_EQ(coefficient.getRaw(), 0.0f);
        // Checked apart from the value because -0.0 equals 0.0 in a comparison. Simply negating
        // the magnitude when the box is ticked would leave a negative zero in the record.
        EXPECT_FALSE(std::signbit(coefficient.getRaw()));
        d.Close();
    }));
    EXPECT_FALSE(std::signbit(coefficient.getRaw()));
}

// ---- power supply --------------------------------------------------------------------

RECTIFIER_SET supply(int type)
{
    // Cleared before the template is loaded, so a field that loadTemplate does not set is zero.
    RECTIFIER_SET set;
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    kwxcPowerSupply<float, 0>::loadTemplate(type, set);
    return set;
}

TEST_F(CircuitPartEditors, SupplyTemplatesAndIdealDisablesTheFourSliders)
{
    const int sliders[] = {10000, 10001, 10002, 10003};
    RECTIFIER_SET set = supply(2);
    // Switched off beforehand, so the 2006 found at byte 20 after opening shows that the editor
    // turned the supply on by itself.
    set.enabled = false;
    TWEAK_PARAM entry = entryOf(kwxTweakList::kPowerSupply, &set);
    EXPECT_TRUE(openEditor<TweakModulePowerSupply>(entry.type, entry, [&](TweakModulePowerSupply& d) {
        EXPECT_EQ(word(&set, 20), 2006);
        EXPECT_FLOAT_EQ(set.influence.getRaw(), 0.25f);
        EXPECT_EQ(d.templateChoice()->GetSelection(), 2);

        // The ideal supply disables the sliders but still writes the record. Its drain appears as
        // 0.005 in both the record and the slider, so a disabled slider does not keep an old
        // value.
        pick(d.templateChoice(), 0); // "Ideal power supply"
        for (int id : sliders)
            EXPECT_FALSE(d.sliderControl(id)->IsEnabled()) << id;
        EXPECT_FLOAT_EQ(set.drain.getRaw(), 0.005f);
        EXPECT_FLOAT_EQ(set.chargeSpeed.getRaw(), 0.0008f);
        EXPECT_FLOAT_EQ(set.tapCapacitor.getRaw(), 15.0f);
        EXPECT_EQ(word(&set, 20), 2006);
        EXPECT_FLOAT_EQ(set.influence.getRaw(), 0.1f);
        EXPECT_FLOAT_EQ(d.sliderControl(10000)->getValue(), 0.005f);

        pick(d.templateChoice(), 1); // "Tube sagging": exact
        for (int id : sliders)
            EXPECT_TRUE(d.sliderControl(id)->IsEnabled()) << id;
        // Compared without tolerance: these template values lie within the sliders' ranges, so
        // passing through the editor must not change a bit.
        EXPECT_EQ(set.drain.getRaw(), 0.025f);
        EXPECT_EQ(set.chargeSpeed.getRaw(), 0.0002f);

        pick(d.templateChoice(), 5); // "Transparent": drain raised to the slider's minimum
        EXPECT_FLOAT_EQ(set.drain.getRaw(), 0.005f);

        // Dragged after the last template pick, because picking a template writes the influence
        // too and would replace the dragged value.
        dragTo(d.sliderControl(10003), 0.8);
        EXPECT_EQ(set.influence.getRaw(), d.sliderControl(10003)->getValue());
        EXPECT_GT(set.influence.getRaw(), 0.3f);
        d.Close(); // keeps every edit
    }));
    EXPECT_EQ(set.type, 5);
    EXPECT_GT(set.influence.getRaw(), 0.3f);
}

TEST_F(CircuitPartEditors, SupplyTemplateMatchingNoEntrySelectsNothingAndIsKept)
{
    RECTIFIER_SET set = supply(1);
    // No row belongs to type 7. The editor must open with nothing selected and the sliders usable,
    // and Done must not replace the 7 with a row number such as -1.
    set.type = 7;
    TWEAK_PARAM entry = entryOf(kwxTweakList::kPowerSupply, &set);
    EXPECT_TRUE(openEditor<TweakModulePowerSupply>(entry.type, entry, [&](TweakModulePowerSupply& d) {
        EXPECT_EQ(d.templateChoice()->GetSelection(), wxNOT_FOUND);
        for (int id : {10000, 10001, 10002, 10003})
            EXPECT_TRUE(d.sliderControl(id)->IsEnabled()) << id;
        clickButton(d, 10027);
    }));
    EXPECT_EQ(set.type, 7);
}

// ---- tone stack ------------------------------------------------------------------------

TEST_F(CircuitPartEditors, TonestackSelectsByIdentifierAndStoresTheRowIdentifier)
{
    // stored and written are identifiers, while selected and pickRow are rows. Identifier 7 sits
    // in row 3 and row 0 carries identifier 9, so mixing the two up shows at once. The close box
    // stores a pick as Done does, and the unlisted 21 survives both.
    struct Case
    {
        int stored;
        int selected;
        int pickRow; // -1: no pick
        bool done;
        int written;
    } cases[] = {
        {7, 3, -1, true, 7},
        {7, 3, 0, true, 9},
        {7, 3, 0, false, 9},
        {21, wxNOT_FOUND, -1, true, 21},
        {21, wxNOT_FOUND, -1, false, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stored << " pick " << c.pickRow << (c.done ? " done" : " close"));
        TONESTACK_SET set;
        set.type = c.stored;
        TWEAK_PARAM entry = entryOf(kwxTweakList::kTonestack, &set);
        entry.label = "Tone stack";
        EXPECT_TRUE(openEditor<TweakModuleTonestack>(entry.type, entry, [&](TweakModuleTonestack& d) {
            EXPECT_EQ(d.GetTitle(), "Tone stack");
            EXPECT_EQ(static_cast<int>(d.choice()->GetCount()), getTonestackNumber());
            EXPECT_EQ(d.choice()->GetSelection(), c.selected);
            // Every catalogue name fits the choice.
            int widest = 0;
            // Measures the names with the control's own font. The control must be wider than the
            // longest one, since it also draws its border and arrow.
            for (unsigned i = 0; i < d.choice()->GetCount(); ++i)
                widest = std::max(widest, d.choice()->GetTextExtent(d.choice()->GetString(i)).x);
            EXPECT_GT(d.choice()->GetSize().x, widest);
            if (c.pickRow >= 0)
                pick(d.choice(), c.pickRow);
            EXPECT_EQ(set.type, c.stored); // written only when the dialog ends
            if (c.done)
                clickButton(d, 10027);
            else
                d.Close();
        }));
        EXPECT_EQ(set.type, c.written);
    }
}

// ---- level ---------------------------------------------------------------------------------

TEST_F(CircuitPartEditors, LevelRewritesEveryChannelWhileTheSliderMoves)
{
    // The case with no channels checks that the level itself is still stored while both arrays
    // stay untouched.
    struct Case
    {
        bool doublePrecision;
        int channels;
    } cases[] = {{false, 2}, {true, 3}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.doublePrecision ? "double " : "float ") << c.channels);
        float32le level;
        level = 40.0f;
        // The -1 marks a slot that has not been written. Three slots are checked whatever the
        // channel count, so a write beyond the count is seen in the slots that follow.
        float gainF[3] = {-1, -1, -1}, compF[3] = {-1, -1, -1};
        double gainD[3] = {-1, -1, -1}, compD[3] = {-1, -1, -1};
        // The entry's type decides how the untyped pointers below are read. It must agree with the
        // arrays: kLevelDouble goes with double and kLevelFloat with float.
        TWEAK_PARAM entry = entryOf(c.doublePrecision ? kwxTweakList::kLevelDouble : kwxTweakList::kLevelFloat, &level);
        entry.processor = c.doublePrecision ? static_cast<void*>(gainD) : static_cast<void*>(gainF);
        // For the level editor the second record is the compensation array, which receives the
        // reciprocal of each gain.
        entry.record2 = c.doublePrecision ? static_cast<void*>(compD) : static_cast<void*>(compF);
        entry.instances = c.channels;
        entry.label = "Output level";
        EXPECT_TRUE(openEditor<TweakModuleDB>(entry.type, entry, [&](TweakModuleDB& d) {
            EXPECT_EQ(level.getRaw(), 32.0f); // limited at opening
            EXPECT_EQ(gainF[0], -1.0f);       // arrays untouched until moved
            EXPECT_EQ(gainD[0], -1.0);
            kwxSlider* s = d.sliderControl(10001);
            dragTo(s, 0.6);
            const float v = s->getValue();
            // Travel 0.6 on an even scale from -32 to 32 is -32 + 64 * 0.6 = 6.4. The exact checks
            // that follow use the value the slider really reached.
            EXPECT_NEAR(v, 6.4f, 1.0f);
            EXPECT_EQ(level.getRaw(), v);
            const float gain = kwxDbToGain(v);
            for (int i = 0; i < 3; ++i) {
                const bool written = i < c.channels;
                if (c.doublePrecision) {
                    // The gain is computed as a float and then widened, so the expected value is
                    // too. Computing it in double would differ in the last digits and fail the
                    // exact comparison.
                    EXPECT_EQ(gainD[i], written ? double(gain) : -1.0) << i;
                    EXPECT_EQ(compD[i], written ? double(1.0f / gain) : -1.0) << i;
                } else {
                    EXPECT_EQ(gainF[i], written ? gain : -1.0f) << i;
                    EXPECT_EQ(compF[i], written ? 1.0f / gain : -1.0f) << i;
                }
            }
            clickButton(d, 10027);
        }));
    }
}

// ---- cabinet, speakers, microphone -----------------------------------------------------------

CABINETBOX_SET cabinet(float h, float w, float depth, int speakers)
{
    CABINETBOX_SET set;
    set.height = h;
    set.width = w;
    set.depth = depth;
    set.speakers = speakers;
    return set;
}

TEST_F(CircuitPartEditors, CabinetShowsInchesAndOnlyDoneWrites)
{
    // One shown inch is 0.0256 in the record: 0.512 gives 20 and 0.3 gives 11.72. A height of 0 is
    // raised to the minimum of 8 inches, stored as 8 * 0.0256 = 0.2048, and a NaN depth opens as
    // 0.5, shown as 19.53.
    struct Case
    {
        CABINETBOX_SET stored;
        float shownHeight, shownDepth;
        float height, depth; // written by Done
    } cases[] = {
        {cabinet(0.512f, 0.512f, 0.3f, 2), 20.0f, 11.72f, 0.512f, 0.3f},
        {cabinet(0.0f, 0.512f, kNaN, 4), 8.0f, 19.53f, 0.2048f, 0.5f},
    };
    for (const Case& c : cases) {
        CABINETBOX_SET set = c.stored;
        TWEAK_PARAM entry = entryOf(kwxTweakList::kCabinetBox, &set);
        EXPECT_TRUE(openEditor<TweakModuleCabinetBox>(entry.type, entry, [&](TweakModuleCabinetBox& d) {
            EXPECT_NEAR(d.sliderControl(10001)->getValue(), c.shownHeight, 0.005f);
            EXPECT_NEAR(d.sliderControl(10002)->getValue(), c.shownDepth, 0.005f);
            EXPECT_EQ(kwxFormatValue(d.sliderControl(10000)->getValuePrintf().utf8_string(), 20.0, "", true),
                      "20.00\"");
            clickButton(d, 10027);
        }));
        EXPECT_NEAR(set.height.getRaw(), c.height, 1e-6f);
        EXPECT_NEAR(set.depth.getRaw(), c.depth, 1e-6f);
        EXPECT_NEAR(set.width.getRaw(), 0.512f, 1e-6f);
        EXPECT_EQ(set.speakers, c.stored.speakers);
    }
    // Moved, then closed by the close box: nothing written.
    CABINETBOX_SET set = cabinet(0.512f, 0.512f, kNaN, 2);
    TWEAK_PARAM entry = entryOf(kwxTweakList::kCabinetBox, &set);
    EXPECT_TRUE(openEditor<TweakModuleCabinetBox>(entry.type, entry, [&](TweakModuleCabinetBox& d) {
        dragTo(d.sliderControl(10000), 0.9);
        EXPECT_GT(d.sliderControl(10000)->getValue(), 30.0f);
        d.Close();
    }));
    EXPECT_EQ(set.width.getRaw(), 0.512f);
    EXPECT_EQ(set.height.getRaw(), 0.512f);
    EXPECT_TRUE(std::isnan(set.depth.getRaw()));
}

TEST_F(CircuitPartEditors, SpeakersStoreCountsAndModelsAndKeepAnUnknownCount)
{
    // The count rows stand for 1, 2 and 4 speakers, so picking row 2 stores 4. Counts 3 and 0 have
    // no row and are kept unless one is picked. For the type the row is the model number. Both
    // ways of closing store the picks.
    struct Case
    {
        int count, model;
        int countSelected;
        int pickCount, pickType; // -1: no pick
        bool done;
        int writtenCount, writtenModel;
    } cases[] = {
        {2, 3, 1, -1, -1, true, 2, 3},
        {2, 3, 1, 2, -1, true, 4, 3},
        {1, 8, 0, 1, 0, false, 2, 0},
        {3, 5, wxNOT_FOUND, -1, -1, true, 3, 5},
        {0, 5, wxNOT_FOUND, -1, 2, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << "/" << c.model);
        CABINETBOX_SET box = cabinet(0.5f, 0.5f, 0.3f, c.count);
        SPEAKER_MODEL_SET model;
        model.model = c.model;
        TWEAK_PARAM entry = entryOf(kwxTweakList::kSpeakers, &box, &model);
        EXPECT_TRUE(openEditor<TweakModuleSpeakers>(entry.type, entry, [&](TweakModuleSpeakers& d) {
            EXPECT_EQ(d.countChoice()->GetSelection(), c.countSelected);
            EXPECT_EQ(d.typeChoice()->GetSelection(), c.model);
            EXPECT_EQ(d.countChoice()->GetCount(), 3u);
            EXPECT_EQ(d.typeChoice()->GetCount(), 9u);
            if (c.pickCount >= 0)
                pick(d.countChoice(), c.pickCount);
            if (c.pickType >= 0)
                pick(d.typeChoice(), c.pickType);
            if (c.done)
                clickButton(d, 10027);
            else
                d.Close();
        }));
        EXPECT_EQ(box.speakers, c.writtenCount);
        EXPECT_EQ(model.model, c.writtenModel);
        // The count shares its record with the cabinet's dimensions, so the speakers editor must
        // leave those alone.
        EXPECT_EQ(box.height.getRaw(), 0.5f);
    }
}

MIKING_SET miking(float distance, float cone, float angle, int present, int microphone)
{
    MIKING_SET set;
    set.distance = distance;
    set.position = cone;
    set.angle = angle;
    set.present = present;
    set.microphone = microphone;
    return set;
}

TEST_F(CircuitPartEditors, MikingConvertsOnTheWayAndWritesWhenItEnds)
{
    // The shown distance is five times the stored one, so 1.0 reads 5.0. Values out of range are
    // limited and stored even with the close box: 0 becomes 0.01, 2 becomes 1 and 7 becomes 6.28.
    // A NaN distance becomes 0.5.
    struct Case
    {
        MIKING_SET stored;
        const char* selected;
        // Entry 0 is "None", so an entry is one above its microphone number: picking entry 1
        // stores microphone 0. Without a pick, "None" keeps the stored 5, and the unlisted 40
        // selects nothing and is kept.
        int pickEntry; // -1: no pick
        bool apply;
        float shownDistance;
        MIKING_SET written;
    } cases[] = {
        {miking(1.0f, 0.25f, 1.0f, 0, 5), "None", -1, true, 5.0f, miking(1.0f, 0.25f, 1.0f, 0, 5)},
        {miking(1.0f, 0.25f, 1.0f, 1, 7), "LX70 Omni", 1, true, 5.0f, miking(1.0f, 0.25f, 1.0f, 1, 0)},
        {miking(0.0f, 2.0f, 7.0f, 1, 7), "LX70 Omni", -1, false, 0.05f, miking(0.01f, 1.0f, 6.28f, 1, 7)},
        {miking(kNaN, 0.5f, 0.0f, 1, 19), "CX60 Cardioid 150 Hz cut", -1, true, 2.5f, miking(0.5f, 0.5f, 0.0f, 1, 19)},
        {miking(1.0f, 0.5f, 0.0f, 1, 40), "", -1, true, 5.0f, miking(1.0f, 0.5f, 0.0f, 1, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        MIKING_SET set = c.stored;
        TWEAK_PARAM entry = entryOf(kwxTweakList::kMicrophone, &set);
        EXPECT_TRUE(openEditor<TweakModuleMiking>(entry.type, entry, [&](TweakModuleMiking& d) {
            EXPECT_EQ(d.choice()->GetStringSelection(), wxString::FromUTF8(c.selected));
            kwxSlider* distance = d.sliderControl(10040);
            EXPECT_NEAR(distance->getValue(), c.shownDistance, 1e-4f);
            EXPECT_EQ(kwxFormatValue(distance->getValuePrintf().utf8_string(), distance->getValue(), "", true),
                      wxString::Format("%.02f\"", c.shownDistance).utf8_string());
            EXPECT_EQ(d.sliderControl(10001)->getValuePrintf(), "Edge");
            if (c.pickEntry >= 0)
                pick(d.choice(), c.pickEntry);
            if (c.apply)
                clickButton(d, 10027);
            else
                d.Close();
        }));
        // The distance is multiplied for display and divided again on storing, so a small
        // tolerance is needed even where nothing was moved.
        EXPECT_NEAR(set.distance.getRaw(), c.written.distance.getRaw(), 1e-6f);
        EXPECT_NEAR(set.position.getRaw(), c.written.position.getRaw(), 1e-6f);
        EXPECT_NEAR(set.angle.getRaw(), c.written.angle.getRaw(), 1e-6f);
        EXPECT_EQ(set.present, c.written.present);
        EXPECT_EQ(set.microphone, c.written.microphone);
    }
}

// ---- what follows an editor ----------------------------------------------------------------------

TEST_F(CircuitPartEditors, EveryEditorButTheLevelIsFollowedByOnePrepare)
{
    TRANSFORMER_SET transformer = transformerTemplate(3);
    float32le feedback;
    feedback = 1.0f;
    RECTIFIER_SET rectifier = supply(1);
    TONESTACK_SET tonestack;
    tonestack.type = 7;
    float32le level;
    level = 0.0f;
    float gain[1] = {1}, compensation[1] = {1};
    CABINETBOX_SET box = cabinet(0.5f, 0.5f, 0.3f, 2);
    SPEAKER_MODEL_SET model;
    model.model = 1;
    MIKING_SET mic = miking(1.0f, 0.5f, 0.0f, 1, 3);
    // The records are shared by the rounds below, and the cabinet and speakers entries even use
    // the same box. That does no harm, because only the calls to the core are compared here.
    struct Case
    {
        TWEAK_PARAM entry;
        bool reprepares;
    } cases[] = {
        {entryOf(kwxTweakList::kTransformer, &transformer), true},
        {entryOf(kwxTweakList::kFeedback, &feedback), true},
        {entryOf(kwxTweakList::kPowerSupply, &rectifier), true},
        {entryOf(kwxTweakList::kTonestack, &tonestack), true},
        {entryOf(kwxTweakList::kLevelFloat, &level, compensation), false},
        {entryOf(kwxTweakList::kCabinetBox, &box), true},
        {entryOf(kwxTweakList::kSpeakers, &box, &model), true},
        {entryOf(kwxTweakList::kMicrophone, &mic), true},
    };
    // The level editor also needs its gain array and the channel count, which entryOf does not
    // set. The index must follow the level's place in the table if entries are added or moved.
    cases[4].entry.processor = gain;
    cases[4].entry.instances = 1;
    for (Case& c : cases) {
        for (bool done : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "type " << c.entry.type << (done ? " done" : " close"));
            // A new fake for each round, so the calls of one editor cannot be counted for the
            // next.
            kwxFakeCoreAccess module;
            bool ended = false;
            EXPECT_TRUE(openEditor<wxDialog>(
                c.entry.type, c.entry,
                [&](wxDialog& d) {
                    EXPECT_TRUE(module.calls.empty()); // nothing while the editor is open
                    if (done)
                        clickButton(d, 10027);
                    else
                        d.Close();
                    // Read before act returns, because openEditor ends a dialog that is still
                    // modal. This shows that the button or the close box did it.
                    ended = !d.IsModal();
                },
                &module));
            EXPECT_TRUE(ended);
            EXPECT_TRUE(module.calls.empty());
            // The editor leaves the core alone. This separate step, which follows an editor,
            // decides by the type whether to prepare again; the level is the exception, and its
            // moves write the gains directly.
            kwxOverviewAfterEditor(c.entry.type, &module);
            const std::vector<std::string> expected =
                c.reprepares ? std::vector<std::string>{"unprepare", "prepare"} : std::vector<std::string>{};
            EXPECT_EQ(module.calls, expected);
        }
    }
}

TEST_F(CircuitPartEditors, EverySliderRowOfTheCircuitPartEditorsHoldsItsWholeHandle)
{
    TRANSFORMER_SET transformer = transformerTemplate(3);
    float32le feedback;
    feedback = 1.0f;
    RECTIFIER_SET rectifier = supply(2);
    float32le level;
    level = 0.0f;
    float gain[1] = {1}, compensation[1] = {1};
    CABINETBOX_SET box = cabinet(0.5f, 0.5f, 0.3f, 2);
    MIKING_SET mic = miking(1.0f, 0.5f, 0.0f, 1, 3);
    // The editors with sliders (the tone stack and the speakers have none).
    TWEAK_PARAM entries[] = {
        entryOf(kwxTweakList::kTransformer, &transformer),
        entryOf(kwxTweakList::kFeedback, &feedback),
        entryOf(kwxTweakList::kPowerSupply, &rectifier),
        entryOf(kwxTweakList::kLevelFloat, &level, compensation),
        entryOf(kwxTweakList::kCabinetBox, &box),
        entryOf(kwxTweakList::kMicrophone, &mic),
    };
    // As above, the level entry needs its gain array and channel count before it is opened, and
    // the index depends on the order of the table.
    entries[3].processor = gain;
    entries[3].instances = 1;
    for (TWEAK_PARAM& entry : entries)
        EXPECT_TRUE(openEditor<wxDialog>(entry.type, entry, [&](wxDialog& d) {
            // Nothing closes the dialog here: openEditor finds it still modal after the check and
            // ends it, so the loop can go on to the next editor.
            kwxeditortest::expectWholeSliderRows(&d, "type " + std::to_string(entry.type));
        })) << entry.type;
}

} // namespace
