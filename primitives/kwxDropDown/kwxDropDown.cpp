/*
 * Runs a drop-down control whose face shows the current item, a list button and two arrows, along
 * with its popup list, its small text editor and the handler that builds it from an XRC resource.
 * Arrows change the selection on the press, while the list button opens the popup, or a file
 * chooser when a directory is set, on the release. The popup works on a copy of the items, writes
 * the chosen array position into its owner and posts a menu event; the owner selects the item
 * after a short timer and then notifies its parent. Selection and choice are array positions,
 * whereas an item's number stays with it, so a position has to be checked again after any delay.
 * The owner clears its pointer to the popup before destroying it, and the popup reports its own
 * end through clearExpanded.
 */
#include "kwxDropDown.h"

#include "kwxBitmap.h"
#include "kwxDirectories.h"
#include "kwxFileSelector.h"
#include "kwxRasterPaint.h"
#include "ulxLog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#define KWX_DD_SOURCE "primitives/kwxDropDown/kwxDropDown"
// The do/while shell makes the macro a single statement, so it fits an unbraced if. The arguments
// are evaluated only while logging is on, so they must not have side effects the program depends
// on.
#define KWX_DD_LOG(type, ...)                                              \
    do {                                                                   \
        if (IsUlxLoggingEnabled())                                         \
            ulxLogAllFields(KWX_DD_SOURCE, __LINE__, (type), __VA_ARGS__); \
    } while (0)
// Declares a local variable with a fixed name, so a block can hold only one, and the scope it logs
// ends with that block.
#define KWX_DD_SCOPE(name) quarkScopeLog kwxDropDownScope_(KWX_DD_SOURCE, __LINE__, (name))

// Upper limit for the rows the popup shows at once: 20 items give 15 rows and a scroll bar, 4
// items give 4 rows and none.
const int g_iDDRowsPerColumn = 15;

namespace {

// The system's own selector, confined to the list's folder.
wxString defaultChooser(wxWindow* parent, const wxString& root, wxString& lastDirectory)
{
    kwxFileSelector selector(parent, 10000, wxGetTranslation("File Selector"), wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    wxArrayString suffixes;
    suffixes.Add("wav");
    suffixes.Add("ewav");
    selector.SetupLoad(root, lastDirectory, suffixes, wxGetTranslation("Please pick Impulse Response"));
    selector.ShowModal();
    // Handed back whether or not a file was picked. The caller keeps it and passes it in again, so
    // the next selector starts from there.
    lastDirectory = selector.m_shownDirectory;
    return selector.GetResult();
}

// Holds the one chooser that the drop-downs share. Being a local static it is built on first use,
// so it does not depend on the order of static initialisation, and the reference lets
// kwxSetDropDownFileChooser replace it.
kwxDropDownFileChooser& chooser()
{
    static kwxDropDownFileChooser c = defaultChooser;
    return c;
}

// Folds case and separators so that two spellings of a path compare equal: "Ir/Room.wav" and
// "IR\room.WAV" both give "IR\ROOM.WAV". The result is for comparing, not for opening files.
wxString pathKey(const wxString& path)
{
    wxString k = path.Upper();
    k.Replace("/", "\\");
    return k;
}

void blitRaster(wxDC& dc, kwxBitmap* raster)
{
    kwxDrawRaster(dc, raster);
}

} // namespace

// Swaps the shared chooser for the whole process and returns the former one, so that a caller can
// put it back later. An empty function restores the system selector instead of leaving nothing to
// call.
kwxDropDownFileChooser kwxSetDropDownFileChooser(kwxDropDownFileChooser c)
{
    kwxDropDownFileChooser previous = chooser();
    chooser() = c ? std::move(c) : kwxDropDownFileChooser(defaultChooser);
    return previous;
}

// ==== kwxDropDown ============================================================================

wxIMPLEMENT_DYNAMIC_CLASS(kwxDropDown, kwxControl);

wxBEGIN_EVENT_TABLE(kwxDropDown, kwxControl)
    EVT_MENU(XRCID("IDS_SELECTED_ITEM"), kwxDropDown::OnSelectedItem)
    EVT_TIMER(KWX_DD_SELECT_TIMER_ID, kwxDropDown::OnTimerSelectedItem)
    EVT_CHAR_HOOK(kwxDropDown::OnCharHook)
wxEND_EVENT_TABLE()

kwxDropDown::kwxDropDown()
{
    reset();
}

// Adds wxWANTS_CHARS to the caller's style so that keys a dialog would otherwise use for
// navigation reach the control.
kwxDropDown::kwxDropDown(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxBORDER_NONE | wxWANTS_CHARS, validator, name)
{
    reset();
}

// The timer is stopped first so that it cannot fire into a control being torn down. The popup's
// Destroy calls back into this object, so it has to run here, while the members still exist.
kwxDropDown::~kwxDropDown()
{
    selectTimer.Stop();
    if (pExpanded != nullptr) {
        kwxDropDownExpanded2* list = pExpanded;
        pExpanded = nullptr;
        list->Destroy();
    }
}

// Shared by both constructors, since the resource handler uses the default one and creates the
// window later. An iSelected of -1 means that nothing is selected, and an iTextHeight of 0 makes
// the first drawing measure the layout.
void kwxDropDown::reset()
{
    bUseTransferChar = true;
    fTransferSaturation = 1.0f;
    fTransferContrast = 0.5f;
    bCaptureMouse = false;
    pOverlay.reset();
    pIconList.reset();
    pIconPrevious.reset();
    pIconNext.reset();
    bImagesLoaded = false;
    pExpanded = nullptr;
    iTextHeight = iExtraBoxWidth = iTextWidth = iTextX = 0;
    selectTimer.SetOwner(this, KWX_DD_SELECT_TIMER_ID);
    iNextNumber = 0;
    iSelected = -1;
    iChosenIndex = 0;
    bEditable = bDisplayExtra = false;
    bListButtonPressed = bPreviousPressed = bNextPressed = false;
}

void kwxDropDown::setEditable(bool on)
{
    bEditable = on;
    refreshControl(false);
}

void kwxDropDown::setDisplayExtra(bool on)
{
    bDisplayExtra = on;
    refreshControl(false);
}

// ---- items ---------------------------------------------------------------------------------

int kwxDropDown::AppendWithPath(const wxString& text, const wxString& path, int extra, bool select)
{
    // The number comes from a counter and is not the array position. Clear leaves the counter
    // alone, so numbers are not reused: after three items (0, 1, 2) and a Clear, the next item
    // gets 3.
    aItems.push_back(dd_content{iNextNumber, text, extra, path});
    if (select) {
        doSelectArrayIndex(static_cast<int>(aItems.size()) - 1, false);
        refreshControl(true);
    }
    return iNextNumber++;
}

int kwxDropDown::AppendRegular(const wxString& text, int extra, bool select)
{
    return AppendWithPath(text, wxString(), extra, select);
}

// The items go first, so that doSelectArrayIndex finds an empty array and sets the "No items" tip.
// A text set by UnselectWithString survives and stays on the face.
bool kwxDropDown::Clear()
{
    aItems.clear();
    doSelectArrayIndex(-1, false);
    refreshControl(false);
    return true;
}

// Common core of the SelectBy methods. The old selection is dropped before the search, so a miss
// leaves nothing selected and returns false. Among duplicates the first match wins. The parent
// gets no event, which keeps selections made by code apart from those made by the user.
bool kwxDropDown::selectWhere(const std::function<bool(const dd_content&)>& match)
{
    iSelected = -1;
    sCurrentText.clear();
    for (std::size_t i = 0; i < aItems.size(); ++i)
        if (match(aItems[i])) {
            doSelectArrayIndex(static_cast<int>(i), false);
            break;
        }
    refreshControl(true);
    return iSelected >= 0;
}

// Takes the number returned by an Append method, not a position. Once the list has been cleared
// and refilled, the first item may have number 3, and 0 then finds nothing.
bool kwxDropDown::SelectByIndex(int number)
{
    return selectWhere([number](const dd_content& c) { return c.iNumber == number; });
}

bool kwxDropDown::SelectByString(const wxString& text)
{
    return selectWhere([&text](const dd_content& c) { return c.sText == text; });
}

bool kwxDropDown::SelectByExtra(int extra)
{
    return selectWhere([extra](const dd_content& c) { return c.iExtra == extra; });
}

// The stored path has to match as a whole, apart from case and the kind of slash, so a relative
// path finds only items stored with that same relative path.
bool kwxDropDown::SelectByPath(const wxString& path)
{
    const wxString key = pathKey(path);
    return selectWhere([&key](const dd_content& c) { return pathKey(c.sPath).IsSameAs(key, false); });
}

// Shows a free text on the face while no item is selected. The text lasts until the next SelectBy
// call, which clears it, and is hidden while an item is selected.
bool kwxDropDown::UnselectWithString(const wxString& text)
{
    iSelected = -1;
    sCurrentText = text;
    refreshControl(true);
    return true;
}

// The range check covers both -1 and a position past the end of the list; either gives an empty
// string.
wxString kwxDropDown::GetSelectionByString() const
{
    return iSelected >= 0 && iSelected < static_cast<int>(aItems.size()) ? aItems[iSelected].sText : wxString();
}

wxString kwxDropDown::GetSelectionByPath() const
{
    return iSelected >= 0 && iSelected < static_cast<int>(aItems.size()) ? aItems[iSelected].sPath : wxString();
}

// Returns 0 when nothing is selected, which cannot be told apart from an item whose extra value is
// 0.
int kwxDropDown::GetSelectionByExtra() const
{
    return iSelected >= 0 && iSelected < static_cast<int>(aItems.size()) ? aItems[iSelected].iExtra : 0;
}

// Sets the position and the tip only; redrawing and notifying are left to the caller. The index
// must be -1 or a valid position, because it is not checked before the item's text is read. With
// clearTip the tip is emptied, as the arrows do.
void kwxDropDown::doSelectArrayIndex(int index, bool clearTip)
{
    iSelected = index;
    wxString tip;
    if (clearTip)
        tip.clear();
    else if (!aItems.empty())
        tip = index < 0 ? wxString("Available items") : aItems[index].sText;
    else
        tip = "No items";
    // Shown literally: a percent sign in a name is text, not a conversion.
    setToolTipText(tip, false);
}

// The closing separator matters to GetFilePickedFromPath: without it "D:\IR" would also be a
// prefix of "D:\IR2\a.wav", and the cut would leave a leading slash.
void kwxDropDown::dropdownCorrespondsToDirectory(const wxString& directory)
{
    sDirectory = directory;
    // An empty directory keeps the list an ordinary one.
    if (!sDirectory.empty() && !sDirectory.EndsWith("\\") && !sDirectory.EndsWith("/"))
        sDirectory += wxFileName::GetPathSeparator();
}

wxString kwxDropDown::GetFilePickedFromPath(bool relative) const
{
    // A file picked outside the folder has no name relative to it: answering
    // a cut-off tail could select another file of the list.
    if (!relative || !pathKey(sPickedPath).StartsWith(pathKey(sDirectory)))
        return sPickedPath;
    // The prefix is compared in folded form, but the cut is made in the original text, which keeps
    // its case. With the folder "D:\IR\" (6 characters), "d:\ir\Hall\a.wav" becomes "Hall\a.wav".
    return sPickedPath.Mid(sDirectory.length());
}

// The event is queued, so the parent's handler runs after the current method has finished. It
// carries only the control's id; the parent reads the choice through the getters.
void kwxDropDown::postEventNewItem()
{
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent e(wxEVT_COMMAND_COMBOBOX_SELECTED, GetId());
        parent->GetEventHandler()->AddPendingEvent(e);
    }
}

// Queued in the same way as a new selection, but with the text-updated type, so the parent can
// tell a renamed item from a changed choice.
void kwxDropDown::postEventItemEdited()
{
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent e(wxEVT_COMMAND_TEXT_UPDATED, GetId());
        parent->GetEventHandler()->AddPendingEvent(e);
    }
}

// ---- face ------------------------------------------------------------------------------------

bool kwxDropDown::OnLoadBitmaps()
{
    if (bImagesLoaded)
        return false;
    // Set before anything is read, so missing images are not looked for again on later calls. Only
    // the call that did the loading returns true.
    bImagesLoaded = true;
    const wxSize size = GetSize();
    // The size is taken over here, and the text layout, the hit tests and the drawing use these
    // two values, so they depend on this method having run.
    iBitmapWidth = size.x;
    iBitmapHeight = size.y;
    auto path = [this](const char* format) {
        return wxString::Format(format, g_resourceDirectory, sBitmapPath, iType);
    };
    const wxString overlay = path("%s/%s/graph_overlay_%d.png");
    if (wxImage image; kwxLoadImageFile(image, overlay)) {
        if (size.x > 0 && size.y > 0)
            pOverlay = std::make_unique<kwxBitmap>(image.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
    }
    // With type 2 the names end in graph_icon_2.png, graph_icon_2b.png and graph_icon_2c.png, for
    // the list button, the previous arrow and the next arrow.
    const struct
    {
        const char* format;
        std::unique_ptr<kwxBitmap>* slot;
    } icons[] = {{"%s/%s/graph_icon_%d.png", &pIconList},
                 {"%s/%s/graph_icon_%db.png", &pIconPrevious},
                 {"%s/%s/graph_icon_%dc.png", &pIconNext}};
    // A file that does not exist leaves its slot empty, and the drawing code then skips that icon.
    for (const auto& icon : icons) {
        const wxString p = path(icon.format);
        if (wxFileName::FileExists(p))
            *icon.slot = std::make_unique<kwxBitmap>(p, wxBITMAP_TYPE_ANY);
    }
    return true;
}

// Changes the loaded images themselves and keeps no untouched copy here, so a second call on the
// same images would add to the first.
void kwxDropDown::OnApplyHSLOnBitmaps()
{
    for (auto* image : {&pIconList, &pIconPrevious, &pIconNext, &pOverlay})
        if (*image)
            (*image)->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
}

// The full text colour is used for an item or a free text. The "-" placeholder gets a colour
// halfway to the background, so that it looks inactive.
wxColour kwxDropDown::faceTextColour() const
{
    if (iSelected >= 0 || !sCurrentText.empty())
        return GetForegroundColour();
    return kwxBitmap::getBlendedColor(GetForegroundColour(), GetBackgroundColour(), 0.5f);
}

// Splits the face into number box, text and buttons. The 48 is 32 for the buttons plus 8 of space
// on each side of the text. An editable control of 200 by 24 gets a box of 24, text starting at 32
// and a text width of 200 - 24 - 48 = 128.
void kwxDropDown::measureZones()
{
    kwxBitmap measure;
    measure.textSize = 12;
    measure.GetTextExtent("O", nullptr, &iTextHeight);
    iExtraBoxWidth = bEditable ? iBitmapHeight : 0;
    iTextWidth = iBitmapWidth - iExtraBoxWidth - 48;
    iTextX = iExtraBoxWidth + 8;
}

// Tries the full text first, then drops one character at a time until the result fits iTextWidth,
// so measureZones must have run. An editable control keeps the beginning and others keep the end:
// with four characters left, "Cathedral" becomes "Cath..." or "...dral". If even the dots are too
// wide they are returned anyway.
wxString kwxDropDown::fitText(const wxString& text) const
{
    kwxBitmap measure;
    measure.textSize = 12;
    const int n = static_cast<int>(text.length());
    for (int i = n; i >= 0; --i) {
        wxString candidate = text;
        if (i < n)
            candidate = bEditable ? text.Left(i) + "..." : "..." + text.Right(i);
        int width = 0;
        measure.GetTextExtent(candidate, &width, nullptr);
        if (width <= iTextWidth)
            return candidate;
    }
    return "...";
}

// Centres the line vertically: a height of 24 and a text height of 14 give y = 12 - 7 = 5. The
// canvas must be set to size 12, the size fitText measures with.
void kwxDropDown::PrintText(kwxBitmap* canvas, const wxString& text)
{
    canvas->DrawText(fitText(text), iTextX, iBitmapHeight / 2 - iTextHeight / 2, 1.0f);
}

void kwxDropDown::PrintExtra(kwxBitmap* canvas)
{
    const wxString text = iSelected >= 0 ? wxString::Format("%d", aItems[iSelected].iExtra) : wxString("-");
    // The number is drawn larger and bold, so it is measured after the switch. The settings made
    // by OnDoComposeBitmap are put back afterwards.
    canvas->textSize = 14;
    canvas->textBold = true;
    int w = 0, h = 0;
    canvas->GetTextExtent(text, &w, &h);
    canvas->DrawText(text, iExtraBoxWidth / 2 - w / 2, iBitmapHeight / 2 - h / 2, 1.0f);
    canvas->textSize = 12;
    canvas->textBold = false;
}

bool kwxDropDown::OnDoComposeBitmap()
{
    const int W = iBitmapWidth, H = iBitmapHeight;
    std::unique_ptr<kwxBitmap> copy;
    // Opacity works by keeping what was on the canvas before drawing and blending it back at the
    // end. With fOpacity at 0.7 the old picture is laid over the new one at 0.3; at exactly 1 the
    // copy is not needed.
    if (fOpacity != 1.0f)
        copy = std::make_unique<kwxBitmap>(pCanvas.get());
    pCanvas->textSize = 12;
    pCanvas->textBold = false;
    pCanvas->textColour = faceTextColour();
    // A text height of 0 means not measured yet, so the layout is worked out on the first drawing
    // and then kept.
    if (iTextHeight == 0)
        measureZones();
    pCanvas->set(GetBackgroundColour(), 0, 0, W, H, 0.75f);
    if (iSelected >= 0 && iSelected < static_cast<int>(aItems.size()))
        PrintText(pCanvas.get(), aItems[iSelected].sText);
    else
        PrintText(pCanvas.get(), !sCurrentText.empty() ? sCurrentText : wxString("-"));
    if (iExtraBoxWidth > 0)
        PrintExtra(pCanvas.get());
    const int count = static_cast<int>(aItems.size());
    if (count > 0) {
        auto centred = [this](const std::unique_ptr<kwxBitmap>& icon, int cx, int cy) {
            if (icon)
                pCanvas->normal(icon.get(), cx - icon->GetWidth() / 2, cy - icon->GetHeight() / 2, 1.0f);
        };
        // The icon centres match the hit zones: the list button spans W - 32 to W - 16, the arrows
        // W - 16 to W, with the upper half for previous and the lower half for next.
        centred(pIconList, W - 24, H / 2);
        // An arrow icon appears only if there is an item to step to, so the first item has no
        // previous icon and the last has no next icon.
        if (iSelected > 0)
            centred(pIconPrevious, W - 8, H / 4);
        if (iSelected >= 0 && iSelected < count - 1)
            centred(pIconNext, W - 8, (3 * H) / 4);
    }
    if (pOverlay)
        pCanvas->normal(pOverlay.get(), 0, 0, 1.0f);
    pCanvas->DrawEtchedRectangle(wxRect(0, 0, W - 32, H + 1), -96);
    pCanvas->DrawEtchedRectangle(wxRect(W - 32, 0, 16, H + 1), bListButtonPressed ? 96 : -96);
    pCanvas->DrawEtchedRectangle(wxRect(W - 16, 0, 16, H / 2 + 1), bPreviousPressed ? 96 : -96);
    pCanvas->DrawEtchedRectangle(wxRect(W - 16, H / 2, 16, H / 2 + 1), bNextPressed ? 96 : -96);
    if (copy)
        pCanvas->normal(copy.get(), 0, 0, 1.0f - fOpacity);
    return true;
}

// ---- mouse -------------------------------------------------------------------------------------

bool kwxDropDown::inTextZone(int x, int y) const
{
    // The bounds are strict, so the pixels on the borders belong to no zone. At a width of 200 the
    // text ends at 167, the list button covers 169 to 183 and the arrows 185 to 199.
    return x > iExtraBoxWidth && x < iBitmapWidth - 32 && y > 0 && y < iBitmapHeight;
}

bool kwxDropDown::onListButton(int x) const
{
    return x > iBitmapWidth - 32 && x < iBitmapWidth - 16;
}

bool kwxDropDown::onArrows(int x) const
{
    return x > iBitmapWidth - 16 && x < iBitmapWidth;
}

void kwxDropDown::OnLDownControl(wxMouseEvent& event)
{
    const int x = event.GetX(), y = event.GetY(), H = iBitmapHeight;
    const int count = static_cast<int>(aItems.size());
    if (inTextZone(x, y)) {
        startUserEdit();
        return;
    }
    if (onListButton(x)) {
        if (count > 0) {
            // Only a mark is set here. OnLUpControl opens the list when it finds the mark, so an
            // empty list, which does not set it, opens nothing.
            bListButtonPressed = true;
            refreshControl(true);
            simulateButtonUp(250);
        } else {
            simulateButtonUp(25);
        }
        return;
    }
    if (onArrows(x)) {
        int target = 0;
        // The pressed flags also record whether the step is possible. With three items and
        // position 2, next aims at 3 and is refused. With nothing selected, next goes to 0, while
        // previous aims at -2 and is refused.
        if (y > H / 2) {
            target = iSelected + 1;
            bNextPressed = target < count;
        } else {
            target = iSelected - 1;
            bPreviousPressed = target >= 0 && count > 0;
        }
        if (bNextPressed || bPreviousPressed) {
            doSelectArrayIndex(target, true);
            removeTip(false);
            refreshControl(true);
            postEventNewItem();
            simulateButtonUp(250);
        } else {
            simulateButtonUp(25);
        }
        return;
    }
    refreshControl(true);
}

void kwxDropDown::OnLUpControl(wxMouseEvent&)
{
    // Read before the flags are cleared on the next line, because it decides whether this release
    // belongs to the list button.
    const bool list = bListButtonPressed;
    bListButtonPressed = bPreviousPressed = bNextPressed = false;
    refreshControl(true);
    if (!list)
        return;
    KWX_DD_SCOPE("OnLUpControl");
    removeTip(false);
    // A popup still open from an earlier press is removed first, so that the control has one at
    // most.
    if (pExpanded != nullptr) {
        kwxDropDownExpanded2* old = pExpanded;
        pExpanded = nullptr;
        old->Destroy();
    }
    if (!sDirectory.empty()) {
        runFileSelection();
        return;
    }
    // The constructor makes no window; Setup creates it and fills in the rows, so it has to come
    // before Show.
    pExpanded = new kwxDropDownExpanded2;
    pExpanded->Setup(this);
    pExpanded->Show();
    pExpanded->SetFocus();
}

void kwxDropDown::OnCharHook(wxKeyEvent& event)
{
    // The list is a popup that never has the focus: the drop-down keeps it
    // and closes the list on Escape, before a dialog around it sees the key.
    if (event.GetKeyCode() != WXK_ESCAPE || pExpanded == nullptr) {
        event.Skip();
        return;
    }
    // This path does not call Skip: closing the list has used up the key.
    kwxDropDownExpanded2* list = pExpanded;
    pExpanded = nullptr;
    list->Hide();
    list->Destroy();
}

void kwxDropDown::runFileSelection()
{
    const wxString picked = chooser()(this, sDirectory, sLastDirectory);
    // An empty result means that nothing was picked; selection and remembered path then stay as
    // they were.
    if (picked.empty())
        return;
    // Kept even when no item has this path. The event below is posted in that case too, and the
    // parent can still get the file from GetFilePickedFromPath.
    sPickedPath = picked;
    SelectByPath(GetFilePickedFromPath(true));
    removeTip(false);
    postEventNewItem();
    simulateButtonUp(250);
}

void kwxDropDown::OnDoubleClickControl(wxMouseEvent& event)
{
    if (inTextZone(event.GetX(), event.GetY()))
        startUserEdit();
}

void kwxDropDown::OnMouseMoveControl(wxMouseEvent& event)
{
    const int x = event.GetX(), y = event.GetY(), H = iBitmapHeight;
    wxString tip;
    wxStockCursor cursor = wxCURSOR_ARROW;
    const bool selected = iSelected >= 0 && iSelected < static_cast<int>(aItems.size());
    // The text cursor appears only where a click would open the editor, under the conditions
    // startUserEdit checks: editable, with a valid selection, inside the text zone.
    if (bEditable && selected && y > 0 && y < H) {
        if (inTextZone(x, y)) {
            tip = aItems[iSelected].sText;
            cursor = wxCURSOR_IBEAM;
        } else if (onListButton(x)) {
            tip = "All items...";
        } else if (onArrows(x)) {
            tip = y >= H / 2 ? "Next" : "Previous";
        }
    } else if (onListButton(x)) {
        tip = "All items...";
    } else if (onArrows(x)) {
        tip = y >= H / 2 ? "Next" : "Previous";
    } else if (selected) {
        tip = aItems[iSelected].sText;
    }
    setToolTipText(tip, false);
    SetCursor(wxCursor(cursor));
}

// ---- choice from the list, and editing -----------------------------------------------------------

void kwxDropDown::OnSelectedItem(wxCommandEvent&)
{
    KWX_DD_LOG(ULX_LOG_VERBOSE, "User selected item %d from the list", iChosenIndex);
    removeTip(false);
    // Restarting the timer means that two choices within 100 ms lead to a single selection and a
    // single event, for the later one.
    selectTimer.Stop();
    selectTimer.StartOnce(100);
}

void kwxDropDown::OnTimerSelectedItem(wxTimerEvent&)
{
    KWX_DD_SCOPE("OnTimerSelectedItem");
    // The owner may have replaced the items meanwhile: a stale choice is ignored.
    if (iChosenIndex < 0 || iChosenIndex >= static_cast<int>(aItems.size()))
        return;
    // The parent is notified even if the chosen item was already selected.
    doSelectArrayIndex(iChosenIndex, false);
    refreshControl(true);
    postEventNewItem();
}

void kwxDropDown::startUserEdit()
{
    if (iSelected < 0 || aItems.empty() || !bEditable || iSelected >= static_cast<int>(aItems.size()))
        return;
    removeTip(false);
    // The editor works on a copy: the items may be replaced while it is open.
    const int number = aItems[iSelected].iNumber;
    // Kept for comparison, since the dialog's result code does not tell whether the edit was
    // cancelled.
    const wxString before = aItems[iSelected].sText;
    wxString edited = before;
    // The dialog writes into the local string through this pointer, so the string must live until
    // ShowModal returns. After a cancel it still holds the old text, and nothing counts as
    // changed.
    auto* dialog = new kwxDropDownEditable(this, &edited);
    dialog->ShowModal();
    bool changed = false;
    // The item is looked up again by number, because its position may now belong to another item
    // or to none. If it is gone, the edit is dropped and no event is sent.
    for (dd_content& item : aItems)
        if (item.iNumber == number) {
            changed = item.sText != edited && edited != before;
            if (changed)
                item.sText = edited;
            break;
        }
    refreshControl(true);
    if (changed)
        postEventItemEdited();
    dialog->Destroy();
}

// ==== kwxDropDownExpanded2 =======================================================================

wxBEGIN_EVENT_TABLE(kwxDropDownExpanded2, wxPopupWindow)
    EVT_LEAVE_WINDOW(kwxDropDownExpanded2::OnMouseLeaving)
    EVT_MOTION(kwxDropDownExpanded2::OnMouseMove)
    EVT_LEFT_UP(kwxDropDownExpanded2::OnMouseUp)
    EVT_RIGHT_UP(kwxDropDownExpanded2::OnMouseUp)
    EVT_CLOSE(kwxDropDownExpanded2::OnClose)
    EVT_TIMER(KWX_DD_CLOSE_TIMER_ID, kwxDropDownExpanded2::OnTimer)
    EVT_PAINT(kwxDropDownExpanded2::OnPaint)
    EVT_ERASE_BACKGROUND(kwxDropDownExpanded2::OnVisualControlEraseBackground)
    EVT_RIGHT_DOWN(kwxDropDownExpanded2::OnMouseClick)
    EVT_LEFT_DOWN(kwxDropDownExpanded2::OnMouseClick)
    EVT_KILL_FOCUS(kwxDropDownExpanded2::OnLostFocus)
    EVT_ACTIVATE(kwxDropDownExpanded2::OnActivate)
    EVT_MOUSEWHEEL(kwxDropDownExpanded2::OnMouseWheel)
    EVT_MOUSE_CAPTURE_LOST(kwxDropDownExpanded2::OnCaptureLost)
wxEND_EVENT_TABLE()

kwxDropDownExpanded2::kwxDropDownExpanded2()
{
    KWX_DD_SCOPE("kwxDropDownExpanded2");
    // OnTimer asks this callable for the pointer's place in screen coordinates and converts it to
    // the popup's own.
    pointerOnScreen = [] { return wxGetMousePosition(); };
}

// Repeats the clean-up of Destroy, since a window can also be deleted without passing through that
// override. After a Destroy these steps run a second time, so they must bear repeating.
kwxDropDownExpanded2::~kwxDropDownExpanded2()
{
    KWX_DD_SCOPE("~kwxDropDownExpanded2");
    closeTimer.Stop();
    dragCapture.release();
    if (pOwner != nullptr)
        pOwner->clearExpanded(this);
}

bool kwxDropDownExpanded2::Destroy()
{
    closeTimer.Stop();
    dragCapture.release();
    if (pOwner != nullptr)
        pOwner->clearExpanded(this);
    return wxPopupWindow::Destroy();
}

// Takes a snapshot, so later changes to the owner's items do not reach an open list. iIndex keeps
// each item's place in the owner's array through the sort: extra values 5, 2, 2 give rows with
// iIndex 1, 2, 0.
void kwxDropDownExpanded2::copyArrayItems()
{
    aRows.clear();
    const arrayDDcontent& items = pOwner->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        dd_content_expanded row;
        static_cast<dd_content&>(row) = items[i];
        row.iIndex = static_cast<int>(i);
        aRows.push_back(row);
    }
    // Stable: rows with equal numbers keep their order.
    if (pOwner->displaysExtra() && aRows.size() >= 2)
        std::stable_sort(aRows.begin(), aRows.end(),
                         [](const dd_content_expanded& a, const dd_content_expanded& b) { return a.iExtra < b.iExtra; });
}

void kwxDropDownExpanded2::Setup(kwxDropDown* owner)
{
    Create(owner, wxBORDER_NONE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    bDragging = bOverThumb = false;
    // Must be set before copyArrayItems, which reads the items through it.
    pOwner = owner;
    copyArrayItems();
    const int count = static_cast<int>(aRows.size());
    KWX_DD_LOG(ULX_LOG_VERBOSE, "kwxDropDown has %d items in the list", count);
    iRows = std::min(count, g_iDDRowsPerColumn);
    iMargin = 4;
    bHasScrollBar = iRows != count;
    const wxPoint at = owner->GetParent() != nullptr ? owner->GetParent()->ClientToScreen(owner->GetPosition())
                                                     : owner->GetPosition();
    // The popup opens with its top left corner on the drop-down's own. Fifteen rows give a height
    // of 15 * 16 + 8 = 248.
    SetSize(at.x, at.y, 300, iRows * 16 + 2 * iMargin);
    iSelectedRow = -1;
    // Searched by iIndex, because sorting may have given the selected item another row.
    for (int r = 0; r < count; ++r)
        if (aRows[r].iIndex == owner->getSelected()) {
            iSelectedRow = r;
            break;
        }
    iHoverRow = -1;
    // Puts the selected row near the middle without running past either end. With 40 items and 15
    // rows, row 20 gives top 13, row 38 gives 31 cut to 25, and no selection gives 0.
    iTopRow = std::min(std::max(0, iSelectedRow - iRows / 2), count - iRows);
    iScrollBarWidth = bHasScrollBar ? 12 : 0;
    closeTimer.SetOwner(this, KWX_DD_CLOSE_TIMER_ID);
}

// Marks the drawn list as out of date; composeFrame builds it anew. Callers also need Refresh, as
// this alone causes no painting.
void kwxDropDownExpanded2::discardCanvas()
{
    pListCanvas.reset();
}

// Draws the part of the list that stays the same while the pointer moves from row to row: rows,
// stripes, scroll bar and gloss. Anything it depends on, such as iTopRow or the state of the
// thumb, needs discardCanvas when it changes.
void kwxDropDownExpanded2::composeCanvas(int w, int h)
{
    const wxColour B = pOwner->GetBackgroundColour(), F = pOwner->GetForegroundColour();
    const wxColour stripe = kwxBitmap::getBlendedColor(F, B, 0.1f);
    const wxColour thumb = kwxBitmap::getBlendedColor(F, B, 0.33f);
    const wxColour active = kwxBitmap::modulateSat(kwxBitmap::getBlendedColor(F, B, 0.4f), 0.05f);
    // These textures do not depend on the rows or the colours, so they are made once and outlive
    // discardCanvas.
    if (!pGloss) {
        pGloss = std::make_unique<kwxBitmap>(300, 96);
        pGloss->fillAsHighlight(wxColour(255, 255, 255));
        pThumbTexture = std::make_unique<kwxBitmap>(24, 24);
        pThumbTexture->fillAsHighlight(wxColour(128, 128, 128));
        pThumbTextureActive = std::make_unique<kwxBitmap>(32, 32);
        pThumbTextureActive->fillAsHighlight(wxColour(96, 96, 96));
    }
    const int tx = pOwner->displaysExtra() ? 32 : 4;
    pListCanvas = std::make_unique<kwxBitmap>(w, h);
    kwxBitmap* c = pListCanvas.get();
    c->set(B, 0, 0, 10000, 10000, 1.0f);
    c->textSize = 12;
    c->textBold = false;
    c->textColour = F;
    c->DrawEtchedRectangle(wxRect(0, 0, w, h), -96);
    // A width of 0 marks a row as not shown, and OnMouseMove skips such rows. The loop below gives
    // the visible ones their real rectangles.
    for (auto& row : aRows)
        row.rRow.width = 0;
    const int count = static_cast<int>(aRows.size());
    int y = iMargin;
    for (int r = 0; r < iRows && iTopRow + r < count; ++r, y += 16) {
        const int i = iTopRow + r;
        aRows[i].rRow = wxRect(0, y, 300 - iScrollBarWidth, 16);
        // The stripe follows the row's index, not its place on screen, so stripes move along with
        // their rows when scrolling.
        if (i % 2 == 0)
            c->fillBox(stripe, 1, y, 300 - iScrollBarWidth - 2, y + 16, -1, -1, -1, -1);
        if (pOwner->displaysExtra()) {
            c->textBold = true;
            c->DrawText(wxString::Format("%d", aRows[i].iExtra), 4, y + 2, 1.0f);
            c->textBold = false;
        }
        c->DrawText(aRows[i].sText, tx, y + 2, 1.0f);
    }
    if (bHasScrollBar) {
        const int G = iRows * 16;
        c->fillBox(stripe, w - 12, iMargin, w - 1, iMargin + G, -1, -1, -1, -1);
        c->DrawEtchedRectangle(wxRect(w - 12, iMargin, 12, G), 96);
        const float n = static_cast<float>(count);
        // Thumb offset and length are shares of the track. With 40 items, 15 rows and top 25, the
        // track is 240, the offset 25 / 40 * 240 = 150 and the length 240 * 15 / 40 = 90, which
        // ends exactly at the bottom.
        int o = static_cast<int>(static_cast<float>(iTopRow) / n * static_cast<float>(G));
        const int k = static_cast<int>(static_cast<float>(G) * (static_cast<float>(iRows) / n));
        if (o + k > G)
            o = G - k;
        rThumb = wxRect(w - 12, iMargin + o, 12, k + 1);
        const bool hot = bDragging || bOverThumb;
        c->fillBox(hot ? active : thumb, rThumb.x, rThumb.y, rThumb.x + rThumb.width - 1,
                   rThumb.y + rThumb.height - 1, -1, -1, -1, -1);
        c->DrawEtchedRectangle(rThumb, hot ? -128 : -64);
        c->add2(hot ? pThumbTextureActive.get() : pThumbTexture.get(), rThumb.x, rThumb.y, rThumb.width - 2,
                rThumb.height - 2, 0, 0, 1.0f);
    }
    c->normal(pGloss.get(), 0, 0, 0.25f);
}

std::unique_ptr<kwxBitmap> kwxDropDownExpanded2::composeFrame()
{
    const wxSize s = GetClientSize();
    const int w = s.x > 0 ? s.x : 300, h = s.y > 0 ? s.y : iRows * 16 + 2 * iMargin;
    if (!pListCanvas || pListCanvas->GetWidth() != w || pListCanvas->GetHeight() != h)
        composeCanvas(w, h);
    // The marks go onto a copy, so the cached list stays unmarked and a new hover row needs only a
    // repaint.
    auto frame = std::make_unique<kwxBitmap>(pListCanvas.get());
    const int tx = pOwner->displaysExtra() ? 32 : 4;
    const int x0 = std::max(tx - 4, 2);
    // For a popup 300 wide without extra values the bar starts at 2 and is 297 wide; a scroll bar
    // takes another 12 off.
    const int mw = w - x0 - iScrollBarWidth - 1;
    // Rules out -1 as well as rows scrolled out of view, whose rectangles may still hold an old y.
    auto visible = [this](int row) { return row >= 0 && row >= iTopRow && row < iTopRow + iRows; };
    if (visible(iSelectedRow)) {
        const int y = aRows[iSelectedRow].rRow.y;
        kwxBitmap mark(mw, 16);
        mark.fastBlit2(frame.get(), 0, 0, mw, 16, x0, y);
        mark.invert();
        frame->fastBlit2(&mark, x0, y, mw, 16);
    }
    if (visible(iHoverRow) && !bDragging && !bOverThumb) {
        // The dotted frame: every other pixel of the outline inverted.
        const int y = aRows[iHoverRow].rRow.y;
        // The parity test on px + py picks alternate pixels all the way round the outline. The
        // bounds test keeps the writes inside the frame, and p[0] is left unchanged.
        auto dot = [&](int px, int py) {
            if (px < 0 || py < 0 || px >= w || py >= h || (px + py) % 2 != 0)
                return;
            unsigned char* p = frame->at(px, py);
            p[1] = 255 - p[1];
            p[2] = 255 - p[2];
            p[3] = 255 - p[3];
        };
        for (int px = x0; px < x0 + mw; ++px) {
            dot(px, y);
            dot(px, y + 15);
        }
        // Starts and ends one pixel inside, because the corners were done above and inverting them
        // twice would undo them.
        for (int py = y + 1; py < y + 15; ++py) {
            dot(x0, py);
            dot(x0 + mw - 1, py);
        }
    }
    return frame;
}

void kwxDropDownExpanded2::OnPaint(wxPaintEvent&)
{
    // Created even if nothing is drawn: wxWidgets requires a paint DC in a paint handler, or the
    // area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (pOwner == nullptr)
        return;
    std::unique_ptr<kwxBitmap> frame = composeFrame();
    blitRaster(dc, frame.get());
}

void kwxDropDownExpanded2::OnMouseMove(wxMouseEvent& event)
{
    const wxPoint at = dragCapture.place(event);
    const int x = at.x, y = at.y;
    const bool over = rThumb.Contains(x, y);
    // The thumb's highlight is part of the cached canvas, so entering or leaving it forces a
    // rebuild, unlike a change of hover row.
    if (over != bOverThumb) {
        bOverThumb = over;
        discardCanvas();
        Refresh();
    }
    const int count = static_cast<int>(aRows.size());
    if (bDragging) {
        // Counted from where the drag began, not from the last event, so rounding does not add up.
        // With 40 items and 15 rows one pixel is 40 / 240 of a row: 60 pixels down from top 3
        // gives 13.
        const float top = static_cast<float>(count) / static_cast<float>(iRows * 16) *
                              static_cast<float>(y - iDragStartY) +
                          static_cast<float>(iDragStartTop);
        iTopRow = std::max(0, std::min(static_cast<int>(top), count - iRows));
        discardCanvas();
        Refresh();
        return;
    }
    // Starts from the old value, so the last row stays marked while the pointer is on the margin
    // or the scroll bar.
    int hover = iHoverRow;
    for (int r = 0; r < count; ++r)
        if (aRows[r].rRow.width > 0 && aRows[r].rRow.Contains(x, y)) {
            hover = r;
            break;
        }
    if (hover != iHoverRow) {
        iHoverRow = hover;
        Refresh();
    }
}

void kwxDropDownExpanded2::OnMouseClick(wxMouseEvent& event)
{
    if (iHoverRow < 0)
        return;
    const int x = event.GetX(), y = event.GetY();
    if (rThumb.Contains(x, y)) {
        bDragging = true;
        iDragStartY = y;
        iDragStartTop = iTopRow;
        dragCapture.take();
        return;
    }
    const wxSize s = GetClientSize();
    if (x < 0 || y < 0 || x > s.x || y > s.y) {
        // OnTimer makes the final decision: the popup closes only if the pointer is still outside
        // after 100 ms.
        closeTimer.StartOnce(100);
        return;
    }
    Hide();
    KWX_DD_LOG(ULX_LOG_VERBOSE, "User selected item %d (%d) from the list", iHoverRow, aRows[iHoverRow].iIndex);
    // Stored before the event is posted, because the owner reads it when handling that event. It
    // is the position in the owner's array, which differs from the row number once the list is
    // sorted.
    pOwner->setChosenIndex(aRows[iHoverRow].iIndex);
    wxCommandEvent chosen(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_SELECTED_ITEM"));
    pOwner->GetEventHandler()->AddPendingEvent(chosen);
    // Closed once this handler has returned: the window must outlive its own event.
    CallAfter([this] { Close(true); });
}

void kwxDropDownExpanded2::OnMouseUp(wxMouseEvent&)
{
    if (!bDragging)
        return;
    bDragging = false;
    dragCapture.release();
}

void kwxDropDownExpanded2::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone at this point, so it is reported as lost rather than released,
    // and the drag ends where it stands.
    dragCapture.lost();
    bDragging = false;
}

void kwxDropDownExpanded2::OnMouseWheel(wxMouseEvent& event)
{
    // A delta of 0 says nothing about how far to move.
    if (event.GetWheelDelta() == 0)
        return;
    const int count = static_cast<int>(aRows.size());
    const int step =
        static_cast<int>(-static_cast<float>(event.GetWheelRotation()) / static_cast<float>(event.GetWheelDelta()));
    // Turning away from the user is positive and moves up: a rotation of 120 with a delta of 120
    // gives step -1. If all rows fit, count - iRows is 0 and the list stays put.
    iTopRow = std::max(0, std::min(iTopRow + step, count - iRows));
    discardCanvas();
    Refresh();
}

void kwxDropDownExpanded2::OnMouseLeaving(wxMouseEvent&)
{
    // Refresh only schedules the painting, so the thumb is redrawn after the flag below has been
    // cleared.
    if (bOverThumb) {
        discardCanvas();
        Refresh();
    }
    bOverThumb = false;
    // Leaving gives half a second to come back. During a drag the pointer may go outside freely,
    // so no timer is started.
    if (!bDragging)
        closeTimer.StartOnce(500);
}

// Both closing delays end here. The pointer is checked again, so a return in time keeps the list
// open. The close is put off until this handler has returned, because it destroys the window that
// owns the timer.
void kwxDropDownExpanded2::OnTimer(wxTimerEvent&)
{
    KWX_DD_SCOPE("OnTimer");
    const wxPoint at = ScreenToClient(pointerOnScreen());
    const wxSize s = GetClientSize();
    if (at.x < 0 || at.y < 0 || at.x > s.x || at.y > s.y)
        CallAfter([this] { Close(true); });
}

// Close only sends the event; the window really goes away because this handler destroys it.
void kwxDropDownExpanded2::OnClose(wxCloseEvent&)
{
    KWX_DD_SCOPE("OnClose");
    Destroy();
}

// ==== editor ===================================================================================

wxBEGIN_EVENT_TABLE(kwxDropDownTextCtrl, wxTextCtrl)
    EVT_CHAR(kwxDropDownTextCtrl::OnChar)
wxEND_EVENT_TABLE()

kwxDropDownTextCtrl::kwxDropDownTextCtrl(wxWindow* parent, int id, const wxString& value, const wxPoint& pos,
                                         const wxSize& size, long style, const wxValidator& validator,
                                         const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
}

// Escape is turned into an Enter event with bCancelled set, so both keys leave the dialog through
// OnEnter and assimilate decides what to do with the text. Other keys clear the mark and go on to
// the field.
void kwxDropDownTextCtrl::OnChar(wxKeyEvent& event)
{
    bCancelled = false;
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    bCancelled = true;
    wxCommandEvent enter(wxEVT_COMMAND_TEXT_ENTER, GetId());
    enter.SetString(GetValue());
    enter.SetEventObject(this);
    ProcessWindowEvent(enter);
}

wxBEGIN_EVENT_TABLE(kwxDropDownEditable, wxDialog)
    EVT_TEXT_ENTER(XRCID("IDS_TEXTEDIT"), kwxDropDownEditable::OnEnter)
    EVT_LEFT_DOWN(kwxDropDownEditable::OnMouseClick)
    EVT_BUTTON(XRCID("IDS_PRESS_OK"), kwxDropDownEditable::OnButtonOk)
    EVT_BUTTON(XRCID("IDS_PRESS_CANCEL"), kwxDropDownEditable::OnButtonCancel)
    // The dialog itself takes Escape before the field can: the same outcome.
    EVT_CHAR_HOOK(kwxDropDownEditable::OnCharHook)
wxEND_EVENT_TABLE()

kwxDropDownEditable::kwxDropDownEditable(wxWindow* parent, wxString* target)
{
    // The drop-down's position is relative to its own parent, so that parent has to convert it to
    // screen coordinates.
    wxPoint at = parent->GetPosition();
    if (parent->GetParent() != nullptr)
        at = parent->GetParent()->ClientToScreen(at);
    Create(parent, wxID_ANY, wxString(), at, wxDefaultSize, 0, "dialog");
    pTarget = target;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(sizer);
    // The field is as wide as the drop-down, and wxTE_PROCESS_ENTER is needed for Enter to arrive
    // as a text-enter event.
    pTextCtrl = new kwxDropDownTextCtrl(this, XRCID("IDS_TEXTEDIT"), *target, wxDefaultPosition,
                                        wxSize(parent->GetSize().x, -1), wxTE_PROCESS_ENTER, wxDefaultValidator,
                                        "text");
    pTextCtrl->bCancelled = false;
    pTextCtrl->SetValue(*target);
    sizer->Add(pTextCtrl, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* done = new wxButton(this, XRCID("IDS_PRESS_OK"), wxGetTranslation("Done"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button");
    SetDefaultItem(done);
    sizer->Add(done, 0, wxALIGN_CENTER_VERTICAL, 0);
    sizer->Fit(this);
    // Window managers place a new dialog by their own rule (centred over the
    // rack); once shown, it is moved back onto the drop-down it edits.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            CallAfter([this] {
                // This runs later from the event queue, when the dialog may already have been
                // hidden again, so its state is checked once more.
                if (GetParent() != nullptr && IsShown())
                    Move(GetParent()->GetScreenPosition());
            });
    });
}

// Copies the text to the caller's string unless Escape was pressed. The pointer is dropped
// afterwards, so a second call writes nothing.
void kwxDropDownEditable::assimilate()
{
    if (!pTextCtrl->bCancelled && pTarget != nullptr) {
        KWX_DD_LOG(ULX_LOG_STATUS, "Fetching string value");
        *pTarget = pTextCtrl->GetValue();
    }
    pTarget = nullptr;
}

void kwxDropDownEditable::OnEnter(wxCommandEvent&)
{
    KWX_DD_SCOPE("OnEnter");
    assimilate();
    // The code is 1 for Done, Enter and Escape alike; startUserEdit ignores it and compares the
    // texts.
    EndModal(1);
}

void kwxDropDownEditable::OnButtonOk(wxCommandEvent&)
{
    KWX_DD_SCOPE("OnButtonOk");
    assimilate();
    EndModal(1);
}

// Dropping the pointer is what cancels: the caller's string keeps its old text, and startUserEdit
// then sees no change.
void kwxDropDownEditable::OnButtonCancel(wxCommandEvent&)
{
    KWX_DD_SCOPE("OnButtonCancel");
    pTarget = nullptr;
    EndModal(1);
}

void kwxDropDownEditable::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    wxKeyEvent key(event);
    // Passes a copy straight to the field's handler, which marks the cancel and ends the dialog.
    // The original event is not skipped, so the dialog's own Escape handling does not run as well.
    pTextCtrl->OnChar(key);
}

void kwxDropDownEditable::OnMouseClick(wxMouseEvent& event)
{
    KWX_DD_SCOPE("OnMouseClick");
    pTarget = nullptr;
    const wxSize s = GetSize();
    if (event.GetX() < 0 || event.GetY() < 0 || event.GetX() > s.x || event.GetY() > s.y) {
        KWX_DD_LOG(ULX_LOG_STATUS, "Clicks outside area");
        EndModal(1);
    }
}

// ==== skin handler ===============================================================================

wxIMPLEMENT_DYNAMIC_CLASS(kwxDropDownXmlHandler, wxXmlResourceHandler);

// Registers the common window style names, so that the resource's style entry can use them for
// GetStyle.
kwxDropDownXmlHandler::kwxDropDownXmlHandler()
{
    AddWindowStyles();
}

bool kwxDropDownXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxDropDown");
}

wxObject* kwxDropDownXmlHandler::DoCreateResource()
{
    // The macro declares dd, using an instance supplied by the loader if there is one and making a
    // new one otherwise. Either way the constructor has run before the window is created below.
    XRC_MAKE_INSTANCE(dd, kwxDropDown)
    dd->SetBackgroundStyle(wxBG_STYLE_PAINT);
    dd->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0) | wxWANTS_CHARS,
                          wxDefaultValidator, "control");
    // The parameters are optional, and a missing one leaves the control's starting value. Path and
    // type go into the image names, which are read only once, so they have to be set before the
    // images are loaded.
    if (HasParam("BITMAP_PATH"))
        dd->setBitmapPath(GetText("BITMAP_PATH"));
    if (HasParam("Type"))
        dd->setType(static_cast<int>(GetLong("Type", 0)));
    if (HasParam("HSL_MODIFIERS"))
        dd->setHSLModifiers(GetText("HSL_MODIFIERS"));
    if (HasParam("kwxToolTip"))
        dd->setToolTip(GetText("kwxToolTip"), false);
    if (HasParam("Editable"))
        dd->setEditable(GetBool("Editable", false));
    if (HasParam("Extra"))
        dd->setDisplayExtra(GetBool("Extra", false));
    // Applies the general window settings from the resource, colours among them, so it comes
    // before the call that works on the background colour.
    SetupWindow(dd);
    dd->solidifyBackgroundColor();
    return dd;
}
