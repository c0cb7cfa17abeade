#pragma once
// kwxSlider: the skinned linear fader. A handle image travels along a track,
// vertically (the default) or horizontally, over an etched groove, with an
// optional label and value text in the face. Drags are sent at once to the
// parent as wxEVT_SCROLL_THUMBTRACK. GUI thread only.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

class kwxSlider : public kwxControl
{
public:
    kwxSlider();
    kwxSlider(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = 0, const wxValidator& validator = wxDefaultValidator,
              const wxString& name = wxControlNameStr);
    ~kwxSlider() override;

    void reset();
    void setVertical(bool vertical);
    void setLabel(const wxString& label) { sLabel = label; }

    float getLinearity(float p) const;
    float getInverseLinearity(float c) const;
    int getPixelFromCoeff(float p) const;
    float getCoeffFromPixel(int px) const;
    wxRect getHandleRect() const;
    // Makes an image without any alpha opaque; logs what it found.
    static void solidifyAlpha(kwxBitmap** image);

    void OnAfterBlit(wxDC*) override {}
    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent&) override {}
    void OnMouseMoveControl(wxMouseEvent& event) override;
    void OnApplyHSLOnBitmaps() override;
    bool OnLoadBitmaps() override;
    bool OnUnloadBitmaps() override;
    bool OnDoComposeBitmap() override;
    void OnFireDefaultEvent() override;

    // State for panels, tests and the screenshots.
    bool isVertical() const { return bVertical; }
    const wxString& getLabel() const { return sLabel; }
    wxRect getTrack() const { return rTrack; }
    int getGrabOffset() const { return iGrabOffset; }
    wxSize getHandleSize() const { return wxSize(iHandleWidth, iHandleHeight); }
    int travel() const { return bVertical ? rTrack.height - iHandleHeight : rTrack.width - iHandleWidth; }
    const kwxBitmap* getHandleTop() const { return pHandleTop; }
    const kwxBitmap* getHandleBottom() const { return pHandleBottom; }
    // The text size the last composition chose for the label and the value (0 = none drawn).
    int getLabelTextSize() const { return iLabelSize; }
    int getValueTextSize() const { return iValueSize; }
    // One drag step at a face position, as a pointer move with the button down does it.
    void dragTo(int x, int y);

protected:
    wxSize DoGetBestSize() const override;

private:
    void freeImages();

    wxRect rTrack;
    kwxBitmap* pHandleTop = nullptr;
    kwxBitmap* pHandleBottom = nullptr;
    int iHandleWidth = 0;
    int iHandleHeight = 0;
    wxString sLabel;
    int iGrabOffset = 0;
    bool bVertical = true;
    int iLabelSize = 0;
    int iValueSize = 0;

    wxDECLARE_DYNAMIC_CLASS(kwxSlider);
    wxDECLARE_EVENT_TABLE();
};

class kwxSliderXmlHandler : public wxXmlResourceHandler
{
public:
    kwxSliderXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxSliderXmlHandler);
};
