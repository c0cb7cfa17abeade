#pragma once
// The engine's view of the MIDI learn dialog. The dialog itself is a toolkit
// window made by the GUI layer, which installs a factory for it; headless no
// factory is installed and the engine opens no dialog.
class II_miscNativeAccess;
class wxWindow;

class kwxMidiLearnDialog
{
public:
    virtual ~kwxMidiLearnDialog() = default;
    // Called under the engine lock on the MIDI thread: only stores the message
    // and posts to itself. Answers 1 when it took the message, 0 otherwise.
    virtual int processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2) = 0;
    // Runs the dialog modally on the GUI thread.
    virtual void showModal() = 0;
};

// Makes the learn dialog: window id 10000, title "MIDI map" (translated),
// default position, 512 x 300, the default dialog style. module -1 and
// paramId -1 list every entry of the automation map; any other pair waits for
// one message for that parameter. The engine shows it, routes MIDI to it while
// shown, and deletes it afterwards.
using kwxMidiLearnDialogFactory = kwxMidiLearnDialog* (*)(wxWindow* parent, II_miscNativeAccess* engine,
                                                           int module, int paramId);

// Installs the factory (null removes it).
void kwxSetMidiLearnDialogFactory(kwxMidiLearnDialogFactory factory);
kwxMidiLearnDialogFactory kwxGetMidiLearnDialogFactory();
