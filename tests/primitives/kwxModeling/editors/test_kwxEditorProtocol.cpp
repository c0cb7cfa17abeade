// What follows each editor: the overview unprepares and prepares the module
// once, after "Done" and after the close box alike, for every editor but the
// level editor. A spy module takes a copy of the edited record when it is
// prepared, as a module's prepare sets its model up from the record: the copy
// (the sound) changes only then.
#include "II_miscCoreAccess.h"
#include "TweakModuleCabinetBoxCore.h"
#include "TweakModuleDBCore.h"
#include "TweakModuleMikingCore.h"
#include "TweakModuleNFBCore.h"
#include "TweakModulePowerSupplyCore.h"
#include "TweakModuleSpeakersCore.h"
#include "TweakModuleTonestackCore.h"
#include "TweakModuleTransformerCore.h"
#include "kwxTweakList.h"
#include "kwxcTonestack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A spy module and a table of editors, each opened on a fresh record with one edit ready, drive
// the tests of what happens when an editor ends. The spy logs the calls it gets and copies the
// record at construction and at each prepare, so comparing copy and record tells whether the sound
// would have changed. The tests open a Session, build the spy on its record, run the edit and then
// end the editor, in that order. The level editor is tested apart, because no prepare may follow
// it, and a last test checks the table of editor kinds.
class kwxSpyModule : public II_miscCoreAccess
{
public:
    // The spy starts as a prepared module whose model matches the record, so it has to be built
    // before the edit for the edit to show as a difference.
    kwxSpyModule(const void* record, std::size_t size) : record(static_cast<const unsigned char*>(record)), size(size)
    {
        takeModel();
    }
    virtual ~kwxSpyModule() = default;

    void prepare() override
    {
        calls.push_back("prepare");
        prepared = true;
        takeModel();
    }
    void unprepare() override
    {
        calls.push_back("unprepare");
        prepared = false;
    }
    bool isPrepared() override { return prepared; }
    // The model's copy of the record equals the record now.
    bool modelIsCurrent() const { return std::memcmp(model.data(), record, size) == 0; }

    // Skip and lock calls go into this log too, so comparing it with exactly "unprepare",
    // "prepare" also proves that ending the editor neither skips processing nor takes the lock.
    std::vector<std::string> calls;
    // Not owned: the spy reads the live record through this pointer, so the record must outlive
    // it.
    const unsigned char* record;
    std::size_t size;
    std::vector<unsigned char> model;
    bool prepared = true;

    // ---- not used by the editors ----
    const char* getName() override { return "spy"; }
    int getCategory() override { return 6; }
    int isSplitterModule() override { return 0; }
    bool isEnabled() override { return true; }
    void enable(bool) override {}
    bool paramToCore(int, float) override { return false; }
    bool paramToCore(int, int) override { return false; }
    bool paramToCore(int, bool) override { return false; }
    bool paramToCore(int, const wxString&) override { return false; }
    bool paramToCore(int, const float*, int) override { return false; }
    bool paramFromCore(int, float&) override { return false; }
    bool paramFromCore(int, int&) override { return false; }
    bool paramFromCore(int, bool&) override { return false; }
    bool paramFromCore(int, wxString&) override { return false; }
    bool paramFromCore(int, float*, int) override { return false; }
    int getPresetSize(int) override { return 0; }
    char* getPreset(int) override { return nullptr; }
    bool resetPreset() override { return false; }
    bool setPreset(char*, int, int) override { return false; }
    void unSetPanel() override {}
    int getCurrentProcessingChannels() override { return 2; }
    void setCurrentProcessingChannels(int) override {}
    int setupTweakableList(tweakModuleDialog*) override { return 0; }
    void setupTweakableItem(TweakModuleGenfilter*, int) override {}
    void setupTweakableItem(TweakModuleCabinetBox*, int) override {}
    void setupTweakableItem(TweakModuleSpeakers*, int) override {}
    void setupTweakableItem(TweakModuleMiking*, int) override {}
    void setupTweakableItem(TweakModuleTubeV2*, int) override {}
    void setupTweakableItem(TweakModuleTonestack*, int) override {}
    float getPowerSupplyLevel() override { return 1.0f; }
    float getSampleRate() override { return 44100.0f; }
    void doSkipProcessing() override { calls.push_back("skip"); }
    void dontSkipProcessing() override { calls.push_back("unskip"); }
    void enterGUISection() override { calls.push_back("lock"); }
    void leaveGUISection() override { calls.push_back("unlock"); }
    void processSamples32bit(float**, int, int) override {}
    void processSamples64bit(double**, int, int) override {}
    wxString prefersDefaultCabinet() override { return wxString(); }
    bool doesAcceptDefaultCabinets() override { return false; }
    void loadDefaultCabinet(const wxString&) override {}
    void refreshGUI() override {}

private:
    // Copies all size bytes, so later writes to the record do not reach the model until the next
    // call.
    void takeModel() { model.assign(record, record + size); }
};

// One editor opened on a record of its own, with one user edit.
struct Session
{
    std::unique_ptr<kwxTweakEditorCore> editor;
    // The void type lets one Session hold any record type; the shared pointer still destroys the
    // record as the type it was made with.
    std::shared_ptr<void> record;
    std::size_t size = 0;
    // Acts through a raw pointer to the core that editor owns, so it may run only while this
    // Session's editor is alive.
    std::function<void()> edit;
    bool writesOnClose = true; // whether the edit reaches the record by the close box
};

template <typename Record>
std::shared_ptr<Record> zeroed()
{
    auto r = std::make_shared<Record>();
    // Records are compared byte for byte with memcmp, so padding has to hold known values as well
    // as the fields.
    std::memset(static_cast<void*>(r.get()), 0, sizeof(Record));
    return r;
}

struct Editor
{
    const char* name;
    int type;
    // Builds a new editor and record at each call, so a run ended by Done leaves nothing behind
    // for the run ended by the close box.
    std::function<Session()> open;
};

const Editor kEditors[] = {
    {"transformer", kwxTweakList::kTransformer,
     [] {
         auto set = zeroed<TRANSFORMER_SET>();
         kwxcTransformer<float, 0>::loadTemplate(3, *set);
         auto core = std::make_unique<TweakModuleTransformerCore>();
         core->setStruct(set.get());
         // The pointer is taken before the move: the braces below are evaluated left to right, so
         // core is already empty when the lambda is made. Moving the unique_ptr does not move the
         // core itself, so the pointer stays good.
         auto* c = core.get();
         return Session{std::move(core), set, sizeof *set, [c] { c->onSlider(10001, 40.0f); }, true};
     }},
    {"feedback", kwxTweakList::kFeedback,
     [] {
         // This editor's record is a single float32le rather than a struct, hence the size of 4
         // below.
         auto coefficient = std::make_shared<float32le>(1.0f);
         auto core = std::make_unique<TweakModuleNFBCore>();
         core->setStruct(coefficient.get(), nullptr);
         auto* c = core.get();
         return Session{std::move(core), coefficient, 4, [c] { c->onInverted(true); }, true};
     }},
    {"power supply", kwxTweakList::kPowerSupply,
     [] {
         auto set = zeroed<RECTIFIER_SET>();
         kwxcPowerSupply<float, 0>::loadTemplate(1, *set);
         auto core = std::make_unique<TweakModulePowerSupplyCore>();
         core->setStruct(set.get());
         auto* c = core.get();
         // The edit loads template 3 over template 1; the two have to differ in their bytes for
         // the change to be seen.
         return Session{std::move(core), set, sizeof *set, [c] { c->onTemplate(3); }, true};
     }},
    {"tone stack", kwxTweakList::kTonestack,
     [] {
         auto set = std::make_shared<TONESTACK_SET>();
         // Choice 0 has to lead to a type other than 7, or the edit would leave the record as it
         // was.
         set->type = 7;
         auto core = std::make_unique<TweakModuleTonestackCore>();
         core->setStruct(set.get());
         auto* c = core.get();
         return Session{std::move(core), set, sizeof *set, [c] { c->onChoice(0); }, true};
     }},
    {"cabinet", kwxTweakList::kCabinetBox,
     [] {
         auto set = zeroed<CABINETBOX_SET>();
         set->height = set->width = set->depth = 0.256f;
         set->speakers = 2;
         auto core = std::make_unique<TweakModuleCabinetBoxCore>();
         core->setStruct(set.get());
         auto* c = core.get();
         // The false marks the one editor here whose edit reaches the record by Done but not by
         // the close box.
         return Session{std::move(core), set, sizeof *set, [c] { c->onSlider(10000, 30.0f); }, false};
     }},
    {"speakers", kwxTweakList::kSpeakers,
     [] {
         // The speakers editor works on two records. Laying them in one struct lets the spy and
         // the tests compare both with a single pointer and size.
         struct Both
         {
             CABINETBOX_SET cabinet;
             SPEAKER_MODEL_SET model;
         };
         auto both = zeroed<Both>();
         both->cabinet.speakers = 2;
         both->model.model = 3;
         auto core = std::make_unique<TweakModuleSpeakersCore>();
         core->setStruct(&both->cabinet, &both->model);
         auto* c = core.get();
         // The argument is not a count of two speakers: the record starts with 2, and the test
         // needs this edit to change it.
         return Session{std::move(core), both, sizeof *both, [c] { c->onCountChoice(2); }, true};
     }},
    {"miking", kwxTweakList::kMicrophone,
     [] {
         auto set = zeroed<MIKING_SET>();
         set->distance = 1.0f;
         set->present = 1;
         set->microphone = 7;
         auto core = std::make_unique<TweakModuleMikingCore>();
         core->setStruct(set.get());
         auto* c = core.get();
         // Starting from microphone 7, choice 1 has to store something else for the edit to count
         // as a change.
         return Session{std::move(core), set, sizeof *set, [c] { c->onChoice(1); }, true};
     }},
};

TEST(kwxEditorProtocol, EveryCircuitEditorIsFollowedByOneUnprepareAndPrepare)
{
    for (const Editor& e : kEditors) {
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
            Session s = e.open();
            // Ties each table row to the editor it opens; a wrong type would make the later
            // results speak about another editor.
            ASSERT_EQ(s.editor->tweakType(), e.type) << e.name;
            kwxSpyModule module(s.record.get(), s.size);
            s.edit();
            // The edit alone must not reach the module, even though it may already have changed
            // the record.
            EXPECT_TRUE(module.calls.empty()) << e.name;
            // The pair of calls is expected even when nothing was written, as for the cabinet
            // ended by the close box.
            kwxEndTweakEditor(*s.editor, how, &module);
            const std::vector<std::string> expected{"unprepare", "prepare"};
            EXPECT_EQ(module.calls, expected) << e.name;
            EXPECT_TRUE(module.isPrepared());
            EXPECT_TRUE(module.modelIsCurrent()) << e.name;
        }
    }
}

TEST(kwxEditorProtocol, TheSoundChangesOnlyAtThePrepare)
{
    for (const Editor& e : kEditors) {
        for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
            Session s = e.open();
            // A copy of the bytes before the edit, against which the record is compared once the
            // editor has ended.
            std::vector<unsigned char> opened(static_cast<unsigned char*>(s.record.get()),
                                              static_cast<unsigned char*>(s.record.get()) + s.size);
            kwxSpyModule module(s.record.get(), s.size);
            s.edit();
            // Ends the editor directly instead of through kwxEndTweakEditor, so no prepare follows
            // and the state in between can be examined.
            s.editor->end(how);
            // The spy still holds the opened record, so its model is current exactly when the
            // record did not change. This covers both outcomes without naming the editor.
            EXPECT_TRUE(module.modelIsCurrent() == (std::memcmp(opened.data(), s.record.get(), s.size) == 0))
                << e.name;
            // Done has to store the edit for each editor; the close box does so according to
            // writesOnClose. The cabinet with the close box is the one combination that leaves the
            // record unchanged.
            const bool changed = how == kwxEditorEnd::Done || s.writesOnClose;
            EXPECT_EQ(std::memcmp(opened.data(), s.record.get(), s.size) != 0, changed) << e.name;
            module.unprepare();
            module.prepare();
            EXPECT_TRUE(module.modelIsCurrent());
        }
    }
}

TEST(kwxEditorProtocol, TheLevelEditorIsNotPreparedAgain)
{
    for (kwxEditorEnd how : {kwxEditorEnd::Done, kwxEditorEnd::CloseBox}) {
        float32le level(0.0f);
        float gain[2] = {1, 1}, compensation[2] = {1, 1};
        TweakModuleDBCore core;
        core.setStruct(&level, gain, compensation, 2);
        kwxSpyModule module(&level, sizeof level);
        core.onSlider(6.0f);
        // The gain must move before the editor ends, which is why this editor needs no prepare to
        // be heard.
        EXPECT_NE(gain[0], 1.0f); // the arrays change at once
        kwxEndTweakEditor(core, how, &module);
        EXPECT_TRUE(module.calls.empty());

        double gainD[1] = {1}, compensationD[1] = {1};
        // The same rule for the double arrays, here with one channel. The spy is shared with the
        // float run, so its log has to be empty after both.
        TweakModuleDBCore coreD;
        coreD.setStruct(&level, gainD, compensationD, 1);
        kwxEndTweakEditor(coreD, how, &module);
        EXPECT_TRUE(module.calls.empty());
    }
}

TEST(kwxEditorProtocol, TheTableNamesEachTypesEditor)
{
    struct Case
    {
        int type;
        const char* editor;
        // Null means that the table gives the type no caption of its own.
        const char* caption;
        bool reprepares;
    } cases[] = {
        {18, "TweakModuleTransformer", "Audio transformer", true}, {19, "TweakModuleNFB", nullptr, true},
        {14, "TweakModulePowerSupply", "Power supply", true},      {16, "TweakModuleTonestack", nullptr, true},
        {20, "TweakModuleDB", nullptr, false},                     {23, "TweakModuleDB", nullptr, false},
        {10, "TweakModuleCabinetBox", "Cabinet size", true},       {12, "TweakModuleSpeakers", "Speakers", true},
        {13, "TweakModuleMiking", "Microphone", true},
    };
    for (const Case& c : cases) {
        const kwxTweakEditorKind* k = kwxFindTweakEditor(c.type);
        // Asserted, not just expected, because the lines below read through the pointer.
        ASSERT_NE(k, nullptr) << c.type;
        EXPECT_STREQ(k->editor, c.editor);
        if (c.caption == nullptr) {
            EXPECT_EQ(k->caption, nullptr) << c.type;
        } else {
            EXPECT_STREQ(k->caption, c.caption);
        }
        EXPECT_EQ(kwxTweakTypeReprepares(c.type), c.reprepares) << c.type;
    }
    // Types 3, 7, 9, 17 and 25 are among the measurement dialogs. These and the other numbers
    // listed must answer false.
    for (int type : {3, 7, 9, 15, 17, 25, 1, 22, 24})
        EXPECT_FALSE(kwxTweakTypeReprepares(type)) << type;
}

} // namespace
