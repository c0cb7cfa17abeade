/*
 * Appends three module types to the stock list the caller passes in, one function per type. Each
 * call hands over the addresses of two factories, single precision first and double second, so
 * registering builds no module.
 */
#include "KvnRegister_tonefx.h"

#include "MODULE_CORE_INFO.h"
#include "compressor_simple.h"
#include "fx_gr8.h"
#include "ped_overdrive.h"

namespace {
// The getCategory methods return these numbers as literals, so both places must change together.
constexpr int kCategoryEffects = 1;
constexpr int kCategoryStompBoxes = 5;
} // namespace

void kvnRegister_compressor_simple(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "compressor_simple", kCategoryStompBoxes, &compressor_simple<float, 0>::allocator_f0,
                        &compressor_simple<double, 1>::allocator_d1);
}

void kvnRegister_fx_gr8(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "fx_gr8", kCategoryEffects, &fx_gr8<float, 0>::allocator_f0,
                        &fx_gr8<double, 1>::allocator_d1);
}

void kvnRegister_ped_overdrive(kwxModuleCoreInfoList& stock)
{
    kwxAppendModuleType(stock, "ped_overdrive", kCategoryStompBoxes, &ped_overdrive<float, 0>::allocator_f0,
                        &ped_overdrive<double, 1>::allocator_d1);
}
