#include "kwxSkinButtons.h"

#include "kwxBitmap.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxFilmStripControl.h"
#include "kwxKnob.h"
#include "kwxPanelXmlHandler2.h"
#include "kwxPerspectiveButton.h"
#include "kwxPushButton.h"
#include "kwxSimpleProgress.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "kwxTextDisplay.h"

#include <mutex>
#include <wx/image.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xmlres.h>

kwxPushButton* kwxMakePushButton(wxWindow* parent, int id, int imageType, const wxPoint& position,
                                 kwxBitmap** background, const wxString& tip)
{
    kwxEnsureImageHandlers();
    auto* button = new kwxPushButton(parent, id, position, wxSize(24, 24));
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->setSticky(false);
    if (background != nullptr)
        button->setParentBitmap(background);
    button->setBitmapPath("skins");
    button->setType(imageType);
    if (!tip.empty())
        button->setToolTipText(tip, false);
    button->SetSize(button->GetBestSize());
    return button;
}

kwxStaticText* kwxMakeLabelButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                  const wxSize& size, kwxBitmap** background)
{
    auto* text = new kwxStaticText(parent, wxID_ANY, position, size);
    text->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Named identifiers the toolkit made up are negative; they still send.
    text->additionalId = id;
    text->additionalIdNamed = true;
    text->setLabel(label);
    if (background != nullptr)
        text->setParentBitmap(background);
    text->highlightOnHover = true;
    text->setHSLModifiers(0.0f, 0.0f, 0.1f);
    text->textOffsetX = 0;
    text->textOffsetTop = 4;
    text->SetForegroundColour(*wxWHITE);
    return text;
}

wxSize kwxSkinImageSize(const wxString& path, const wxSize& fallback)
{
    kwxBitmap* image = kwxLoadBitmap(path);
    wxSize size = fallback;
    if (image != nullptr && image->Ok() && image->GetWidth() > 0)
        size = image->GetSize();
    kwxUnloadBitmap(image);
    return size;
}

void kwxEnsureImageHandlers()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

void kwxAddSkinHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kwxEnsureImageHandlers();
        wxXmlResource* resource = wxXmlResource::Get();
        resource->AddHandler(new wxStaticTextXmlHandler);
        resource->AddHandler(new wxMenuXmlHandler); // the face menu
        resource->AddHandler(new kwxKnobXmlHandler);
        resource->AddHandler(new kwxStaticBitmapXmlHandler);
        resource->AddHandler(new kwxStaticTextXmlHandler);
        resource->AddHandler(new kwxTextDisplayXmlHandler);
        resource->AddHandler(new kwxFilmStripControlXmlHandler);
        resource->AddHandler(new kwxFilmStripControl2XmlHandler);
        resource->AddHandler(new kwxPerspectiveButtonXmlHandler);
        resource->AddHandler(new kwxSliderXmlHandler);
        resource->AddHandler(new kwxSimpleProgressXmlHandler);
        resource->AddHandler(new kwxPushButtonXmlHandler);
        resource->AddHandler(new kwxDropDownXmlHandler);
        resource->InsertHandler(new wxPanelXmlHandler2);
    });
}
