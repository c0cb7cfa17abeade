/*
 * Fills the process-wide wxXmlResource object with handlers for the skinned controls, which XRC
 * loading then consults to turn a node into a window.
 */
#include "kvnSkinHandlers.h"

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

#include <wx/xrc/xmlres.h>

void kvnAddSkinHandlers()
{
    // The resource object takes ownership of the handlers, so nothing is deleted here. It tries
    // them in list order and AddHandler appends, so an earlier handler wins where two accept the
    // same node.
    wxXmlResource* resource = wxXmlResource::Get();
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
    // The skinned panel handler goes before the toolkit's own panel handler.
    resource->InsertHandler(new wxPanelXmlHandler2);
}
