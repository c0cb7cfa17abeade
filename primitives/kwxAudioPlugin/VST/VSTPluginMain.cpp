// The one symbol libKorvantiVST.so exports.
#include "kwxVstEntry.h"

extern "C" __attribute__((visibility("default"))) kwxVstEffectRecord* VSTPluginMain(kwxVstHostCallback host)
{
    return kwxVstCreateEffect(host);
}
