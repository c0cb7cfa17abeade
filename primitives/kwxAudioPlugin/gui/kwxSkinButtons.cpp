/*
 * Builds in code the skinned buttons and labels that no XRC describes, and registers the XRC
 * handlers for the rest of a skin. Both makers configure a control step by step and return it with
 * its parent as owner, so callers do not delete it. Skin pictures can be read only once their
 * decoders are registered, which is why the push button maker and the handler registration both
 * ask for them. The XRC handlers go into the toolkit's global resource object a single time, while
 * the decoders are checked for on every call.
 */
#include "kwxSkinButtons.h"

#include "kwxBitmap.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxFilmStripControl.h"
#include "kwxGraph.h"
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
#include <wx/xrc/xh_bmp.h>
#include <wx/xrc/xh_bttn.h>
#include <wx/xrc/xh_chckb.h>
#include <wx/xrc/xh_chckl.h>
#include <wx/xrc/xh_choic.h>
#include <wx/xrc/xh_combo.h>
#include <wx/xrc/xh_dlg.h>
#include <wx/xrc/xh_frame.h>
#include <wx/xrc/xh_gauge.h>
#include <wx/xrc/xh_gdctl.h>
#include <wx/xrc/xh_listb.h>
#include <wx/xrc/xh_listc.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_radbt.h>
#include <wx/xrc/xh_radbx.h>
#include <wx/xrc/xh_scrol.h>
#include <wx/xrc/xh_sizer.h>
#include <wx/xrc/xh_slidr.h>
#include <wx/xrc/xh_stbmp.h>
#include <wx/xrc/xh_stbox.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xh_text.h>
#include <wx/xrc/xh_unkwn.h>
#include <wx/xrc/xmlres.h>

// The 24 by 24 size is provisional. Skin folder and image type are set first and the best size is
// asked for last, so the final size belongs to the chosen picture.
kwxPushButton* kwxMakePushButton(wxWindow* parent, int id, int imageType, const wxPoint& position,
                                 kwxBitmap** background, const wxString& tip)
{
    kwxEnsureImageHandlers();
    auto* button = new kwxPushButton(parent, id, position, wxSize(24, 24));
    // Keeps the toolkit from erasing the window before a paint, which would flicker; the control's
    // own painting has to cover its whole area.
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
    // The window itself gets an automatic id; the caller's id goes into additionalId, the one the
    // click command carries.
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

// The fallback also covers a picture that loads with no width. The size is copied out before the
// unload, because the picture may be gone afterwards.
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
    // The toolkit's own list is searched instead of keeping a once flag: its clean-up deletes the
    // registered decoders, and after a restart this call has to add them again.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

void kwxAddSkinHandlers()
{
    // A single registration is enough even across a toolkit restart: the handlers belong to the
    // resource object, which the toolkit's end keeps aside and the next start puts back.
    static std::once_flag once;
    std::call_once(once, [] {
        wxXmlResource* resource = wxXmlResource::Get();
        // The toolkit's own controls a skin may place, but not its panel handler.
        resource->AddHandler(new wxBitmapXmlHandler);
        resource->AddHandler(new wxMenuXmlHandler); // the face menu
        resource->AddHandler(new wxMenuBarXmlHandler);
        resource->AddHandler(new wxDialogXmlHandler);
        resource->AddHandler(new wxSizerXmlHandler);
        resource->AddHandler(new wxStdDialogButtonSizerXmlHandler);
        resource->AddHandler(new wxButtonXmlHandler);
        resource->AddHandler(new wxStaticTextXmlHandler);
        resource->AddHandler(new wxStaticBoxXmlHandler);
        resource->AddHandler(new wxStaticBitmapXmlHandler);
        resource->AddHandler(new wxListCtrlXmlHandler);
        resource->AddHandler(new wxCheckListBoxXmlHandler);
        resource->AddHandler(new wxChoiceXmlHandler);
        resource->AddHandler(new wxSliderXmlHandler);
        resource->AddHandler(new wxGaugeXmlHandler);
        resource->AddHandler(new wxCheckBoxXmlHandler);
        resource->AddHandler(new wxScrollBarXmlHandler);
        resource->AddHandler(new wxRadioBoxXmlHandler);
        resource->AddHandler(new wxRadioButtonXmlHandler);
        resource->AddHandler(new wxComboBoxXmlHandler);
        resource->AddHandler(new wxTextCtrlXmlHandler);
        resource->AddHandler(new wxListBoxXmlHandler);
        resource->AddHandler(new wxUnknownWidgetXmlHandler);
        resource->AddHandler(new wxGenericDirCtrlXmlHandler);
        resource->AddHandler(new wxFrameXmlHandler);
        kwxEnsureImageHandlers();
        resource->AddHandler(new kwxSliderXmlHandler);
        resource->AddHandler(new kwxKnobXmlHandler);
        resource->AddHandler(new kwxStaticTextXmlHandler);
        resource->AddHandler(new kwxPushButtonXmlHandler);
        resource->AddHandler(new kwxGraphXmlHandler);
        resource->AddHandler(new kwxTextDisplayXmlHandler);
        resource->AddHandler(new kwxStaticBitmapXmlHandler);
        resource->AddHandler(new kwxSimpleProgressXmlHandler);
        resource->AddHandler(new kwxDropDownXmlHandler);
        resource->AddHandler(new kwxFilmStripControlXmlHandler);
        resource->AddHandler(new kwxPerspectiveButtonXmlHandler);
        resource->AddHandler(new kwxFilmStripControl2XmlHandler);
        // The resource hands a node to the first handler that accepts it. AddHandler appends,
        // InsertHandler puts in front, so this one is asked before all those above although it is
        // registered last. With AddHandler an earlier match could take the panels.
        resource->InsertHandler(new wxPanelXmlHandler2);
    });
}
