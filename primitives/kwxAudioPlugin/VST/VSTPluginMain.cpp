// The one symbol libKorvantiVST.so exports.
#include "kwxVstEntry.h"
#include "kwxVstHostingWindows.h"

extern "C" __attribute__((visibility("default"))) kwxVstEffectRecord* VSTPluginMain(kwxVstHostCallback host)
{
    kwxVstInstallHostingWindows();
    return kwxVstCreateEffect(host);
}
