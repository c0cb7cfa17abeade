#include "KvnModuleStock.h"

#include "MODULE_CORE_CATEGORIES.h"
#include "MODULE_CORE_INFO.h"
#include "ulxLog.h"

#include "KvnRegister_cabinet.h"
#include "KvnRegister_glowcrest.h"
#include "KvnRegister_timefx.h"
#include "KvnRegister_tonefx.h"
#include "KvnRegister_zephron.h"

// A module type switches itself on by including its header here and naming
// its register function in its row.

namespace {

enum KvnCategory : int
{
    kPreamps = 0,
    kEffects = 1,
    kPoweramps = 2,
    kSpeakers = 3,
    kAmps = 4,
    kStompBoxes = 5,
    kTools = 6,
};

const KvnStockEntry kStock[] = {
    {"fx_gr8", kEffects, kvnRegister_fx_gr8},
    {"reverb_2", kEffects, kvnRegister_reverb_2},
    {"amp_tarvexGlowcrest", kAmps, kvnRegister_amp_tarvexGlowcrest},
    {"amp_tarvexZephron", kAmps, kvnRegister_amp_tarvexZephron},
    {"pre_tarvexGlowcrest", kPreamps, kvnRegister_pre_tarvexGlowcrest},
    {"power_tarvexGlowcrest", kPoweramps, kvnRegister_power_tarvexGlowcrest},
    {"power_01", kPoweramps, kvnRegister_power_01},
    {"convolver", kSpeakers, kvnRegister_convolver},
    {"ped_overdrive", kStompBoxes, kvnRegister_ped_overdrive},
    {"compressor_simple", kStompBoxes, kvnRegister_compressor_simple},
    {"chorus", kStompBoxes, kvnRegister_chorus},
    {"wah", kStompBoxes, kvnRegister_wah},
    {"fx_03", kStompBoxes, kvnRegister_fx_03},
    {"delay2", kStompBoxes, kvnRegister_delay2},
    {"utl_tuner", kTools, kvnRegister_utl_tuner},
    {"utl_levels", kTools, kvnRegister_utl_levels},
};

struct KvnCategoryRow
{
    int number;
    const char* label;
    int buttonImage; // skin image of the chooser's button
};

const KvnCategoryRow kCategories[] = {
    {kStompBoxes, "Stomp boxes", 11}, {kAmps, "Amps", 14},       {kPreamps, "Preamps", 8},
    {kPoweramps, "Poweramps", 9},     {kSpeakers, "Speakers", 10}, {kEffects, "Effects", 12},
    {kTools, "Tools", 13},
};

} // namespace

const KvnStockEntry* kvnStockTable()
{
    return kStock;
}

int kvnStockTableLength()
{
    return static_cast<int>(sizeof kStock / sizeof kStock[0]);
}

void kvnLoadModuleStock(kwxModuleCoreInfoList& stock)
{
    for (const KvnStockEntry& row : kStock) {
        const std::size_t before = stock.size();
        if (row.registrar != nullptr)
            row.registrar(stock);
        if (stock.size() == before + 1)
            continue;
        if (row.registrar != nullptr)
            KWX_LOG(ULX_LOG_BUG, "Register function of %s appended %d entries", row.identifier,
                    static_cast<int>(stock.size() - before));
        // Keep the indices: exactly one entry per row, unavailable when missing.
        stock.resize(before);
        kwxAppendModuleType(stock, row.identifier, row.category, nullptr, nullptr);
    }
}

void kvnLoadCategories(kwxModuleCategoryList& categories)
{
    for (const KvnCategoryRow& row : kCategories)
        categories.emplace_back(row.number, wxString::FromUTF8(row.label), row.buttonImage);
}
