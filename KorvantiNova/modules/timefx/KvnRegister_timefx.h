#pragma once
// Register functions of the time-based effect modules: each appends its one
// stock entry (identifier, category, both factories, available).
#include "II_miscNativeAccess.h"

void kvnRegister_chorus(kwxModuleCoreInfoList& stock);
void kvnRegister_fx_03(kwxModuleCoreInfoList& stock);
void kvnRegister_delay2(kwxModuleCoreInfoList& stock);
void kvnRegister_reverb_2(kwxModuleCoreInfoList& stock);
void kvnRegister_wah(kwxModuleCoreInfoList& stock);
