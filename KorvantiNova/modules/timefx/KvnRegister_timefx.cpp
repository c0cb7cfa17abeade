/*
 * Puts five effect modules on the caller's stock list through one independent function each, so a
 * caller can register just the ones it wants.
 */
#include "KvnRegister_timefx.h"

#include "MODULE_CORE_INFO.h"
#include "chorus.h"
#include "delay2.h"
#include "fx_03.h"
#include "reverb_2.h"
#include "wah.h"

void kvnRegister_chorus(kwxModuleCoreInfoList& stock)
{
    // The float allocator comes first and the double one second, paired with template arguments 0
    // and 1; the other functions keep this order.
    kwxAppendModuleType(stock, "chorus", 5, &chorus<float, 0>::allocator, &chorus<double, 1>::allocator);
}

void kvnRegister_fx_03(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "fx_03", 5, &fx_03<float, 0>::allocator, &fx_03<double, 1>::allocator);
}

void kvnRegister_delay2(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "delay2", 5, &delay2<float, 0>::allocator, &delay2<double, 1>::allocator);
}

void kvnRegister_reverb_2(kwxModuleCoreInfoList& stock)
{
    // Category 1, unlike the other four, which use 5.
    kwxAppendModuleType(stock, "reverb_2", 1, &reverb_2<float, 0>::allocator,
                        &reverb_2<double, 1>::allocator);
}

void kvnRegister_wah(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "wah", 5, &wah<float, 0>::allocator, &wah<double, 1>::allocator);
}
