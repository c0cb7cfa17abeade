#pragma once
// kwxStaticBitmap: a picture file of the resource directory drawn over the
// parent panel's background at its own size, optionally recoloured. A
// loaded picture stays until deleteBitmap; a missing file shows as 1 x 1.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

class kwxStaticBitmap : public kwxControl
{
public:
    kwxStaticBitmap();
    kwxStaticBitmap(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxStaticBitmap() override;

    // The file name is relative to the resource directory, "/" separated.
    bool setBitmapFile(const wxString& file);
    void deleteBitmap();
    void reset() { pBitmap = nullptr; }
    const kwxBitmap* getBitmap() const { return pBitmap; }
    // The picture itself, for owners that draw into it (then refreshControl).
    kwxBitmap* getBitmap() { return pBitmap; }

    void OnApplyHSLOnBitmaps() override;
    bool OnLoadBitmaps() override;
    bool OnUnloadBitmaps() override;
    bool OnDoComposeBitmap() override;

private:
    kwxBitmap* pBitmap = nullptr;

    wxDECLARE_DYNAMIC_CLASS(kwxStaticBitmap);
};

class kwxStaticBitmapXmlHandler : public wxXmlResourceHandler
{
public:
    kwxStaticBitmapXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxStaticBitmapXmlHandler);
};
