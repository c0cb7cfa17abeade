#pragma once
// The shell's skinned buttons made in code rather than from the skin's XRC
// (the insert button, the file selector's buttons, the message box's labels),
// and the skin's XRC handlers.
#include <wx/gdicmn.h>
#include <wx/string.h>

class kwxBitmap;
class kwxPushButton;
class kwxStaticText;
class wxWindow;

// A momentary push button of image type n ("skins/pushbutton_{off,on}_n.png"),
// top-left at position and sized to its image, composed over *background
// (null: over a plain face). An empty tip sets none.
kwxPushButton* kwxMakePushButton(wxWindow* parent, int id, int imageType, const wxPoint& position,
                                 kwxBitmap** background, const wxString& tip);
// A label that sends a button-clicked command with id to its parent when
// clicked (the message box's "Ok", "Yes", ...), white text lit on hover.
kwxStaticText* kwxMakeLabelButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                  const wxSize& size, kwxBitmap** background);
// The size of a skin picture; fallback when it does not load.
wxSize kwxSkinImageSize(const wxString& path, const wxSize& fallback);

// The PNG and JPEG decoders the skin needs, added once to the toolkit.
void kwxEnsureImageHandlers();
// The XRC handlers of every skinned control, the panel handler before all
// others so module panels are created where the rack placed them. Once per
// process; later calls do nothing.
void kwxAddSkinHandlers();
