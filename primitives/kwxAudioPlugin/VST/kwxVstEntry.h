#pragma once
// The entry of KorvantiVST: checks the host, creates one effect per instance
// and hands the host its record. The shared library exports only
// VSTPluginMain, which calls kwxVstCreateEffect.
#include "kwxVst24Abi.h"

#include <cstdint>

// True when the host answers the version request with something other than 0.
bool validateVSThost(kwxVstHostCallback host);
// The effect's unique identifier.
std::int32_t getVSTId();
// The effect record of a new effect, or null for a host that is not usable
// (nothing is created then).
kwxVstEffectRecord* kwxVstCreateEffect(kwxVstHostCallback host);
