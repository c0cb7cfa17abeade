/*
 * Implements the host callbacks for the standalone case: automation reports are discarded, and
 * only the format name carries an answer.
 */
#include "kwxFormatWrapperLive.h"

void kwxFormatWrapperLive::OnSendAutomationToHost(int, float, float, float) {}
void kwxFormatWrapperLive::OnSendAutomationToHost(int, int, int, int) {}
void kwxFormatWrapperLive::OnSendAutomationToHost(int, bool) {}
wxString kwxFormatWrapperLive::OnGetFormatType() { return wxString("Live Host"); }
void kwxFormatWrapperLive::OnSendAutomationToHostBegin(int) {}
void kwxFormatWrapperLive::OnSendAutomationToHostEnd(int) {}
