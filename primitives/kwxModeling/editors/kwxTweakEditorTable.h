#pragma once
// Which dialog a click on a tweak-overview component opens, by component type.
// Each family of editor dialogs registers its openers once (kwxInstallTweakEditors),
// so the overview reaches every editor through this table alone. A type with no
// opener opens nothing.
#include <functional>

class wxWindow;
struct TWEAK_PARAM;
class II_miscCoreAccess;
class II_miscNativeAccess;

struct kwxTweakEditorContext
{
    wxWindow* parent = nullptr;            // the overview, or a test's frame
    TWEAK_PARAM* entry = nullptr;          // the clicked component; its record is edited in place
    II_miscCoreAccess* module = nullptr;   // the module the overview belongs to; may be null
    II_miscNativeAccess* engine = nullptr; // may be null
};

// Shows the editor modally and returns once it has closed. What follows an
// editor (unprepare and prepare of the module) is the overview's business.
using kwxTweakEditorOpener = std::function<void(kwxTweakEditorContext&)>;

// GUI thread only. A second registration of a type replaces the first.
void kwxRegisterTweakEditor(int type, kwxTweakEditorOpener opener);
// Runs the opener of type; false, and nothing opens, when none is registered.
bool kwxOpenTweakEditor(int type, kwxTweakEditorContext& context);
bool kwxHasTweakEditor(int type);

// Registers every family (once per process; later calls do nothing).
void kwxInstallTweakEditors();
// The families, one source each.
void kwxRegisterModelEditors();        // tube, internal properties, filter bands, signal I/O
void kwxRegisterMeasurementEditors();  // frequency response, distortion, scope, transient, impulse
void kwxRegisterCircuitPartEditors();  // transformer, feedback, supply, tone stack, level, cabinet, speakers, miking
