/*
 * Runs each timefx registration function against its own empty list and checks the entry it
 * appends: name, category, availability, and that both its float and double factories build a
 * module with the same name.
 */
#include "KvnRegister_timefx.h"
#include "MODULE_CORE_INFO.h"
#include "kwxFakeModuleEngine.h"
#include "kwxcModuleCore.h"

#include <gtest/gtest.h>

TEST(TimefxRegistration, EachFunctionAppendsOneCreatableEntry)
{
    using Fn = void (*)(kwxModuleCoreInfoList&);
    struct Case { Fn fn; const char* name; int category; };
    const Case cases[] = {{&kvnRegister_chorus, "chorus", 5}, {&kvnRegister_fx_03, "fx_03", 5},
                          {&kvnRegister_delay2, "delay2", 5}, {&kvnRegister_reverb_2, "reverb_2", 1},
                          {&kvnRegister_wah, "wah", 5}};
    kwxFakeModuleEngine engine;
    for (const Case& c : cases) {
        // A fresh list per case makes the size of 1 count this function's entry alone.
        kwxModuleCoreInfoList stock;
        c.fn(stock);
        // Fatal on failure, because the lines below index stock[0].
        ASSERT_EQ(stock.size(), 1u);
        EXPECT_EQ(stock[0].strName, wxString(c.name));
        EXPECT_EQ(stock[0].iCategory, c.category);
        EXPECT_TRUE(stock[0].bAvailable);
        kwxcModuleCore<float, 0>* f = stock[0].pfnCreateFloat(&engine);
        kwxcModuleCore<double, 1>* d = stock[0].pfnCreateDouble(&engine);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(f->getName(), c.name);
        EXPECT_STREQ(d->getName(), c.name);
        // The factories hand over raw pointers that the caller must delete.
        delete f;
        delete d;
    }
}
