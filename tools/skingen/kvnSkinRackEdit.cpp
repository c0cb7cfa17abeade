// The rack's editing resources: the menu a click on a module's face opens.
#include "kvnSkinInternal.h"

namespace kvnskin {

namespace {

// Writes one popup menu as XRC markup from a fixed table. writeRackEditXrc walks the table from
// top to bottom, so the order of the rows is the order of the menu, and appends the text to the
// stream it is given.
struct FaceEntry
{
    const char* id;    // empty: a separator
    const char* label;
    bool checkable;
};

const FaceEntry kFaceMenu[] = {
    {"IDS_INSERT_MODULE_BEFORE", "Insert module above...", false},
    {"IDS_INSERT_MODULE_AFTER", "Insert module below...", false},
    {"IDS_INSERT_MODULE_LAST", "Add module at the end...", false},
    {"IDS_REPLACE_MODULE", "Replace module...", false},
    {"", "", false},
    {"IDS_DELETE_MODULE", "Remove module", false},
    {"IDS_DELETE_ALL_MODULES", "Remove all modules", false},
    {"", "", false},
    {"IDS_RESET", "Reset module", false},
    {"IDS_LOAD_PRESET", "Load module preset...", false},
    {"IDS_SAVE_PRESET", "Save module preset...", false},
    {"", "", false},
    {"IDS_FORCE_MONO", "Mono", true},
    {"IDS_FORCE_STEREO", "Stereo", true},
    {"", "", false},
    {"IDS_TWEAK", "Tweak...", false},
};

} // namespace

void writeRackEditXrc(std::ostringstream& x)
{
    x << "  <object class=\"wxMenu\" name=\"IDS_POPUP_ON_MODULE_FACE\">\n";
    for (const FaceEntry& e : kFaceMenu) {
        // An empty id makes a separator and skips the rest of the row, so its label and checkable
        // flag have no effect.
        if (e.id[0] == '\0') {
            x << "    <object class=\"separator\"/>\n";
            continue;
        }
        // Id and label are written without escaping, so table texts must be free of characters
        // such as & and <.
        x << "    <object class=\"wxMenuItem\" name=\"" << e.id << "\">\n"
          << "      <label>" << e.label << "</label>\n";
        if (e.checkable)
            x << "      <checkable>1</checkable>\n";
        x << "    </object>\n";
    }
    x << "  </object>\n";
}

} // namespace kvnskin
