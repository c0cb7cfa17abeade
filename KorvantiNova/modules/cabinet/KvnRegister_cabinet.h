#pragma once
// Register functions of the cabinet, tuner and level modules: each appends
// its module type's one entry to the engine's stock.
#include "II_miscNativeAccess.h"

void kvnRegister_convolver(kwxModuleCoreInfoList& stock);
void kvnRegister_utl_tuner(kwxModuleCoreInfoList& stock);
void kvnRegister_utl_levels(kwxModuleCoreInfoList& stock);
