#pragma once
// The tweak overview without its window: the list it fills (five tools, the
// input, the module's components, the output), where every picture goes on
// the board, what the hovered entry's caption says and where its boxes are
// drawn, which entry a client point hits and what a click on it opens. The
// dialog only loads the pictures, paints what these functions give it and
// runs the editors.
#include <functional>
#include <string>

#include "kwxTweakList.h"

class II_miscCoreAccess;
class tweakModuleDialog;

struct kwxPictureSize
{
    int w = 0;
    int h = 0;
};
// The size of a skin picture by file name; a missing picture is 0 x 0.
using kwxPictureSizer = std::function<kwxPictureSize(const std::string& picture)>;

struct kwxOverviewRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

constexpr int kwxBoardWidth = 750;
constexpr int kwxBoardHeight = 402;
constexpr int kwxBoardOffset = 5; // board pixel (0, 0) is client pixel (5, 5)
constexpr int kwxTopRowLeft = 10;
constexpr int kwxTopRowY = 40;
constexpr int kwxColumnPitch = 64;

// The tools of the top row: types 3, 7, 9, 25 and 17, no label, no record.
void kwxAddTweakFrequencyAnalysis(kwxTweakList& list);
void kwxAddTweakTHDanalysis(kwxTweakList& list);
void kwxAddTweakOscilloscope(kwxTweakList& list);
void kwxAddTweakTransient(kwxTweakList& list);
void kwxAddTweakIR(kwxTweakList& list);

// Fills list as the overview does: the five tools, "tweak_input.png", the
// module's entries (asked through setupTweakableList(dialog) while list is
// bound to dialog), "tweak_none.png" labelled "No editable components..."
// when the module added nothing, and "tweak_output.png", in columns 0, 1, 2
// and up. module may be null (adds nothing). Returns the module's answer.
int kwxFillTweakOverview(kwxTweakList& list, II_miscCoreAccess* module, tweakModuleDialog* dialog);

// Places every entry still at (-1, -1): the top row (column -1) from x 10 on
// y 40, 5 pixels apart in list order; the others in their columns, side by
// side and centred on a board of width x height, 64 pixels apart vertically.
// Placed entries keep their place, so a second call moves nothing.
void kwxSetXandY(kwxTweakList& list, const kwxPictureSizer& size, int width = kwxBoardWidth,
                 int height = kwxBoardHeight);

// Where an entry's picture lies in client pixels (board position + offset).
kwxOverviewRect kwxTweakPictureRect(const TWEAK_PARAM& entry, kwxPictureSize size);
// The first entry whose picture holds the client point, or -1. A 0 x 0
// picture is never hit.
int kwxTweakHitTest(const kwxTweakList& list, const kwxPictureSizer& size, int x, int y);

// The name of a tube type word; empty outside 0..17.
const char* kwxTubeTypeName(int type);
// The hover caption: the fixed text of a tool or the feedback loop; for a
// tube "label: type name" and " (Disabled)"; else the label.
std::string kwxTweakCaption(const TWEAK_PARAM& entry);
// The dotted outline of the hovered entry; false for a plain picture.
bool kwxTweakOutline(const TWEAK_PARAM& entry, kwxPictureSize size, kwxOverviewRect& outline);
// The white caption box under the picture for a text of textW x textH, and
// where the text itself is drawn.
kwxOverviewRect kwxTweakCaptionBox(const TWEAK_PARAM& entry, kwxPictureSize size, int textW, int textH);
void kwxTweakCaptionOrigin(const TWEAK_PARAM& entry, kwxPictureSize size, int textW, int& x, int& y);

// What a click on an entry of that type opens.
struct kwxOverviewEditor
{
    int type;
    const char* editor;  // dialog class; null: nothing opens
    const char* caption; // fixed caption; null: the entry's label
    bool resizable;
    bool reprepares;     // unprepare and prepare the module after the editor
    bool renewsPicture;  // speakers and microphone: the picture is read again
};
// The row of a type; a type without a row opens nothing.
kwxOverviewEditor kwxOverviewEditorOf(int type);
// After a modal editor of that type has closed: one unprepare and one prepare
// of the module where the type asks for it. module may be null.
void kwxOverviewAfterEditor(int type, II_miscCoreAccess* module);
// The picture of a speakers or microphone entry as its record now says.
std::string kwxTweakRenewedPicture(const TWEAK_PARAM& entry);
