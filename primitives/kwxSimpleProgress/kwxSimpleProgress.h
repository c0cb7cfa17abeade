#pragma once
// kwxSimpleProgress: a level bar or lamp drawn from two skin images of the
// same size. A bar splits its length where the value puts it (one mixed line
// at the edge); a square pair is a lamp that cross-fades. No mouse behaviour
// of its own; panels drive it with setValue. GUI thread only.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

class kwxSimpleProgress : public kwxControl
{
public:
    kwxSimpleProgress();
    kwxSimpleProgress(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxSimpleProgress() override;

    void reset();
    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;

    // The fill position 0..1 of the current value (the inverse taper).
    float fillPosition() const;
    bool isVertical() const { return bVertical; }
    bool isSquare() const { return bSquare; }
    int getLength() const { return iLength; }
    const kwxBitmap* getMinBitmap() const { return pMinBitmap; }
    const kwxBitmap* getMaxBitmap() const { return pMaxBitmap; }

private:
    kwxBitmap* pMinBitmap = nullptr;
    kwxBitmap* pMaxBitmap = nullptr;
    int iImageWidth = 0;
    int iImageHeight = 0;
    int iLength = 1;
    bool bVertical = false;
    bool bSquare = false;

    wxDECLARE_DYNAMIC_CLASS(kwxSimpleProgress);
    wxDECLARE_EVENT_TABLE();
};

class kwxSimpleProgressXmlHandler : public wxXmlResourceHandler
{
public:
    kwxSimpleProgressXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxSimpleProgressXmlHandler);
};
