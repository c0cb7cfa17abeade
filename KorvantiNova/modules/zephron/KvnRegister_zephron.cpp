/*
 * Each function appends one entry to the stock, joining a type name and category with the
 * allocators of the float and double variants; the category is read from the float one.
 */
#include "KvnRegister_zephron.h"

#include "MODULE_CORE_INFO.h"
#include "amp_tarvexZephron.h"
#include "power_01.h"

void kvnRegister_amp_tarvexZephron(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "amp_tarvexZephron", amp_tarvexZephron<float, 0>::kCategory,
                        &amp_tarvexZephron<float, 0>::allocator, &amp_tarvexZephron<double, 1>::allocator);
}

void kvnRegister_power_01(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "power_01", power_01<float, 0>::kCategory, &power_01<float, 0>::allocator,
                        &power_01<double, 1>::allocator);
}
