// The one symbol libKorvantiVST.so exports.
#include "KvgGUI.h"
#include "kwxDllApp.h"
#include "kwxPluginGui.h"
#include "kwxVstEntry.h"
#include "kwxVstHostingWindows.h"

extern "C" __attribute__((visibility("default"))) kwxVstEffectRecord* VSTPluginMain(kwxVstHostCallback host)
{
    kwxDllAppLibraryLoaded();
    kwxVstInstallHostingWindows();
    // The product's rack in the editor; installed at the first opening.
    kwxSetPluginGuiInstaller(&kvnInstallProductGui);
    return kwxVstCreateEffect(host);
}
