/*
 * Adds the convolver, utl_tuner and utl_levels module types to the stock, one entry per type: its
 * name, its category and two allocators, first the float one with Q 0 and then the double one with
 * Q 1.
 */
#include "KvnRegister_cabinet.h"

#include "MODULE_CORE_INFO.h"
#include "convolver.h"
#include "utl_levels.h"
#include "utl_tuner.h"

void kvnRegister_convolver(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "convolver", convolver<float, 0>::kCategory, &convolver<float, 0>::allocator,
                        &convolver<double, 1>::allocator);
}

void kvnRegister_utl_tuner(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "utl_tuner", utl_tuner<float, 0>::kCategory, &utl_tuner<float, 0>::allocator,
                        &utl_tuner<double, 1>::allocator);
}

void kvnRegister_utl_levels(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "utl_levels", utl_levels<float, 0>::kCategory, &utl_levels<float, 0>::allocator,
                        &utl_levels<double, 1>::allocator);
}
