#pragma once
// kwxPushButton: the skinned on/off button. A toggle (sticky, the default),
// a momentary button that springs back after iButtonReleaseMs, or a member of
// a radio group under one parent. Each press posts wxEVT_COMMAND_BUTTON_CLICKED
// to the parent; a bool can be bound to the state. With only the "off" image
// in the skin both faces are made from it (soft shadow, one-pixel press
// offset). GUI thread only.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

#include <memory>

class kwxPushButton : public kwxControl
{
public:
    kwxPushButton();
    kwxPushButton(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxPushButton() override;

    void reset();
    void press(bool pressed, bool fire);
    void setAutoVariable(bool* variable);
    using kwxControl::setAutoVariable;
    void unpressGroup();
    // Makes both faces from one image (which stays the caller's) and keeps
    // them as the button's face sources.
    void loadPairFromTemplate(const kwxBitmap* image);

    void setGroup(int group) { iGroup = group; }
    int getGroup() const { return iGroup; }
    void setSticky(bool sticky) { bSticky = sticky; }
    bool isSticky() const { return bSticky; }
    void setHoveringSquare(bool on) { bHoveringSquare = on; }
    bool isButtonPressed() const { return bButtonPressed; }
    bool isHoverSuppressed() const { return bSuppressHover; }
    void setReleaseMs(int ms) { iButtonReleaseMs = ms; }
    const kwxBitmap* getFaceOn() const { return pBitmapOn.get(); }
    const kwxBitmap* getFaceOff() const { return pBitmapOff.get(); }
    // Whether the last paint drew the hover frame.
    bool drewHoverFrame() const { return bDrewFrame; }

    // The two faces made from one "off" image: shadow at (2, 2), image at
    // (0, 0) for off and (1, 1) for on.
    static void synthesiseFaces(const kwxBitmap* image, std::unique_ptr<kwxBitmap>& on,
                                std::unique_ptr<kwxBitmap>& off);

    void OnAfterBlit(wxDC* dc) override;
    void OnLostFocusControl(wxFocusEvent& event) override;
    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMouseMoveControl(wxMouseEvent& event) override;
    void OnDoubleClickControl(wxMouseEvent& event) override;
    void OnMouseLeaveControl(wxMouseEvent& event) override;
    void OnApplyHSLOnBitmaps() override;
    bool OnLoadBitmaps() override;
    bool OnUnloadBitmaps() override;
    bool OnDoComposeBitmap() override;
    void OnFireDefaultEvent() override;

protected:
    void setState(bool state);
    void rebuildFaces();
    wxString facePath(const char* which) const;

    std::unique_ptr<kwxBitmap> pBitmapOn;
    std::unique_ptr<kwxBitmap> pBitmapOff;
    // The decoded skin images the faces are rebuilt from (no file access on a press).
    std::unique_ptr<kwxBitmap> pSourceOn;
    std::unique_ptr<kwxBitmap> pSourceOff;
    bool bSourcesRead = false;
    // The faces as made from the sources (synthesis is deterministic, so it is done once).
    std::unique_ptr<kwxBitmap> pMadeOn;
    std::unique_ptr<kwxBitmap> pMadeOff;
    // The faces hold the made faces recoloured with these modifiers (rebuilding
    // them would give the same pixels, so a press only blends).
    bool bFacesCurrent = false;
    float fFacesHue = 0.0f, fFacesSaturation = 0.0f, fFacesLuminance = 0.0f;
    int iGroup = 0;
    bool bButtonPressed = false;
    bool bSticky = true;
    bool bHoveringSquare = false;
    bool bSuppressHover = false;
    bool* pBoolVariable = nullptr;
    bool bDrewFrame = false;

    wxDECLARE_DYNAMIC_CLASS(kwxPushButton);
    wxDECLARE_EVENT_TABLE();
};

class kwxPushButtonXmlHandler : public wxXmlResourceHandler
{
public:
    kwxPushButtonXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxPushButtonXmlHandler);
};
