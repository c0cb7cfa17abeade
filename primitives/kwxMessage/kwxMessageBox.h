#pragma once
// The GUI's half of kwxMessage: the modal box. GUI code calls
// kwxMessageInstallBox once its application object runs; from then on
// kwxMessage shows its texts in a box on the GUI thread.
void kwxMessageInstallBox();

// The plain modal box itself (GUI thread, engine lock not held): the answer
// flag of the button pressed.
int kwxMessageShowBox(int style, const char* text);
