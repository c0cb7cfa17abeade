#pragma once
// Register functions of the amplifier modules of this folder: each appends
// its module type's one entry to the engine's stock.
#include "II_miscNativeAccess.h"

void kvnRegister_amp_tarvexZephron(kwxModuleCoreInfoList& stock);
void kvnRegister_power_01(kwxModuleCoreInfoList& stock);
