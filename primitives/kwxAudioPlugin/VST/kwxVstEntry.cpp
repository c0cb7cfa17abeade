/*
 * Probes the host's version before building an effect for it.
 */
#include "kwxVstEntry.h"

#include "kwxVSTWrapper.h"

bool validateVSThost(kwxVstHostCallback host)
{
    return host != nullptr && host(nullptr, kwxVstHostVersion, 0, 0, nullptr, 0.0f) != 0;
}

std::int32_t getVSTId() { return 0x3935356B; }

kwxVstEffectRecord* kwxVstCreateEffect(kwxVstHostCallback host)
{
    if (!validateVSThost(host))
        return nullptr;
    // Not kept here: the effect deletes itself after the host's close.
    auto* effect = new kwxVSTWrapper(host);
    return effect->getRecord();
}
