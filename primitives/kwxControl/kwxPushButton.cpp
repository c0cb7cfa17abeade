/*
 * Keeps one pressed state, fed by the mouse, by press() and by a bound bool, and draws one of two
 * faces for it. Presses and releases go through setState, which copies the state to the bound
 * bool; the callers then repaint and let unpressGroup release the rest of a radio group. Faces
 * pass through three stages: source images read from the skin, made faces derived from them once,
 * and working faces that carry the colour modifiers. OnDoComposeBitmap redoes only the last stage,
 * and only when the modifiers changed or the faces were marked stale.
 */
#include "kwxPushButton.h"

#include "kwxDirectories.h"

#include <wx/dc.h>
#include <wx/filename.h>
#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(kwxPushButton, kwxControl);

wxBEGIN_EVENT_TABLE(kwxPushButton, kwxControl)
wxEND_EVENT_TABLE()

kwxPushButton::kwxPushButton()
{
    reset();
}

kwxPushButton::kwxPushButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxBORDER_NONE, validator, name)
{
    reset();
}

kwxPushButton::~kwxPushButton() = default;

void kwxPushButton::reset()
{
    // Only the working faces are dropped. The sources and made faces stay, so the next
    // OnLoadBitmaps after a reset rebuilds without reading files that were already read.
    pBitmapOn.reset();
    pBitmapOff.reset();
    iGroup = 0;
    bButtonPressed = false;
    bSticky = true;
    bHoveringSquare = false;
    bSuppressHover = false;
    pBoolVariable = nullptr;
}

wxString kwxPushButton::facePath(const char* which) const
{
    wxString folder = sBitmapPath + "/";
    // A bitmap path of "@" stands for the resource directory itself, so no subfolder is put into
    // the file name.
    if (folder == "@/")
        folder.clear();
    return wxString::Format("%s/%spushbutton_%s_%d.png", g_resourceDirectory, folder, which, iType);
}

// ---- state ---------------------------------------------------------------------------

void kwxPushButton::setState(bool state)
{
    bButtonPressed = state;
    if (pBoolVariable != nullptr)
        *pBoolVariable = state;
}

void kwxPushButton::OnLDownControl(wxMouseEvent&)
{
    setState(bSticky ? !bButtonPressed : true);
    refreshControl(true);
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent clicked(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
        clicked.SetEventObject(this);
        // The event is queued, not handled here, so the parent's handler runs after the group has
        // been released and the spring-back requested.
        parent->GetEventHandler()->AddPendingEvent(clicked);
    }
    unpressGroup();
    if (!bSticky)
        simulateButtonUp(iButtonReleaseMs);
}

void kwxPushButton::OnLUpControl(wxMouseEvent&)
{
    if (bSticky)
        return;
    setState(false);
    refreshControl(true);
    unpressGroup();
}

void kwxPushButton::OnDoubleClickControl(wxMouseEvent& event)
{
    // The toolkit sends a double click in place of the second press. Handling it as a press makes
    // two quick clicks toggle a sticky button twice.
    OnLDown(event);
}

void kwxPushButton::press(bool pressed, bool fire)
{
    // For a momentary button every request becomes a silent release: press(true, true) leaves it
    // up and posts nothing.
    if (!bSticky)
        pressed = fire = false;
    if (bButtonPressed == pressed)
        return;
    // Firing replays a whole click. A press toggles a sticky button, which gives the requested
    // state only because an equal state has already returned above.
    if (fire) {
        wxMouseEvent none(wxEVT_NULL);
        OnLDown(none);
        OnLUp(none);
        return;
    }
    setState(pressed);
    refreshControl(true);
    unpressGroup();
}

void kwxPushButton::unpressGroup()
{
    // Group numbers below 1 mean no group, and only a pressed button releases others. This test
    // also ends the recursion below, since a sibling is already up when its own unpressGroup runs.
    if (iGroup < 1 || !bButtonPressed || GetParent() == nullptr)
        return;
    const wxWindowList children = GetParent()->GetChildren();
    for (wxWindow* child : children) {
        if (child == this)
            continue;
        auto* other = dynamic_cast<kwxPushButton*>(child); // a sibling may be any control
        if (other == nullptr || other->iGroup != iGroup || !other->bButtonPressed)
            continue;
        // Going through setState clears the sibling's bound bool as well; no click event is sent
        // for it.
        other->setState(false);
        other->refreshControl(true);
        other->unpressGroup();
    }
}

void kwxPushButton::setAutoVariable(bool* variable)
{
    // The pointer is kept and written at later state changes, so the bool must outlive the binding
    // or be unbound with null.
    pBoolVariable = variable;
    if (variable == nullptr)
        return;
    // On binding, the bool decides the state of a sticky button, while a momentary one starts
    // released whatever the bool holds. No click is posted.
    const bool value = bSticky ? *variable : false;
    if (value == bButtonPressed)
        return;
    setState(value);
    refreshControl(true);
    unpressGroup();
}

void kwxPushButton::OnFireDefaultEvent()
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxCommandEvent clicked(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
    clicked.SetEventObject(this);
    // Unlike the queued event of a mouse press, this one is handled before the call returns, and
    // the pressed state does not change.
    parent->GetEventHandler()->ProcessEvent(clicked);
}

// ---- faces ----------------------------------------------------------------------------

void kwxPushButton::synthesiseFaces(const kwxBitmap* image, std::unique_ptr<kwxBitmap>& on,
                                    std::unique_ptr<kwxBitmap>& off)
{
    const int w = image->GetWidth(), h = image->GetHeight();
    kwxBitmap shadow(w, h);
    shadow.replicateBlured(image, 2);
    shadow.set(wxColour(0, 0, 0), false);
    shadow.opacity(0.25f);
    off = std::make_unique<kwxBitmap>(w, h);
    off->zeroAndTransparent();
    // The shadow stays at (2, 2) in both faces while the image moves from (0, 0) to (1, 1), so the
    // visible shadow shrinks and the button looks pushed in. The faces are no larger than the
    // image: in a 20-pixel-wide one, column 19 moves to 20 and is cut off.
    off->normal(&shadow, 2, 2, 1.0f);
    off->normal(image, 0, 0, 1.0f);
    on = std::make_unique<kwxBitmap>(w, h);
    on->zeroAndTransparent();
    on->normal(&shadow, 2, 2, 1.0f);
    on->normal(image, 1, 1, 1.0f);
}

void kwxPushButton::loadPairFromTemplate(const kwxBitmap* image)
{
    if (image == nullptr)
        return;
    // The template replaces whatever the skin gave: later compositions rebuild from it.
    pSourceOn.reset();
    pSourceOff = std::make_unique<kwxBitmap>(image);
    // Marking the sources as read keeps OnLoadBitmaps from replacing the template with the skin's
    // files.
    bSourcesRead = true;
    bFacesCurrent = false;
    synthesiseFaces(image, pMadeOn, pMadeOff);
    pBitmapOn = std::make_unique<kwxBitmap>(pMadeOn.get());
    pBitmapOff = std::make_unique<kwxBitmap>(pMadeOff.get());
    iBitmapWidth = pBitmapOn->GetWidth();
    iBitmapHeight = pBitmapOn->GetHeight();
}

void kwxPushButton::rebuildFaces()
{
    // The made faces are missing only before the first build and after an unload. Two sources are
    // copied, a lone "off" source gives both faces, and with none a 1 by 1 pair keeps the pointers
    // usable.
    if (!pMadeOn || !pMadeOff) {
        if (pSourceOn && pSourceOff) {
            pMadeOn = std::make_unique<kwxBitmap>(pSourceOn.get());
            pMadeOff = std::make_unique<kwxBitmap>(pSourceOff.get());
        } else if (pSourceOff) {
            synthesiseFaces(pSourceOff.get(), pMadeOn, pMadeOff);
        } else {
            pMadeOn = std::make_unique<kwxBitmap>(1, 1);
            pMadeOff = std::make_unique<kwxBitmap>(1, 1);
        }
    }
    // Fresh faces each time: the colour modifiers are applied to unmodified pixels.
    if (pBitmapOn && pBitmapOn->GetSize() == pMadeOn->GetSize())
        pBitmapOn->fastBlit2(pMadeOn.get(), 0, 0, pMadeOn->GetWidth(), pMadeOn->GetHeight());
    else
        pBitmapOn = std::make_unique<kwxBitmap>(pMadeOn.get());
    if (pBitmapOff && pBitmapOff->GetSize() == pMadeOff->GetSize())
        pBitmapOff->fastBlit2(pMadeOff.get(), 0, 0, pMadeOff->GetWidth(), pMadeOff->GetHeight());
    else
        pBitmapOff = std::make_unique<kwxBitmap>(pMadeOff.get());
    iBitmapWidth = pBitmapOn->GetWidth();
    iBitmapHeight = pBitmapOn->GetHeight();
}

bool kwxPushButton::OnLoadBitmaps()
{
    if (pBitmapOn || pBitmapOff)
        return false;
    bFacesCurrent = false;
    if (!bSourcesRead) {
        bSourcesRead = true;
        const wxString on = facePath("on"), off = facePath("off");
        // The "on" image is looked for only when "off" exists; alone it is ignored, and the button
        // gets the 1 by 1 faces.
        if (wxFileName::FileExists(off)) {
            pSourceOff = std::make_unique<kwxBitmap>(off, wxBITMAP_TYPE_ANY);
            if (wxFileName::FileExists(on))
                pSourceOn = std::make_unique<kwxBitmap>(on, wxBITMAP_TYPE_ANY);
        }
    }
    rebuildFaces();
    return true;
}

bool kwxPushButton::OnUnloadBitmaps()
{
    bFacesCurrent = false;
    pBitmapOn.reset();
    pBitmapOff.reset();
    // A new type or folder reads the skin again.
    pSourceOn.reset();
    pSourceOff.reset();
    pMadeOn.reset();
    pMadeOff.reset();
    // This also discards a pair given by loadPairFromTemplate, so the next load depends on the
    // skin's files again.
    bSourcesRead = false;
    return true;
}

void kwxPushButton::OnApplyHSLOnBitmaps()
{
    // The modifiers change the pixels in place, so a second call would colour them twice. Marking
    // the faces stale makes the next composition start from the made faces; OnDoComposeBitmap sets
    // the flag again after its own call.
    bFacesCurrent = false;
    if (!pBitmapOn || !pBitmapOff)
        return;
    pBitmapOn->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
    pBitmapOff->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
}

bool kwxPushButton::OnDoComposeBitmap()
{
    // The stored modifiers are plain copies, so exact comparison works: a hue going from 0 to 0.1
    // rebuilds once, and later presses at 0.1 only blend. Opacity is not compared because it is
    // applied in the blend itself.
    if (!bFacesCurrent || fFacesHue != fHue || fFacesSaturation != fSaturation || fFacesLuminance != fLuminance ||
        !pBitmapOn || !pBitmapOff) {
        rebuildFaces();
        OnApplyHSLOnBitmaps();
        fFacesHue = fHue;
        fFacesSaturation = fSaturation;
        fFacesLuminance = fLuminance;
        bFacesCurrent = true;
    }
    pCanvas->normal(bButtonPressed ? pBitmapOn.get() : pBitmapOff.get(), 0, 0, fOpacity);
    return true;
}

// ---- hover frame -------------------------------------------------------------------------

void kwxPushButton::OnMouseMoveControl(wxMouseEvent&)
{
    if (bHoveringSquare)
        Refresh();
}

void kwxPushButton::OnMouseLeaveControl(wxMouseEvent& event)
{
    // The repaint finds the pointer outside the button and so leaves the frame out.
    OnMouseMoveControl(event);
}

void kwxPushButton::OnLostFocusControl(wxFocusEvent&)
{
    if (!bHoveringSquare)
        return;
    // This holds for one paint only: OnAfterBlit clears it, and the frame can return with the next
    // mouse move.
    bSuppressHover = true;
    Refresh();
}

void kwxPushButton::OnAfterBlit(wxDC* dc)
{
    bDrewFrame = false;
    if (!bHoveringSquare || bSuppressHover || !IsEnabled()) {
        bSuppressHover = false;
        return;
    }
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    if (at.x < 0 || at.y < 0 || at.x > iBitmapWidth - 1 || at.y > iBitmapHeight - 1)
        return;
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    dc->SetPen(wxPen(wxColour(127, 100, 90), 1, wxPENSTYLE_DOT));
    // Inverting keeps the frame visible on light and dark faces. The mode is set back so that
    // later drawing on the same dc is normal.
    dc->SetLogicalFunction(wxINVERT);
    dc->DrawRectangle(0, 0, iBitmapWidth, iBitmapHeight);
    dc->SetLogicalFunction(wxCOPY);
    bDrewFrame = true;
    bSuppressHover = false;
}

// ---- skin handler --------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxPushButtonXmlHandler, wxXmlResourceHandler);

kwxPushButtonXmlHandler::kwxPushButtonXmlHandler()
{
    AddWindowStyles();
}

bool kwxPushButtonXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxPushButton");
}

wxObject* kwxPushButtonXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(button, kwxPushButton)
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                              wxDefaultValidator, "control");
    if (HasParam("BITMAP_PATH"))
        button->setBitmapPath(GetText("BITMAP_PATH"));
    if (HasParam("Type"))
        button->setType(static_cast<int>(GetLong("Type", 0)));
    if (HasParam("HSL_MODIFIERS"))
        button->setHSLModifiers(GetText("HSL_MODIFIERS"));
    if (HasParam("Group"))
        button->setGroup(static_cast<int>(GetLong("Group", 0)));
    if (HasParam("kwxToolTip"))
        button->setToolTip(GetText("kwxToolTip"), false);
    // A node without STICKY gives a toggle button.
    button->setSticky(HasParam("STICKY") ? GetBool("STICKY", true) : true);
    if (HasParam("HOVERING_SQUARE"))
        button->setHoveringSquare(GetBool("HOVERING_SQUARE", false));
    if (HasParam("midiAware"))
        button->setMidiAware(GetBool("midiAware", false));
    SetupWindow(button);
    button->solidifyBackgroundColor();
    return button;
}
