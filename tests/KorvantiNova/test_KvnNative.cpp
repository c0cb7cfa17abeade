// The product and edition engines: categories and stock in order, the
// parameter-kind table, the edition's texts and tags, and the engine factory.
#include "KvnModuleStock.h"
#include "KvnNative_lxpr.h"
#include "KvnParamKinds.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

// An empty fixture whose only use is to run every TYPED_TEST body once per entry of Engines, first
// as float with Q 0, then as double with Q 1. It holds no state, so each test builds its own
// engine through startedEngine.
template <typename E>
class ProductBoth : public ::testing::Test
{
};
// T and Q become the template arguments of KvnNative_lxpr. Float goes with 0 and double with 1.
struct RealTime
{
    using T = float;
    static constexpr int Q = 0;
};
struct Quality
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<RealTime, Quality>;

// Gives the caller sole ownership of an engine that has been through postCtor. The null argument
// stands where the other tests pass a wrapper, so these engines run without a host.
template <typename T, int Q>
std::unique_ptr<KvnNative_lxpr<T, Q>> startedEngine()
{
    auto engine = std::make_unique<KvnNative_lxpr<T, Q>>(nullptr);
    engine->postCtor(-1, -1);
    return engine;
}

} // namespace

// Ties the fixture to the type list and has to come before the first TYPED_TEST. Inside a test,
// TypeParam is then RealTime or Quality.
TYPED_TEST_SUITE(ProductBoth, Engines);

TYPED_TEST(ProductBoth, CategoriesAndStockInOrder)
{
    auto engine = startedEngine<typename TypeParam::T, TypeParam::Q>();
    const kwxModuleCategoryList& cats = *engine->getAvailableCategories();
    struct Cat
    {
        int number;
        const char* label;
        int button;
    };
    // The list has an order of its own, 5, 4, 0, 2, 3, 1, 6, so a category's position is not its
    // number. The stock table below refers to the number: "wah" with 5 belongs to "Stomp boxes",
    // which stands at position 0.
    const Cat expectCats[] = {{5, "Stomp boxes", 11}, {4, "Amps", 14},     {0, "Preamps", 8}, {2, "Poweramps", 9},
                              {3, "Speakers", 10},    {1, "Effects", 12},  {6, "Tools", 13}};
    // A fatal check, because the loop below indexes seven entries and would read past the end of a
    // shorter list.
    ASSERT_EQ(cats.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(cats[i].iNumber, expectCats[i].number);
        EXPECT_EQ(cats[i].strLabel, expectCats[i].label);
        EXPECT_EQ(cats[i].iButtonType, expectCats[i].button);
    }
    const kwxModuleCoreInfoList& stock = *engine->getAvailableCores();
    // The position in this table is the stock index, the value that insertModuleLast takes, so a
    // changed order changes which module an index inserts.
    const std::pair<const char*, int> expectStock[] = {
        {"fx_gr8", 1},         {"reverb_2", 1},          {"amp_tarvexGlowcrest", 4}, {"amp_tarvexZephron", 4},
        {"pre_tarvexGlowcrest", 0}, {"power_tarvexGlowcrest", 2}, {"power_01", 2}, {"convolver", 3},
        {"ped_overdrive", 5},  {"compressor_simple", 5}, {"chorus", 5},           {"wah", 5},
        {"fx_03", 5},          {"delay2", 5},            {"utl_tuner", 6},        {"utl_levels", 6},
    };
    ASSERT_EQ(stock.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(stock[i].strName, expectStock[i].first) << i;
        EXPECT_EQ(stock[i].iCategory, expectStock[i].second) << i;
        // No splitter or merge type is ever registered.
        EXPECT_NE(stock[i].strName, "utl_splitter_merge");
    }
    // A postCtor run twice does not load anything twice.
    engine->postCtor(-1, -1);
    EXPECT_EQ(engine->getAvailableCores()->size(), 16u);
    EXPECT_EQ(engine->getAvailableCategories()->size(), 7u);
}

TEST(ModuleStock, TypesWithoutCodeStandUnavailable)
{
    // Filled straight from the stock table, with no engine involved. Entry i must describe row i,
    // which is what lets the loop compare the two by index.
    kwxModuleCoreInfoList stock;
    kvnLoadModuleStock(stock);
    ASSERT_EQ(static_cast<int>(stock.size()), kvnStockTableLength());
    for (int i = 0; i < kvnStockTableLength(); ++i) {
        const KvnStockEntry& row = kvnStockTable()[i];
        const MODULE_CORE_INFO& entry = stock[static_cast<std::size_t>(i)];
        // A row's registrar alone decides availability: without one, the entry keeps its place in
        // the list but has neither a float nor a double creator.
        EXPECT_EQ(entry.bAvailable, row.registrar != nullptr) << row.identifier;
        if (row.registrar == nullptr) {
            EXPECT_EQ(entry.pfnCreateFloat, nullptr);
            EXPECT_EQ(entry.pfnCreateDouble, nullptr);
        }
    }
    // Creating from an unavailable entry gives no module and leaves the chain alone.
    auto engine = startedEngine<float, 0>();
    // Only entries marked unavailable are tried, so a module count above 0 afterwards could only
    // come from one of them.
    for (int i = 0; i < 16; ++i) {
        if (!(*engine->getAvailableCores())[static_cast<std::size_t>(i)].bAvailable)
            engine->insertModuleLast(i);
    }
    EXPECT_EQ(engine->getCurrentModuleNumber(), 0);
}

TYPED_TEST(ProductBoth, ParameterKindTable)
{
    auto engine = startedEngine<typename TypeParam::T, TypeParam::Q>();
    // Two numberings meet in this test: the automatable index, 0 to 32, and the identifier in the
    // kind table. Index 0 leads to identifier 234 and index 32 to 250, while 33 and -1 lie outside
    // and give null.
    EXPECT_EQ(engine->getAutomatableParameters(), 33);
    AUTO_PARAMETER_INFO* first = engine->getAutomatableParameterInfo(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->szName, "Distpedal Gain");
    EXPECT_STREQ(first->szShortName, "Ped Gain");
    EXPECT_EQ(engine->getParamKindTable().automatableId(0), 234);
    EXPECT_EQ(engine->getParamKindTable().automatableId(32), 250);
    EXPECT_STREQ(engine->getAutomatableParameterInfo(32)->szName, "Power amp drive 2");
    EXPECT_EQ(engine->getAutomatableParameterInfo(33), nullptr);
    EXPECT_EQ(engine->getAutomatableParameterInfo(-1), nullptr);
    EXPECT_EQ(engine->getAutoParameterName(18), "Output level");
    // Unlike the info lookup, the name lookup answers an index out of range with an empty text,
    // not with null.
    EXPECT_EQ(engine->getAutoParameterName(33), "");

    kwxParamKindTable& t = engine->getParamKindTable();
    const AUTO_PARAMETER_INFO* r5 = t.get(5);
    EXPECT_EQ(r5->szName, nullptr);
    EXPECT_EQ(r5->fMin, -1.0f);
    EXPECT_EQ(r5->fMax, -1.0f);
    EXPECT_EQ(r5->iKind, 2);
    // -1 marks a parameter that has no automatable index.
    EXPECT_EQ(r5->iAutoParameterIndex, -1);
    EXPECT_EQ(t.get(24)->fMax, 3000.0f);
    // The way back from identifier to index: record 24 carries automatable index 27.
    EXPECT_EQ(t.get(24)->iAutoParameterIndex, 27);
    EXPECT_EQ(t.get(4)->iKind, 4);
    EXPECT_EQ(t.get(28)->fCachedValue, -32.0f);
    EXPECT_EQ(t.get(1)->fCachedValue, -2000000.0f);
    EXPECT_EQ(t.get(14)->iKind, 1);
    EXPECT_STREQ(t.get(262)->szShortName, "Attack");
    // Identifier 600 still has a record, of kind 0, whereas 1000 is beyond the table and gives
    // null.
    EXPECT_EQ(t.get(600)->iKind, 0);
    EXPECT_EQ(t.get(1000), nullptr);
}

TEST(ParamKinds, DescribesEachIdentifierOnce)
{
    auto table = std::make_unique<kwxParamKindTable>();
    EXPECT_EQ(kvnDescribeParameters(*table), 157);
    int described = 0;
    std::set<int> kinds;
    for (int id = 0; id < 512; ++id) {
        const AUTO_PARAMETER_INFO* r = table->get(id);
        // A name is what marks a record as described. If two descriptions shared an identifier,
        // the later would replace the earlier and this count would fall to 156, below the 157
        // returned above.
        if (r->szName != nullptr) {
            ++described;
            kinds.insert(r->iKind);
            if (r->szShortName != nullptr) {
                // The limit is eight bytes without the terminator: "Ped Gain" just fits. A short
                // name may also be missing.
                EXPECT_LE(std::strlen(r->szShortName), 8u) << id;
            }
        }
    }
    EXPECT_EQ(described, 157); // no identifier written twice
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 4}));
    // The set drops duplicates, so a size of 33 shows that the automatable identifiers are all
    // different.
    std::set<int> automatable(kvnAutomatableIds(), kvnAutomatableIds() + kvnAutomatableCount());
    EXPECT_EQ(automatable.size(), 33u);
}

TYPED_TEST(ProductBoth, EditionTextsAndTags)
{
    auto engine = startedEngine<typename TypeParam::T, TypeParam::Q>();
    EXPECT_STREQ(engine->getEditionFileformatTag(), "QZ2a");
    struct Tag
    {
        const char* bytes;
        bool accepted;
    };
    // Only the first four bytes count, and case matters: "QZ2axyz" passes, "qz2a" fails and "QZ2"
    // is too short. "QZ3a" is accepted as well, although the engine's own tag is "QZ2a".
    const Tag tags[] = {{"QZ2a", true}, {"QZ3a", true}, {"QZ2axyz", true}, {"qz2a", false},
                        {"QZ4a", false}, {"QZ2", false},  {"", false}};
    for (const Tag& t : tags)
        EXPECT_EQ(engine->isAcceptableEditionFileformatTag(t.bytes), t.accepted) << t.bytes;
    EXPECT_EQ(engine->OnGetProgramFileSuffix(), "Kvgprogram");
    EXPECT_STREQ(engine->OnGetVendor(), "Tarvex Electronics");
    EXPECT_STREQ(engine->OnGetEffectName(), "Korvanti LXPR");
    EXPECT_EQ(engine->getProductString(), "Tarvex Electronics Korvanti LXPR");
    EXPECT_TRUE(engine->hasModuleTweakAbility());
    EXPECT_TRUE(engine->hasSubModules());
    EXPECT_EQ(engine->OnGetMaximumChannels(), 2);
    EXPECT_EQ(engine->getHelpFile(), "userguide.pdf");
}

TEST(EngineFactory, QualityModeComesFromTheOptionsFile)
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    const std::string path = std::string(shared) + "/options.ini";
    for (const char* value : {"Yes", "TRUE", "on", "1"}) {
        {
            // The inner block closes the stream, so the text is on disk before the factory reads
            // the options.
            std::ofstream f(path);
            f << "[options]\nunit_height = 4\nqualitymode = " << value << "\n";
        }
        auto wrapper = std::make_unique<kwxFormatWrapperLive>();
        createOurNativePlug(wrapper.get());
        // The words work in any of these spellings, but "1" does not switch quality mode on and
        // leaves the float engine.
        const bool quality = std::string(value) != "1";
        EXPECT_EQ(wrapper->m_pEngineDouble[0] != nullptr, quality) << value;
        EXPECT_EQ(wrapper->getCurrentEngine()->isRunningQualityMode(), quality) << value;
        destroyOurNativePlug(wrapper.get());
    }
    // Removes the file so that its settings do not carry over to whatever reads the same directory
    // next.
    std::remove(path.c_str());
}

namespace {
bool qualityOn(const char* key, bool def)
{
    // Every other key gets the caller's default, so replacing the reader changes this one option
    // only.
    return std::strcmp(key, "qualitymode") == 0 ? true : def;
}
} // namespace

TEST(EngineFactory, CreatesThePrecisionTheOptionAsksFor)
{
    {
        auto wrapper = std::make_unique<kwxFormatWrapperLive>();
        createOurNativePlug(wrapper.get());
        ASSERT_NE(wrapper->m_pEngineFloat[0], nullptr);
        EXPECT_EQ(wrapper->m_pEngineDouble[0], nullptr);
        EXPECT_EQ(wrapper->getCurrentEngine(), wrapper->m_pEngineFloat[0]);
        EXPECT_FALSE(wrapper->getCurrentEngine()->isRunningQualityMode());
        EXPECT_EQ(wrapper->getAvailableCores()->size(), 16u);
        // Kept to show that a second create call leaves the same engine in place instead of
        // replacing it.
        II_miscNativeAccess* first = wrapper->m_pEngineFloat[0];
        createOurNativePlug(wrapper.get()); // already has one: kept
        EXPECT_EQ(wrapper->m_pEngineFloat[0], first);
        destroyOurNativePlug(wrapper.get());
        EXPECT_EQ(wrapper->m_pEngineFloat[0], nullptr);
        EXPECT_EQ(wrapper->getCurrentEngine(), nullptr);
    }
    {
        // Must be set before the create call, since that is where the precision is chosen.
        kwxSetEngineOptionReader(&qualityOn);
        auto wrapper = std::make_unique<kwxFormatWrapperLive>();
        createOurNativePlug(wrapper.get());
        // Reset before the first fatal check, which could leave the test early with the reader
        // still installed for later tests. The engine already created stays double.
        kwxSetEngineOptionReader(nullptr);
        ASSERT_NE(wrapper->m_pEngineDouble[0], nullptr);
        EXPECT_EQ(wrapper->m_pEngineFloat[0], nullptr);
        EXPECT_TRUE(wrapper->getCurrentEngine()->isRunningQualityMode());
        EXPECT_EQ(wrapper->getInternalSampleRate(), 176400.0f);
        destroyOurNativePlug(wrapper.get());
        EXPECT_EQ(wrapper->m_pEngineDouble[0], nullptr);
    }
}
