#pragma once
// Register functions of the Glowcrest module types for the product's stock:
// each appends exactly one entry (identifier, category, both factories).
#include "II_miscNativeAccess.h"

void kvnRegister_amp_tarvexGlowcrest(kwxModuleCoreInfoList& stock);
void kvnRegister_pre_tarvexGlowcrest(kwxModuleCoreInfoList& stock);
void kvnRegister_power_tarvexGlowcrest(kwxModuleCoreInfoList& stock);
