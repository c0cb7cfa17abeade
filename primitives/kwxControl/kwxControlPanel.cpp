/*
 * Builds a panel from an XRC resource, paints its picture and links its controls to the outside.
 * Call load first, since setUpPanel reaches only the children that exist by then. Value changes
 * travel the other way, as scroll events from a child up to onChange.
 */
#include "kwxControlPanel.h"

#include "kwxDirectories.h"
#include "kwxRasterPaint.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

kwxControlPanel::~kwxControlPanel()
{
    // Children still point at the background; they go first.
    DestroyChildren();
    delete m_background;
}

bool kwxControlPanel::load(wxWindow* parent, const wxString& xrcName, const wxString& backgroundPath)
{
    // With this style the toolkit leaves erasing to the paint handler, so OnPaint has to cover the
    // panel even without a picture.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxXmlResource::Get()->LoadPanel(this, parent, xrcName))
        return false;
    if (!backgroundPath.empty()) {
        const wxString path = g_resourceDirectory + "/" + backgroundPath;
        if (wxFileName::FileExists(path)) {
            auto* bitmap = new kwxBitmap(path, wxBITMAP_TYPE_ANY);
            if (bitmap->Ok() && bitmap->GetWidth() > 0)
                m_background = bitmap;
            else
                delete bitmap;
        }
    }
    Bind(wxEVT_PAINT, &kwxControlPanel::OnPaint, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &kwxControlPanel::OnScroll, this);
    return true;
}

std::vector<kwxControl*> kwxControlPanel::controls() const
{
    // Direct children only; a control nested in another window is not found.
    std::vector<kwxControl*> out;
    for (wxWindow* child : GetChildren())
        if (auto* c = dynamic_cast<kwxControl*>(child))
            out.push_back(c);
    return out;
}

void kwxControlPanel::setUpPanel(kwxControlCallback* callback, bool midiAwareGlobally)
{
    for (kwxControl* c : controls()) {
        // The control gets the address of the pointer, not the bitmap, so this panel must outlive
        // its controls.
        c->setParentBitmap(&m_background);
        c->setMidiAwareGlobally(midiAwareGlobally);
        c->setCallback(callback);
    }
}

void kwxControlPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_background == nullptr) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    kwxDrawRaster(dc, m_background);
}

void kwxControlPanel::OnScroll(wxScrollEvent& event)
{
    // Scroll events are command events and climb from child to parent, so one binding on the panel
    // hears them all.
    if (onChange)
        if (auto* c = dynamic_cast<kwxControl*>(event.GetEventObject()))
            onChange(c);
}
