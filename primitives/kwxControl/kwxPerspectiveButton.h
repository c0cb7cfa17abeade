#pragma once
// kwxPerspectiveButton: a push button whose housing is a view from a film
// strip chosen by where the button sits across its parent (released views
// in the strip's first half, pressed ones in the second), and whose pressed
// cap is shifted sideways by a parallax that is zero in the middle of the
// panel. Cap images come at four times the button's size.
//
// Until the skinned push button joins the tree, the small part of it this
// button needs (on and off caps, the pressed state, sticky toggling and the
// click command) lives in kwxPerspectiveButtonBase below; the button itself
// only loads its caps and composes its face.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

#include <memory>

class kwxPerspectiveButtonBase : public kwxControl
{
public:
    kwxPerspectiveButtonBase() = default;
    kwxPerspectiveButtonBase(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
        : kwxControl(parent, id, pos, size, style, validator, name)
    {
    }
    ~kwxPerspectiveButtonBase() override;
    // Sets the state; with click a press and release (toggling, sending the
    // click command at once).
    void press(bool pressed, bool click);
    bool isOn() const { return bOn; }
    void setSticky(bool on) { bSticky = on; }
    void setHoveringSquare(bool on) { bHoveringSquare = on; }
    void setGroup(int group) { iGroup = group; }
    int getGroup() const { return iGroup; }
    bool OnUnloadBitmaps() override;
    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;

protected:
    void sendClick();
    kwxBitmap* pOn = nullptr;
    kwxBitmap* pOff = nullptr;
    bool bOn = false;
    bool bSticky = true;
    bool bHoveringSquare = false;
    int iGroup = -1;
};

class kwxPerspectiveButton : public kwxPerspectiveButtonBase
{
public:
    kwxPerspectiveButton();
    kwxPerspectiveButton(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0,
                         const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxPerspectiveButton() override;

    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;
    // The strip's view for the button's place, from the released half when
    // released is true, into target at the opacity.
    void computeFrame(kwxBitmap* strip, kwxBitmap* target, float opacity, bool released);

    int shapeId = -1;
    const kwxBitmap* getStrip() const { return pStrip; }
    const std::shared_ptr<kwxBitmap>& getOnFace() const { return pOnFace; }
    const std::shared_ptr<kwxBitmap>& getOffFace() const { return pOffFace; }

private:
    std::shared_ptr<kwxBitmap> makeFace(const kwxBitmap* cap, int shift) const;

    kwxBitmap* pStrip = nullptr;
    std::shared_ptr<kwxBitmap> pOnFace;
    std::shared_ptr<kwxBitmap> pOffFace;

    wxDECLARE_DYNAMIC_CLASS(kwxPerspectiveButton);
};

class kwxPerspectiveButtonXmlHandler : public wxXmlResourceHandler
{
public:
    kwxPerspectiveButtonXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxPerspectiveButtonXmlHandler);
};
