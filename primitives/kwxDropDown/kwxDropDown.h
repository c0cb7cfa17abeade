#pragma once
// kwxDropDown: the skinned list selector. The face shows the selected item's
// text, an optional box with its extra number, a list button and two arrows.
// The list button opens kwxDropDownExpanded2 (or, for a directory list, the
// file selector); an editable drop-down renames the selected item in
// kwxDropDownEditable. User selections and edits are queued to the parent;
// changes made by the program post nothing. GUI thread only.
#include "kwxControl.h"

#include <wx/dialog.h>
#include <wx/popupwin.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <memory>
#include <vector>

class kwxDropDownExpanded2;

constexpr int KWX_DD_SELECT_TIMER_ID = 502;
constexpr int KWX_DD_CLOSE_TIMER_ID = 501;
// The most rows the list shows at once.
extern const int g_iDDRowsPerColumn;

struct dd_content
{
    int iNumber = 0;
    wxString sText;
    int iExtra = 0;
    wxString sPath;
};
using arrayDDcontent = std::vector<dd_content>;

struct dd_content_expanded : dd_content
{
    int iIndex = 0;
    wxRect rRow;
};
using arrayDDcontentExpanded = std::vector<dd_content_expanded>;

// Opens the file selector for a directory list: answers the picked file's
// full path, or an empty text when the user cancelled; lastDirectory comes in
// as the starting directory and goes out as the one shown last.
using kwxDropDownFileChooser =
    std::function<wxString(wxWindow* parent, const wxString& root, wxString& lastDirectory)>;
// Replaces the chooser (an empty function restores the default); answers the previous one.
kwxDropDownFileChooser kwxSetDropDownFileChooser(kwxDropDownFileChooser chooser);

class kwxDropDown : public kwxControl
{
public:
    kwxDropDown();
    kwxDropDown(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxControlNameStr);
    ~kwxDropDown() override;

    void reset();
    void setEditable(bool on);
    void setDisplayExtra(bool on);
    bool isEditable() const { return bEditable; }
    bool displaysExtra() const { return bDisplayExtra; }

    // ---- items and selection (none posts an event) ----------------------------
    int AppendWithPath(const wxString& text, const wxString& path, int extra, bool select);
    int AppendRegular(const wxString& text, int extra, bool select);
    bool Clear();
    bool SelectByIndex(int number);
    bool SelectByString(const wxString& text);
    bool SelectByExtra(int extra);
    bool SelectByPath(const wxString& path);
    bool UnselectWithString(const wxString& text);
    wxString GetSelectionByString() const;
    wxString GetSelectionByPath() const;
    int GetSelectionByExtra() const;
    void doSelectArrayIndex(int index, bool clearTip);

    void dropdownCorrespondsToDirectory(const wxString& directory);
    wxString GetFilePickedFromPath(bool relative) const;
    const wxString& getDirectory() const { return sDirectory; }
    const wxString& getLastDirectory() const { return sLastDirectory; }

    void startUserEdit();
    void postEventNewItem();
    void postEventItemEdited();
    void PrintText(kwxBitmap* canvas, const wxString& text);
    void PrintExtra(kwxBitmap* canvas);
    // The text PrintText draws for a text (after fitting it to the zone).
    wxString fitText(const wxString& text) const;

    // ---- read-back for the list window, tests and the screenshots -----------------
    const arrayDDcontent& items() const { return aItems; }
    int getSelected() const { return iSelected; }
    int getChosenIndex() const { return iChosenIndex; }
    void setChosenIndex(int index) { iChosenIndex = index; }
    int getNextNumber() const { return iNextNumber; }
    const wxString& getCurrentText() const { return sCurrentText; }
    kwxDropDownExpanded2* getExpanded() const { return pExpanded; }
    void clearExpanded(kwxDropDownExpanded2* window)
    {
        if (pExpanded == window)
            pExpanded = nullptr;
    }
    wxTimer& getSelectTimer() { return selectTimer; }
    bool isListButtonPressed() const { return bListButtonPressed; }
    bool isPreviousPressed() const { return bPreviousPressed; }
    bool isNextPressed() const { return bNextPressed; }
    int getTextWidth() const { return iTextWidth; }
    // The text colour the face uses now (foreground, or the half-tone).
    wxColour faceTextColour() const;

    void OnSelectedItem(wxCommandEvent& event);
    void OnTimerSelectedItem(wxTimerEvent& event);

    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMouseMoveControl(wxMouseEvent& event) override;
    void OnDoubleClickControl(wxMouseEvent& event) override;
    void OnCharHook(wxKeyEvent& event);
    void OnApplyHSLOnBitmaps() override;
    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;

private:
    bool inTextZone(int x, int y) const;
    bool onListButton(int x) const;
    bool onArrows(int x) const;
    bool selectWhere(const std::function<bool(const dd_content&)>& match);
    void runFileSelection();
    void measureZones();

    std::unique_ptr<kwxBitmap> pOverlay;
    std::unique_ptr<kwxBitmap> pIconList;
    std::unique_ptr<kwxBitmap> pIconPrevious;
    std::unique_ptr<kwxBitmap> pIconNext;
    bool bImagesLoaded = false;
    kwxDropDownExpanded2* pExpanded = nullptr;
    int iTextHeight = 0;
    int iExtraBoxWidth = 0;
    int iTextWidth = 0;
    int iTextX = 0;
    wxString sCurrentText;
    wxTimer selectTimer;
    int iNextNumber = 0;
    int iSelected = -1;
    int iChosenIndex = 0;
    bool bEditable = false;
    bool bDisplayExtra = false;
    bool bListButtonPressed = false;
    bool bPreviousPressed = false;
    bool bNextPressed = false;
    arrayDDcontent aItems;
    wxString sLastDirectory;
    wxString sPickedPath;
    wxString sDirectory;

    wxDECLARE_DYNAMIC_CLASS(kwxDropDown);
    wxDECLARE_EVENT_TABLE();
};

// The list window: a borderless popup over the drop-down with rows of 16
// pixels, stripes, the current item inverted, a dotted frame on the row under
// the pointer and a scroll bar above 15 items.
class kwxDropDownExpanded2 : public wxPopupWindow
{
public:
    kwxDropDownExpanded2();
    ~kwxDropDownExpanded2() override;

    void Setup(kwxDropDown* owner);
    void copyArrayItems();
    bool Destroy() override;

    // Composes the list with its marks into a raster of the window's size (what a paint shows).
    std::unique_ptr<kwxBitmap> composeFrame();

    void OnMouseLeaving(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnVisualControlEraseBackground(wxEraseEvent&) {}
    void OnMouseClick(wxMouseEvent& event);
    void OnLostFocus(wxFocusEvent&) {}
    void OnActivate(wxActivateEvent&) {}
    void OnMouseWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    // ---- read-back for tests and the screenshots --------------------------------------
    const arrayDDcontentExpanded& rows() const { return aRows; }
    int getTopRow() const { return iTopRow; }
    int getRows() const { return iRows; }
    int getSelectedRow() const { return iSelectedRow; }
    int getHoverRow() const { return iHoverRow; }
    bool hasScrollBar() const { return bHasScrollBar; }
    wxRect getThumb() const { return rThumb; }
    bool isDragging() const { return bDragging; }
    bool isOverThumb() const { return bOverThumb; }
    bool hasCanvas() const { return pListCanvas != nullptr; }
    wxTimer& getCloseTimer() { return closeTimer; }
    wxSize listSize() const { return wxSize(300, iRows * 16 + 2 * iMargin); }
    // Where the pointer is, in screen coordinates (tests put in their own).
    std::function<wxPoint()> pointerOnScreen;

private:
    void composeCanvas(int w, int h);
    void discardCanvas();

    kwxDropDown* pOwner = nullptr;
    wxTimer closeTimer;
    std::unique_ptr<kwxBitmap> pListCanvas;
    std::unique_ptr<kwxBitmap> pGloss;
    std::unique_ptr<kwxBitmap> pThumbTexture;
    std::unique_ptr<kwxBitmap> pThumbTextureActive;
    int iSelectedRow = -1;
    int iHoverRow = -1;
    bool bHasScrollBar = false;
    int iTopRow = 0;
    int iRows = 0;
    int iMargin = 4;
    int iScrollBarWidth = 0;
    wxRect rThumb;
    bool bDragging = false;
    kwxMouseCapture dragCapture{this}; // held while the thumb is dragged
    bool bOverThumb = false;
    int iDragStartY = 0;
    int iDragStartTop = 0;
    arrayDDcontentExpanded aRows;

    wxDECLARE_EVENT_TABLE();
};

class kwxDropDownTextCtrl : public wxTextCtrl
{
public:
    kwxDropDownTextCtrl(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size,
                        long style, const wxValidator& validator, const wxString& name);
    void OnChar(wxKeyEvent& event);
    bool isCancelled() const { return bCancelled; }

    bool bCancelled = false;

private:
    wxDECLARE_EVENT_TABLE();
};

// The in-place editor: a text field and "Done". Enter and "Done" store the
// text; Escape, a cancel command or a press on the dialog's surface store nothing.
class kwxDropDownEditable : public wxDialog
{
public:
    kwxDropDownEditable(wxWindow* parent, wxString* target);
    void assimilate();
    kwxDropDownTextCtrl* textCtrl() const { return pTextCtrl; }

    void OnEnter(wxCommandEvent& event);
    void OnMouseClick(wxMouseEvent& event);
    void OnButtonOk(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

private:
    wxString* pTarget = nullptr;
    kwxDropDownTextCtrl* pTextCtrl = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class kwxDropDownXmlHandler : public wxXmlResourceHandler
{
public:
    kwxDropDownXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxDropDownXmlHandler);
};
