/*
 * Registers two amplifier modules in a list that already holds one entry and checks both new
 * entries by position, then creates a float and a double module from each and compares their
 * names, and the float module's category, with the expected ones.
 */
#include <gtest/gtest.h>

#include "KvnRegister_zephron.h"
#include "MODULE_CORE_INFO.h"
#include "kwxcModuleCore.h"
#include "kwxFakeModuleEngine.h"

TEST(KvnRegisterZephron, EachFunctionAppendsOneCreatableEntry)
{
    kwxModuleCoreInfoList stock(1);
    kvnRegister_amp_tarvexZephron(stock);
    kvnRegister_power_01(stock);
    ASSERT_EQ(stock.size(), 3u);
    const char* names[2] = {"amp_tarvexZephron", "power_01"};
    const int categories[2] = {4, 2};
    kwxFakeModuleEngine fast(44100.0f, false), quality(44100.0f, true);
    for (int k = 0; k < 2; ++k) {
        // Position 0 is the entry the list began with, so the new ones sit at 1 and 2.
        const MODULE_CORE_INFO& e = stock[1 + k];
        EXPECT_EQ(e.strName, wxString::FromUTF8(names[k]));
        EXPECT_EQ(e.iCategory, categories[k]);
        EXPECT_TRUE(e.bAvailable);
        ASSERT_NE(e.pfnCreateFloat, nullptr);
        ASSERT_NE(e.pfnCreateDouble, nullptr);
        kwxcModuleCore<float, 0>* f = e.pfnCreateFloat(&fast);
        kwxcModuleCore<double, 1>* d = e.pfnCreateDouble(&quality);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(f->getName(), names[k]);
        EXPECT_STREQ(d->getName(), names[k]);
        EXPECT_EQ(f->getCategory(), categories[k]);
        delete f;
        delete d;
    }
}
