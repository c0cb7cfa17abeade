// Identifiers 12 and 16 belong to both the equaliser (bands 1 and 2) and the
// pedal (bass and mid in dB): host automation goes to the first module of the
// chain that takes it, as the engine routes it.
#include "KvnRegister_tonefx.h"
#include "fx_gr8.h"
#include "kwxcGenericNative.h"
#include "ped_overdrive.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A concrete engine with stubs for the window, file and about hooks, so that the chain handling
// and automation routing of the base class can run without a GUI. The module stock is filled with
// three real modules.
template <typename T, int Q>
class RoutingEngine : public kwxcGenericNative<T, Q>
{
public:
    // The values are positions in the module stock, so their order must match the registration
    // order in LoadModuleCoreList: kPedal is 1 because the pedal is registered second.
    enum Stock
    {
        kEqualiser,
        kPedal,
        kCompressor,
    };

    RoutingEngine() : kwxcGenericNative<T, Q>(nullptr)
    {
        // Called from this constructor's body, where virtual calls already reach the overrides
        // below; from the base constructor they would not.
        this->postCtor(-1, -1);
        // Both identifiers need a description and the automatable mark before hostIndex is asked
        // for them; the test requires an index of at least 0.
        for (int id : {12, 16}) {
            this->paramInfo.describe(id, id == 12 ? "Db (1st)" : "Db (2nd)", nullptr, -24.0f, 24.0f,
                                     KWX_PARAM_KIND_FLOAT);
            this->paramInfo.makeAutomatable(id);
        }
        this->automationEnabled = true;
    }
    // Deletes the modules while this class's part of the engine still exists, before the base
    // destructor runs.
    ~RoutingEngine() override { this->deleteCurrentModules(this->automationMap, this->moduleChain); }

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
    void LoadModuleCoreCategories() override {}
    void LoadModuleCoreList() override
    {
        kvnRegister_fx_gr8(this->moduleStock);
        kvnRegister_ped_overdrive(this->moduleStock);
        kvnRegister_compressor_simple(this->moduleStock);
    }

    // Turns a parameter identifier into the host's index, which is what setPluginAutomationFloat
    // expects. The identifier must be described in paramInfo, as the result is dereferenced at
    // once.
    int hostIndex(int id) { return this->paramInfo.get(id)->iAutoParameterIndex; }
};

template <typename P>
class Routing : public ::testing::Test
{
};
// Typed tests take types alone, so the integer engine argument travels inside a type next to its
// sample type.
template <typename T, int Q>
struct Precision
{
    using Sample = T;
    static constexpr int engine = Q;
};
using Precisions = ::testing::Types<Precision<float, 0>, Precision<double, 1>>;
TYPED_TEST_SUITE(Routing, Precisions);

} // namespace

TYPED_TEST(Routing, SharedIdentifiersGoToTheFirstModuleThatAnswers)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::engine;
    // The switch is set on the class and not on one engine, so its old value is kept here and put
    // back at the end.
    const bool wasAvailable = kwxcGenericNative<T, Q>::isAutomationFeatureAvailable();
    kwxcGenericNative<T, Q>::setAutomationFeatureAvailable(true);
    RoutingEngine<T, Q> engine;
    ASSERT_GE(engine.hostIndex(12), 0);
    ASSERT_GE(engine.hostIndex(16), 0);

    // Equaliser first: it takes 12 and 16, the pedal behind it keeps its values.
    engine.insertModuleLast(RoutingEngine<T, Q>::kCompressor);
    // With the compressor inserted first, the equaliser lands at position 1 and the pedal at 2.
    // Both values therefore have to get past a module that does not take them.
    engine.insertModuleLast(RoutingEngine<T, Q>::kEqualiser);
    engine.insertModuleLast(RoutingEngine<T, Q>::kPedal);
    ASSERT_EQ(engine.getModuleChain().size(), 3u);
    auto* eq = dynamic_cast<fx_gr8<T, Q>*>(engine.getModuleChain()[1]);
    auto* ped = dynamic_cast<ped_overdrive<T, Q>*>(engine.getModuleChain()[2]);
    ASSERT_TRUE(eq != nullptr && ped != nullptr);
    EXPECT_TRUE(engine.setPluginAutomationFloat(engine.hostIndex(12), 6.0f));
    EXPECT_TRUE(engine.setPluginAutomationFloat(engine.hostIndex(16), -4.0f));
    EXPECT_EQ(eq->preset.band[0].bandGainDb.getRaw(), 6.0f);
    EXPECT_EQ(eq->preset.band[1].bandGainDb.getRaw(), -4.0f);
    // The gain must arrive in the running filter too, not just in the preset.
    EXPECT_EQ(static_cast<double>(eq->filter[0].dbGain), 6.0);
    EXPECT_EQ(ped->preset.bass.getRaw(), 0.0f);
    EXPECT_EQ(ped->preset.mid.getRaw(), 0.0f);

    // Pedal moved to the front: now it takes them and the equaliser keeps its own.
    ASSERT_TRUE(engine.moveModule(2, 0));
    ASSERT_EQ(engine.getModuleChain()[0], ped);
    EXPECT_TRUE(engine.setPluginAutomationFloat(engine.hostIndex(12), -3.0f));
    EXPECT_TRUE(engine.setPluginAutomationFloat(engine.hostIndex(16), 2.0f));
    EXPECT_EQ(ped->preset.bass.getRaw(), -3.0f);
    EXPECT_EQ(ped->preset.mid.getRaw(), 2.0f);
    EXPECT_EQ(static_cast<double>(ped->bassShelf.dbGain), -3.0);
    // The 6 and -4 are left from the first round, which shows that -3 and 2 never reached the
    // equaliser.
    EXPECT_EQ(eq->preset.band[0].bandGainDb.getRaw(), 6.0f);
    EXPECT_EQ(eq->preset.band[1].bandGainDb.getRaw(), -4.0f);

    // With neither module in the chain nobody answers: the value is only cached.
    engine.deleteModule(ped);
    engine.deleteModule(eq);
    // The compressor is still in the chain and does not take identifier 12, hence false. The eq
    // and ped pointers must not be used from here on.
    EXPECT_FALSE(engine.setPluginAutomationFloat(engine.hostIndex(12), 1.0f));
    kwxcGenericNative<T, Q>::setAutomationFeatureAvailable(wasAvailable);
}
