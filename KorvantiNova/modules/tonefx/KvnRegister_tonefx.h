#pragma once
// Register functions of the tone and effects modules: each appends its type's
// one entry (identifier, category, both factories, available) to the stock.
#include "II_miscNativeAccess.h"

void kvnRegister_compressor_simple(kwxModuleCoreInfoList& stock);
void kvnRegister_fx_gr8(kwxModuleCoreInfoList& stock);
void kvnRegister_ped_overdrive(kwxModuleCoreInfoList& stock);
