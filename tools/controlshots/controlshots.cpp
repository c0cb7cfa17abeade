// Review pictures of the skinned controls, composed from the controls' own
// faces over the skin's gallery background:
//   controlshots <data folder> <output folder>
// writes controls-gallery.png (the gallery panel with every control kind)
// and dropdown-list.png (an open list of 40 items with its thumb, the
// selected item and the row under the pointer). Needs a display.
#include "kwxControlPanel.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxFilmStripControl.h"
#include "kwxPanelXmlHandler2.h"
#include "kwxPerspectiveButton.h"
#include "kwxKnob.h"
#include "kwxPushButton.h"
#include "kwxSimpleProgress.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "kwxTextDisplay.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <string>

namespace {

// False when the raster gives no valid image or when the file cannot be written; both callers turn
// that into exit status 1.
bool save(kwxBitmap& raster, const wxString& path)
{
    wxImage image = raster.cloneToImage();
    return image.IsOk() && image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// Gives every drop-down of the panel the same five items, with the extras 10 to 14 and the flag
// set on the second one. Controls of other kinds fail the cast and are passed over.
void fillDropDowns(kwxControlPanel* panel)
{
    const char* names[] = {"Clean Studio", "Crunch 50% Drive", "Lead Stack", "Ambient Swell", "Bass Room"};
    for (kwxControl* c : panel->controls())
        if (auto* d = dynamic_cast<kwxDropDown*>(c)) {
            for (int i = 0; i < 5; ++i)
                d->AppendRegular(names[i], 10 + i, i == 1);
            // Extra 12 belongs to the third item, "Lead Stack", so this control ends on another
            // item than the one flagged while filling.
            if (d->GetName() == "control" && d->isEditable())
                d->SelectByExtra(12);
        }
}

int galleryShot(wxFrame* frame, const wxString& out)
{
    auto* panel = new kwxControlPanel;
    // Both checks matter: the background is the base of the picture, so a panel without one cannot
    // be composed.
    if (!panel->load(frame, "IDS_SKIN_GALLERY", "skins/gallery_background.jpg") || panel->getBackground() == nullptr) {
        std::fprintf(stderr, "controlshots: no gallery panel or background in the skin\n");
        return 1;
    }
    panel->setUpPanel(nullptr, false);
    fillDropDowns(panel);
    kwxBitmap shot(panel->getBackground());
    kwxFontBunch fonts{wxString()};
    // The pictures are laid over one another in child order, so where two children overlap the
    // later one covers the earlier.
    for (wxWindow* child : panel->GetChildren()) {
        const wxPoint at = child->GetPosition();
        if (auto* b = dynamic_cast<kwxPushButton*>(child)) {
            // The state to show is taken from the resource name: a button whose XRC name ends in
            // "_ON" is pressed before it is composed. The length test keeps size() - 3 from
            // wrapping round on short names, which would make compare throw; a name that is just
            // "_ON" does not count.
            const std::string name = wxXmlResource::FindXRCIDById(b->GetId()).utf8_string();
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "_ON") == 0)
                b->press(true, false);
        }
        if (auto* c = dynamic_cast<kwxControl*>(child)) {
            // A control that composes nothing is left out, and the background stays visible in its
            // place.
            if (c->composeNow())
                shot.normal(c->getCanvas(), at.x, at.y, 1.0f);
        } else if (auto* t = dynamic_cast<wxStaticText*>(child)) {
            int w = 0, h = 0;
            const wxFont& font = *fonts.getFont(10, false);
            // The text is measured first so that it can be centred: a label 60 pixels wide in a
            // control of 100 starts 20 pixels in. A label wider than its control gets a negative
            // offset and sticks out on both sides.
            kwxMeasureControlText(t->GetLabel(), font, &w, &h);
            kwxDrawControlText(&shot, t->GetLabel(), at.x + (t->GetSize().x - w) / 2, at.y, font, 10,
                               wxColour(0xef, 0xe6, 0xd2));
        }
    }
    const wxString path = out + "/controls-gallery.png";
    if (!save(shot, path))
        return 1;
    std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
    return 0;
}

// Drives a drop-down through its own mouse handlers, with events made here, so the picture does
// not depend on where the real pointer is.
int listShot(wxFrame* frame, const wxString& out)
{
    // A 40-item bank list opened on its last page, one row hovered.
    auto* d = new kwxDropDown(frame, wxID_ANY, wxPoint(20, 20), wxSize(256, 24));
    d->SetBackgroundColour(wxColour(0x20, 0x22, 0x26));
    d->SetForegroundColour(wxColour(0xef, 0xe6, 0xd2));
    d->setBitmapPath("skins");
    d->setType(1);
    // The extras run from 1 to 40 and the flag goes to index 32, which is "Program 33".
    for (int i = 0; i < 40; ++i)
        d->AppendRegular(wxString::Format("Program %02d", i + 1), i + 1, i == 32);
    d->composeNow();
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    // In the control's own coordinates: 24 pixels from the right edge of the 256 pixel face and
    // halfway down its 24 pixel height.
    down.SetPosition(wxPoint(232, 12));
    d->OnLDown(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    d->OnLUp(up);
    // Null when the click opened no list; there is nothing to draw then and the shot counts as
    // failed.
    kwxDropDownExpanded2* list = d->getExpanded();
    if (list == nullptr)
        return 1;
    // This first frame is thrown away. The one kept is composed after the mouse move, so that it
    // can show the hovered row.
    list->composeFrame();
    wxMouseEvent move(wxEVT_MOTION);
    // 4 + 16 * 4 + 8 = 76: below a 4 pixel edge and four rows of 16 pixels, then half a row
    // further, which is the middle of the fifth visible row.
    move.SetPosition(wxPoint(80, 4 + 16 * 4 + 8));
    list->OnMouseMove(move);
    std::unique_ptr<kwxBitmap> frameImage = list->composeFrame();
    // The list lies over the face, top-left corners together, as the user sees it.
    kwxBitmap shot(340, 300);
    shot.set(wxColour(0x1d, 0x1f, 0x23), true);
    shot.normal(d->getCanvas(), 20, 20, 1.0f);
    shot.normal(frameImage.get(), 20, 20, 1.0f);
    const wxString path = out + "/dropdown-list.png";
    if (!save(shot, path))
        return 1;
    std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
    // The drop-down itself is a child of the frame and goes away when main destroys that.
    list->Destroy();
    return 0;
}

// Sets up the toolkit without opening a window. The image handlers have to be registered before
// the JPEG background is read and the PNG files are written.
class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: controlshots <data folder> <output folder>\n");
        return 2;
    }
    // There is no wxIMPLEMENT_APP here, so the application object is set by hand before
    // wxEntryStart. CallOnInit runs OnInit, and no main event loop is started.
    wxApp::SetInstance(new ShotApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "controlshots: no display\n");
        return 1;
    }
    // Set before the skin is loaded, because the path of the XRC file is built from it.
    g_resourceDirectory = wxString::FromUTF8(argv[1]);
    const wxString out = wxString::FromUTF8(argv[2]);
    wxFileName::Mkdir(out, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxXmlResource* xrc = wxXmlResource::Get();
    // Only our handlers: no toolkit handler may take the gallery's panel.
    xrc->AddHandler(new wxStaticTextXmlHandler);
    xrc->AddHandler(new kwxStaticBitmapXmlHandler);
    xrc->AddHandler(new kwxStaticTextXmlHandler);
    xrc->AddHandler(new kwxTextDisplayXmlHandler);
    xrc->AddHandler(new kwxFilmStripControlXmlHandler);
    xrc->AddHandler(new kwxFilmStripControl2XmlHandler);
    xrc->AddHandler(new kwxPerspectiveButtonXmlHandler);
    // InsertHandler puts this one at the front of the list, so it is asked before the handlers
    // added with AddHandler.
    xrc->InsertHandler(new wxPanelXmlHandler2);
    xrc->AddHandler(new kwxKnobXmlHandler);
    xrc->AddHandler(new kwxSliderXmlHandler);
    xrc->AddHandler(new kwxSimpleProgressXmlHandler);
    xrc->AddHandler(new kwxPushButtonXmlHandler);
    xrc->AddHandler(new kwxDropDownXmlHandler);
    int rc = 1;
    if (xrc->Load(g_resourceDirectory + "/skins/KorvantiNova.xrc")) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(800, 760));
        rc = galleryShot(frame, out);
        // The second shot is taken even when the first one failed, and a failure of either leaves
        // rc at 1.
        rc |= listShot(frame, out);
        frame->Destroy();
    } else {
        std::fprintf(stderr, "controlshots: cannot read the skin\n");
    }
    wxEntryCleanup();
    return rc;
}
