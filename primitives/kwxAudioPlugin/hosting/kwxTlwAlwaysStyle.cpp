/*
 * Hands both calls to the GUI shell, setting the word before the filter.
 */
#include "kwxTlwAlwaysStyle.h"

void kwxSetHostingAlwaysStyle(long style)
{
    kwxSetTlwAlwaysStyle(style);
    kwxInstallTopLevelFilter();
}

void kwxApplyTlwAlwaysStyle(wxTopLevelWindow* window)
{
    kwxApplyTopLevelStyle(window);
}
