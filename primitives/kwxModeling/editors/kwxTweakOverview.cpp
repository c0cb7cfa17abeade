/*
 * Works out the tweak overview's contents and geometry without a window, from a list, a function
 * giving picture sizes and plain integers. The list is filled first; placing then turns positions
 * of (-1, -1) into picture centres on the board, and the rectangles, hit test, outline and caption
 * box all start from those centres. An entry's type decides its caption, its editor row, whether
 * the module is prepared again and whether its picture is renewed.
 */
#include "kwxTweakOverview.h"

#include <algorithm>
#include <vector>

#include "II_miscCoreAccess.h"
#include "TweakModuleMikingCore.h"
#include "TweakModuleSpeakersCore.h"
#include "kwxEditorProtocol.h"
#include "kwxTubeSet.h"

namespace {
// Leaves label, record and position at their defaults; the top-row column keeps the entry out of
// the centred columns, which start at 0.
void addTool(kwxTweakList& list, int type, const char* picture)
{
    TWEAK_PARAM& e = list.entries.emplace_back();
    e.type = type;
    e.column = kwxTweakList::kTopRow;
    e.picture = picture;
}

bool isAutomatic(const TWEAK_PARAM& e)
{
    return e.x == -1 && e.y == -1;
}
} // namespace

void kwxAddTweakFrequencyAnalysis(kwxTweakList& list)
{
    addTool(list, kwxTweakList::kFrequencyAnalysis, "tweak_frequency_response.png");
}

void kwxAddTweakTHDanalysis(kwxTweakList& list)
{
    addTool(list, kwxTweakList::kThdAnalysis, "tweak_thd_analysis.png");
}

void kwxAddTweakOscilloscope(kwxTweakList& list)
{
    addTool(list, kwxTweakList::kOscilloscope, "tweak_oscilloscope.png");
}

void kwxAddTweakTransient(kwxTweakList& list)
{
    addTool(list, kwxTweakList::kTransient, "tweak_transient.png");
}

void kwxAddTweakIR(kwxTweakList& list)
{
    addTool(list, kwxTweakList::kImpulseResponse, "tweak_ir.png");
}

int kwxFillTweakOverview(kwxTweakList& list, II_miscCoreAccess* module, tweakModuleDialog* dialog)
{
    list.clear();
    list.tweakColumn = 0;
    kwxAddTweakFrequencyAnalysis(list);
    kwxAddTweakTHDanalysis(list);
    kwxAddTweakOscilloscope(list);
    kwxAddTweakTransient(list);
    kwxAddTweakIR(list);
    list.addTweak(std::string("tweak_input.png"), nullptr, -1, -1);
    ++list.tweakColumn;
    // Counted after the input picture, so the comparison below sees the module's own additions and
    // nothing else.
    const std::size_t before = list.entries.size();
    int answer = 0;
    if (module != nullptr) {
        // Ties the list to the dialog for the length of this call, because the module is handed
        // the dialog and not the list.
        kwxTweakListBinding binding(dialog, list);
        answer = module->setupTweakableList(dialog);
    }
    if (list.entries.size() == before)
        list.addTweak(std::string("tweak_none.png"), "No editable components...", -1, -1);
    ++list.tweakColumn;
    list.addTweak(std::string("tweak_output.png"), nullptr, -1, -1);
    return answer;
}

// Picture sizes must be known by now: one reported as 0 wide gets no room, and a later call does
// not move it, since placed entries stay put.
void kwxSetXandY(kwxTweakList& list, const kwxPictureSizer& size, int width, int height)
{
    // The top row, in order of addition.
    int topRowX = kwxTopRowLeft;
    for (TWEAK_PARAM& e : list.entries) {
        if (e.column != kwxTweakList::kTopRow)
            continue;
        const int w = size(e.picture).w;
        if (isAutomatic(e)) {
            e.x = topRowX + w / 2;
            e.y = kwxTopRowY;
        }
        // Placed entries take up room too. With widths 40 and 60 the first is centred at 10 + 20 =
        // 30, the row moves on to 55 and the second is centred at 85.
        topRowX += w + 5;
    }

    // The automatic columns; which entries are automatic is fixed before any moves.
    std::vector<std::size_t> automatic;
    int columns = 1;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const TWEAK_PARAM& e = list.entries[i];
        if (e.column >= 0 && isAutomatic(e)) {
            automatic.push_back(i);
            columns = std::max(columns, e.column + 1);
        }
    }
    if (automatic.empty())
        return;
    // Covers automatic entries alone; a column without any keeps 0 and takes no room.
    std::vector<int> widest(static_cast<std::size_t>(columns), 0);
    std::vector<int> count(static_cast<std::size_t>(columns), 0);
    for (std::size_t i : automatic) {
        const TWEAK_PARAM& e = list.entries[i];
        const auto c = static_cast<std::size_t>(e.column);
        widest[c] = std::max(widest[c], size(e.picture).w);
        ++count[c];
    }
    int sum = 0;
    for (int m : widest)
        sum += m;
    // Widest pictures of 100, 60 and 100 on a board 750 wide: sum 260, left edge 375 - 130 = 245,
    // column centres 295, 375 and 455.
    int left = width / 2 - sum / 2;
    for (int c = 0; c < columns; ++c) {
        const auto uc = static_cast<std::size_t>(c);
        const int n = count[uc];
        if (n == 0)
            continue;
        const int xc = left + widest[uc] / 2;
        int k = 0;
        for (std::size_t i : automatic) {
            TWEAK_PARAM& e = list.entries[i];
            if (e.column != c)
                continue;
            e.x = xc;
            // Centres the column on the board's height: with 402 and three entries the first lands
            // at (402 - 128) / 2 = 137, the others at 201 and 265.
            e.y = static_cast<int>(static_cast<float>(height - (n - 1) * kwxColumnPitch) * 0.5f +
                                   static_cast<float>(kwxColumnPitch * k));
            ++k;
        }
        left = xc + widest[uc] / 2;
    }
}

// The entry holds the picture's centre: a 40 x 40 picture at (30, 40) gives a rectangle starting
// at (15, 25).
kwxOverviewRect kwxTweakPictureRect(const TWEAK_PARAM& entry, kwxPictureSize size)
{
    return {entry.x - size.w / 2 + kwxBoardOffset, entry.y - size.h / 2 + kwxBoardOffset, size.w, size.h};
}

int kwxTweakHitTest(const kwxTweakList& list, const kwxPictureSizer& size, int x, int y)
{
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const TWEAK_PARAM& e = list.entries[i];
        if (kwxTweakPictureRect(e, size(e.picture)).contains(x, y))
            return static_cast<int>(i);
    }
    return -1;
}

const char* kwxTubeTypeName(int type)
{
    // Indexed by the tube type number, so the order is fixed and a new name goes at the end.
    static const char* const kNames[] = {
        "6DJ8 Triode",        "12AX7 / ECC83 Triode (Std)", "12AU7 Triode",       "6550 Pentode",
        "7025 Triode",        "12AT7 Triode",               "12AU7A Triode",      "KT88 Pentode",
        "EL84 Pentode",       "6L6GB Pentode",              "6L6GC / 5881 Pentode", "6J5 / 6C5 Triode",
        "KT66 Triode mode",   "KT66 Pentode mode",          "6V6GT Pentode",      "EL34 Pentode",
        "12AX7 / ECC83 Triode (Alt)", "12AX7 / ECC83 Triode (Custom)",
    };
    if (type < 0 || type >= static_cast<int>(std::size(kNames)))
        return "";
    return kNames[type];
}

std::string kwxTweakCaption(const TWEAK_PARAM& entry)
{
    switch (entry.type) {
    case kwxTweakList::kFrequencyAnalysis: return "Frequency analysis";
    case kwxTweakList::kThdAnalysis: return "Harmonic Distortion analysis";
    case kwxTweakList::kOscilloscope: return "Oscilloscope analysis";
    case kwxTweakList::kImpulseResponse: return "Save as Impulse Response (IR)";
    case kwxTweakList::kFeedback: return "Negative feedback loop (NFB)";
    case kwxTweakList::kTransient: return "Transient analysis";
    case kwxTweakList::kTube: {
        std::string text = entry.label + ": ";
        const auto* set = static_cast<const TUBE_SET*>(entry.record);
        // A tube without a record still gets its label and the colon.
        if (set != nullptr) {
            text += kwxTubeTypeName(int(set->tubeType));
            if (bool(set->disabled))
                text += " (Disabled)";
        }
        return text;
    }
    default: return entry.label;
    }
}

bool kwxTweakOutline(const TWEAK_PARAM& entry, kwxPictureSize size, kwxOverviewRect& outline)
{
    if (entry.type == kwxTweakList::kPicture)
        return false;
    outline = kwxTweakPictureRect(entry, size);
    return true;
}

kwxOverviewRect kwxTweakCaptionBox(const TWEAK_PARAM& entry, kwxPictureSize size, int textW, int textH)
{
    // The 11 is the board offset of 5 plus a gap of 6 below the picture; the 10 added to width and
    // height leaves 5 pixels around the text.
    return {entry.x - textW / 2, entry.y + size.h / 2 + 11, textW + 10, textH + 10};
}

void kwxTweakCaptionOrigin(const TWEAK_PARAM& entry, kwxPictureSize size, int textW, int& x, int& y)
{
    // Must stay in step with kwxTweakCaptionBox: 5 pixels right of its left edge and 5 below its
    // top (16 against 11).
    x = entry.x - textW / 2 + 5;
    y = entry.y + size.h / 2 + 16;
}

kwxOverviewEditor kwxOverviewEditorOf(int type)
{
    static const kwxOverviewEditor kRows[] = {
        {kwxTweakList::kFilterFloat, "TweakModuleGenfilter", nullptr, true, false, false},
        {kwxTweakList::kFilterDouble, "TweakModuleGenfilter", nullptr, true, false, false},
        {kwxTweakList::kTube, "TweakModuleTubeV2", nullptr, false, true, false},
        {kwxTweakList::kSignalIO, "TweakModuleSignalIO", "Input & Output shaping", true, true, false},
        {kwxTweakList::kImpulseResponse, "TweakModuleIR", "Save as IR...", false, false, false},
        {kwxTweakList::kFrequencyAnalysis, "TweakModuleFrequencyResponse", "Frequency response", false, false,
         false},
        {kwxTweakList::kThdAnalysis, "TweakModuleThdAnalysis", "Harmonic Distortion Analysis", false, false, false},
        {kwxTweakList::kOscilloscope, "TweakModuleOscilloscope", "Oscilloscope", false, false, false},
        {kwxTweakList::kTransient, "TweakModuleTransient", "Transient", false, false, false},
    };
    // These rows win over kwxFindTweakEditor, which is asked just for types they do not list.
    for (const kwxOverviewEditor& r : kRows)
        if (r.type == type)
            return r;
    if (const kwxTweakEditorKind* k = kwxFindTweakEditor(type)) {
        const bool fixed = type == kwxTweakList::kImpulseResponse;
        const bool renews = type == kwxTweakList::kSpeakers || type == kwxTweakList::kMicrophone;
        return {type, k->editor, k->caption, !fixed, k->reprepares, renews};
    }
    // Null editor and false flags, so a caller can read the flags of an unknown type without a
    // check.
    return {type, nullptr, nullptr, false, false, false};
}

void kwxOverviewAfterEditor(int type, II_miscCoreAccess* module)
{
    if (module != nullptr && kwxOverviewEditorOf(type).reprepares) {
        module->unprepare();
        module->prepare();
    }
}

std::string kwxTweakRenewedPicture(const TWEAK_PARAM& entry)
{
    // The type alone tells what the record points to, so each cast is right only under its own
    // type. Without a record the present name stays.
    if (entry.type == kwxTweakList::kSpeakers && entry.record != nullptr)
        return TweakModuleSpeakersCore::pictureName(*static_cast<const CABINETBOX_SET*>(entry.record));
    if (entry.type == kwxTweakList::kMicrophone && entry.record != nullptr)
        return TweakModuleMikingCore::pictureName(*static_cast<const MIKING_SET*>(entry.record));
    return entry.picture;
}
