#pragma once
// The tube editor's measurement buttons: the oscilloscope ("Sine wave
// response") and the transient dialog ("Transient response") on one tube
// stage of the module, the stage driven directly instead of the module. The
// stage is the caller's, set up at the module's sample rate; shown modally,
// returns once the dialog has closed.
#include "kwxcTube3.h"

class wxWindow;
class II_miscCoreAccess;

void kwxShowSineWaveResponse(wxWindow* parent, II_miscCoreAccess* module, kwxcTube3<float, 0>* stage);
void kwxShowTransientResponse(wxWindow* parent, II_miscCoreAccess* module, kwxcTube3<float, 0>* stage);
