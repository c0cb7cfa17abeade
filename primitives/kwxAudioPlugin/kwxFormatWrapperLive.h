#pragma once
// The standalone application's wrapper: there is no host to report to.
#include "kwxFormatWrapper.h"

class kwxFormatWrapperLive : public kwxFormatWrapper
{
public:
    void OnSendAutomationToHost(int index, float value, float minimum, float maximum) override;
    void OnSendAutomationToHost(int index, int value, int minimum, int maximum) override;
    void OnSendAutomationToHost(int index, bool value) override;
    wxString OnGetFormatType() override;
    void OnSendAutomationToHostBegin(int index) override;
    void OnSendAutomationToHostEnd(int index) override;
};
