/*
 * Draws a push button in two layers: a housing mixed from two frames of a film strip, and over it
 * a cap reduced to a quarter of its size. OnLoadBitmaps reads the caps and derives the button's
 * size from them. OnDoComposeBitmap loads the strip and makes the reduced caps when they are first
 * needed, then reuses them. The strip goes back through kwxUnloadBitmap, while the caps belong to
 * the button.
 */
#include "kwxPerspectiveButton.h"

#include "kwxControlGeometry.h"
#include "kwxDirectories.h"
#include "kwxStaticText.h"

#include <wx/filename.h>

// ---- the perspective button ---------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxPerspectiveButton, kwxPushButton);

kwxPerspectiveButton::kwxPerspectiveButton() = default;

kwxPerspectiveButton::kwxPerspectiveButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxValidator& validator, const wxString& name)
    : kwxPushButton(parent, id, pos, size, style | wxBORDER_NONE, validator, name)
{
}

kwxPerspectiveButton::~kwxPerspectiveButton()
{
    pOnFace.reset();
    pOffFace.reset();
    kwxUnloadBitmap(pStrip);
    pStrip = nullptr;
}

bool kwxPerspectiveButton::OnLoadBitmaps()
{
    if (pBitmapOn || pBitmapOff)
        return false;
    const wxString folder = g_resourceDirectory + "/" + sBitmapPath + "/";
    const wxString onPath = folder + wxString::Format("perspectivebutton_on_%d.png", iType);
    const wxString offPath = folder + wxString::Format("perspectivebutton_off_%d.png", iType);
    const bool hasOn = wxFileName::FileExists(onPath), hasOff = wxFileName::FileExists(offPath);
    if (hasOn || hasOff) {
        // When one image is missing the other stands in for it, so both caps exist as soon as
        // either file does.
        pBitmapOn = std::make_unique<kwxBitmap>(hasOn ? onPath : offPath, wxBITMAP_TYPE_ANY);
        pBitmapOff = std::make_unique<kwxBitmap>(hasOff ? offPath : onPath, wxBITMAP_TYPE_ANY);
        iBitmapWidth = pBitmapOn->GetWidth() / 4;
        iBitmapHeight = pBitmapOn->GetHeight() / 4;
    } else {
        // The 1 by 1 placeholders keep both pointers set; the width test in OnDoComposeBitmap
        // makes no reduced face from them.
        pBitmapOn = std::make_unique<kwxBitmap>(1, 1);
        pBitmapOff = std::make_unique<kwxBitmap>(1, 1);
        iBitmapWidth = iBitmapHeight = 1;
    }
    return true;
}

// The shift is applied at full size, before the two halvings, so it counts in quarter pixels of
// the button: a shift of 4 moves the finished face by one pixel.
std::shared_ptr<kwxBitmap> kwxPerspectiveButton::makeFace(const kwxBitmap* cap, int shift) const
{
    kwxBitmap large(cap->GetWidth(), cap->GetHeight());
    large.zeroAndTransparent();
    large.normal(cap, shift, 0, 1.0f);
    kwxBitmap half(cap->GetWidth() / 2, cap->GetHeight() / 2);
    half.replicateFromLarger(&large);
    auto quarter = std::make_shared<kwxBitmap>(cap->GetWidth() / 4, cap->GetHeight() / 4);
    quarter->replicateFromLarger(&half);
    return quarter;
}

void kwxPerspectiveButton::computeFrame(kwxBitmap* strip, kwxBitmap* target, float opacity, bool released)
{
    if (strip == nullptr || target == nullptr || strip->GetWidth() <= 0)
        return;
    const int c = strip->GetWidth();
    // The strip is a column of square frames, half of them for each state: 40 by 1600 pixels gives
    // 1600 / 40 / 2 = 20 views per state.
    const int h = strip->GetHeight() / c / 2;
    const int P = GetParent() != nullptr ? GetParent()->GetClientSize().x : 0;
    const kwxFrameMix mix = kwxPerspectiveFrames(static_cast<float>(GetPosition().x), static_cast<float>(P), h);
    // A strip with fewer than two frames has no views to mix.
    if (mix.first < 0)
        return;
    // Both mixed frames must come from the same half. With h = 20 and c = 40, views 7 and 8 of a
    // pressed button start at rows 27 * 40 = 1080 and 28 * 40 = 1120.
    const int base = released ? 0 : h;
    target->normal3(strip, strip, mix.weight, 0, 0, c, c, 0, (base + mix.first) * c, 0, (base + mix.second) * c,
                    opacity);
}

bool kwxPerspectiveButton::OnDoComposeBitmap()
{
    // A shapeId of -1 means no strip. While the file is missing pStrip stays null, so each
    // composition looks for it again and only the cap is drawn.
    if (pStrip == nullptr && shapeId != -1) {
        const wxString path = g_resourceDirectory + "/" + sBitmapPath + "/" + wxString::Format("filmstrip_%d.png", shapeId);
        if (wxFileName::FileExists(path))
            pStrip = kwxLoadBitmap(path);
    }
    const int P = GetParent() != nullptr ? GetParent()->GetClientSize().x : 0;
    // The face is made once and kept, so the button's position and its parent's width must be
    // final before the first composition.
    if (!pOnFace && pBitmapOn && pBitmapOn->GetWidth() > 4)
        pOnFace = makeFace(pBitmapOn.get(), kwxParallaxOffset(GetPosition().x, P, iBitmapWidth));
    if (!pOffFace && pBitmapOff && pBitmapOff->GetWidth() > 4)
        pOffFace = makeFace(pBitmapOff.get(), 0);
    // The housing goes first because the cap is blended over it.
    computeFrame(pStrip, pCanvas.get(), fOpacity, !isButtonPressed());
    pCanvas->normal(isButtonPressed() ? pOnFace.get() : pOffFace.get(), 0, 0, fOpacity);
    return true;
}

// ---- skin handler -------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxPerspectiveButtonXmlHandler, wxXmlResourceHandler);

kwxPerspectiveButtonXmlHandler::kwxPerspectiveButtonXmlHandler()
{
    AddWindowStyles();
}

bool kwxPerspectiveButtonXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxPerspectiveButton");
}

wxObject* kwxPerspectiveButtonXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(button, kwxPerspectiveButton)
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                              wxDefaultValidator, wxControlNameStr);
    auto integer = [this](const char* n) { return static_cast<int>(kwxSkinLong(GetText(n))); };
    // Only the text "1" counts as true; any other value, "true" included, switches the option off.
    auto boolean = [this](const char* n) { return GetText(n) == "1"; };
    // Blanks around the path are removed because it becomes part of the file names.
    if (HasParam("BITMAP_PATH"))
        button->setBitmapPath(GetParamValue("BITMAP_PATH").Strip(wxString::both));
    if (HasParam("Type"))
        button->setType(integer("Type"));
    if (HasParam("HSL_MODIFIERS"))
        button->setHSLModifiers(GetText("HSL_MODIFIERS"));
    if (HasParam("Group"))
        button->setGroup(integer("Group"));
    if (HasParam("kwxToolTip"))
        button->setToolTip(GetText("kwxToolTip"), false);
    if (HasParam("STICKY"))
        button->setSticky(boolean("STICKY"));
    if (HasParam("HOVERING_SQUARE"))
        button->setHoveringSquare(boolean("HOVERING_SQUARE"));
    if (HasParam("midiAware"))
        button->setMidiAware(boolean("midiAware"));
    if (HasParam("ShapeID"))
        button->shapeId = integer("ShapeID");
    SetupWindow(button);
    button->solidifyBackgroundColor();
    return button;
}
