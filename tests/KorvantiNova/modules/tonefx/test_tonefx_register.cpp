/*
 * Runs three registration functions on one shared list and checks that each call appends exactly
 * one available entry. Both factories of the new entry then build a module, the float one on a
 * plain fake engine and the double one on a quality engine. After postCtor the pair is compared
 * with the row's name, category and channel count, and prepare must leave both enabled.
 */
#include "KvnRegister_tonefx.h"
#include "MODULE_CORE_INFO.h"
#include "kwxFakeModuleEngine.h"
#include "kwxcModuleCore.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TonefxRegister, EachAppendsOneAvailableEntry)
{
    struct Row
    {
        void (*fn)(kwxModuleCoreInfoList&);
        const char* name;
        int category;
        int channels;
    };
    const Row rows[] = {
        {kvnRegister_compressor_simple, "compressor_simple", 5, 1},
        {kvnRegister_fx_gr8, "fx_gr8", 1, 2},
        {kvnRegister_ped_overdrive, "ped_overdrive", 5, 1},
    };
    // Two entries are already there, so the sizes run 2, 3, 4, 5 and a function that replaced the
    // content would fail.
    kwxModuleCoreInfoList stock(2);
    kwxFakeModuleEngine realtime(44100.0f, false), quality(44100.0f, true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::size_t before = stock.size();
        r.fn(stock);
        ASSERT_EQ(stock.size(), before + 1);
        const MODULE_CORE_INFO& e = stock.back();
        EXPECT_EQ(e.strName, wxString(r.name));
        EXPECT_EQ(e.iCategory, r.category);
        EXPECT_TRUE(e.bAvailable);
        ASSERT_NE(e.pfnCreateFloat, nullptr);
        ASSERT_NE(e.pfnCreateDouble, nullptr);
        std::unique_ptr<kwxcModuleCore<float, 0>> f(e.pfnCreateFloat(&realtime));
        std::unique_ptr<kwxcModuleCore<double, 1>> d(e.pfnCreateDouble(&quality));
        ASSERT_TRUE(f && d);
        f->postCtor();
        d->postCtor();
        EXPECT_STREQ(f->getName(), r.name);
        EXPECT_STREQ(d->getName(), r.name);
        EXPECT_EQ(f->getCategory(), r.category);
        EXPECT_EQ(f->getCurrentProcessingChannels(), r.channels);
        EXPECT_EQ(d->getCurrentProcessingChannels(), r.channels);
        f->prepare();
        d->prepare();
        EXPECT_TRUE(f->isEnabled());
        EXPECT_TRUE(d->isEnabled());
    }
}
