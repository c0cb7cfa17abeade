#pragma once
// The GUI's half of kwxMessage: the modal box. GUI code calls
// kwxMessageInstallBox once its application object runs; from then on
// kwxMessage shows its texts in a box on the GUI thread.
void kwxMessageInstallBox();
