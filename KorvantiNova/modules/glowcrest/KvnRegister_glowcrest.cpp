/*
 * Ties three module types to the caller's list, each as one name with two engine forms: the float
 * factory with Q 0 is passed before the double factory with Q 1.
 */
#include "KvnRegister_glowcrest.h"

#include "MODULE_CORE_INFO.h"
#include "amp_tarvexGlowcrest.h"
#include "power_tarvexGlowcrest.h"
#include "pre_tarvexGlowcrest.h"

void kvnRegister_amp_tarvexGlowcrest(kwxModuleCoreInfoList& stock)
{
    // The category comes from the float form alone; the double form's own kCategory is not
    // consulted.
    kwxAppendModuleType(stock, "amp_tarvexGlowcrest", amp_tarvexGlowcrest<float, 0>::kCategory,
                        &amp_tarvexGlowcrest<float, 0>::allocator, &amp_tarvexGlowcrest<double, 1>::allocator);
}

void kvnRegister_pre_tarvexGlowcrest(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "pre_tarvexGlowcrest", pre_tarvexGlowcrest<float, 0>::kCategory,
                        &pre_tarvexGlowcrest<float, 0>::allocator, &pre_tarvexGlowcrest<double, 1>::allocator);
}

void kvnRegister_power_tarvexGlowcrest(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "power_tarvexGlowcrest", power_tarvexGlowcrest<float, 0>::kCategory,
                        &power_tarvexGlowcrest<float, 0>::allocator,
                        &power_tarvexGlowcrest<double, 1>::allocator);
}
