#pragma once
// kwxPerspectiveButton: a push button whose housing is a view from a film
// strip chosen by where the button sits across its parent (released views
// in the strip's first half, pressed ones in the second), and whose pressed
// cap is shifted sideways by a parallax that is zero in the middle of the
// panel. Cap images come at four times the button's size. Pressing, groups,
// the momentary release, the events and the hover frame are the push button's.
#include "kwxPushButton.h"

#include <wx/xrc/xmlres.h>

#include <memory>

class kwxPerspectiveButton : public kwxPushButton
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
