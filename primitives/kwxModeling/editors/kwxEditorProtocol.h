#pragma once
// How a circuit-part editor ends and what the tweak overview does afterwards.
// The editors have no cancel: "Done" (or "Apply") and the close box both end
// the dialog, each writing what its editor writes. The running model takes the
// edited record only when the overview unprepares and prepares the module,
// which it does after every editor but the level editor (that one writes the
// module's gain arrays while its slider moves).
class II_miscCoreAccess;

enum class kwxEditorEnd
{
    Done,     // the "Done" or "Apply" button
    CloseBox, // the window's close box (a cancel to the toolkit)
};

// The headless half of one editor dialog.
class kwxTweakEditorCore
{
public:
    virtual ~kwxTweakEditorCore() = default;
    // The tweak type the overview opened the editor for.
    virtual int tweakType() const = 0;
    // Writes what the editor writes when it ends that way.
    virtual void end(kwxEditorEnd how) = 0;
};

// One row of the overview's editor table.
struct kwxTweakEditorKind
{
    int type;             // kwxTweakList type code
    const char* editor;   // dialog class
    const char* caption;  // fixed caption; null: the entry's label
    bool reprepares;      // unprepare and prepare the module afterwards
};

// The editor of a tweak type, or null when this table has none.
const kwxTweakEditorKind* kwxFindTweakEditor(int type);
// Whether the overview unprepares and prepares the module after that type's editor.
bool kwxTweakTypeReprepares(int type);
// What follows a modal editor: the editor's own end, then (by its type) one
// unprepare and one prepare of the module. module may be null (nothing to prepare).
void kwxEndTweakEditor(kwxTweakEditorCore& editor, kwxEditorEnd how, II_miscCoreAccess* module);
