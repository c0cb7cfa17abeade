#pragma once
// A stand-in button drawn from skin images until the skinned push button and
// static text take its places: it paints the patch of its parent's picture
// under it, then its "off" image (the "on" image while hovered or pressed) or
// its label, and sends a button-clicked command with its id on a click.
// Callers make buttons through the factory seams below, so the skinned
// controls replace it in one place.
#include "kwxBitmap.h"

#include <memory>
#include <wx/window.h>

class kwxPlainSkinButton : public wxWindow
{
public:
    // background: the address of the parent's picture pointer (never owned);
    // offImage / onImage may be null (a label button then draws its text).
    kwxPlainSkinButton(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                       kwxBitmap** background, const wxString& offImage, const wxString& onImage,
                       const wxString& label);
    ~kwxPlainSkinButton() override;

    bool isHovered() const { return m_hover; }
    const wxString& getLabelText() const { return m_label; }
    // The face as painted now (background patch, image or label).
    std::unique_ptr<kwxBitmap> composeFace() const;
    // Sends the click command (what a left press does).
    void click();

private:
    void OnPaint(wxPaintEvent& event);
    void OnErase(wxEraseEvent&) {}
    void OnLeftDown(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    kwxBitmap** m_background;
    kwxBitmap* m_off = nullptr; // shared cache references
    kwxBitmap* m_on = nullptr;
    wxString m_label;
    bool m_hover = false;
};

// The images' best size: the off image's size, else the given size.
wxSize kwxPlainSkinButtonBestSize(const wxString& offImage, const wxSize& fallback);

// Factory seams: a skinned push button of an image type, a clickable label.
using kwxPushButtonFactory = wxWindow* (*)(wxWindow* parent, int id, int imageType, const wxPoint& position,
                                           kwxBitmap** background, const wxString& tip);
using kwxLabelButtonFactory = wxWindow* (*)(wxWindow* parent, int id, const wxString& label,
                                            const wxPoint& position, const wxSize& size, kwxBitmap** background);
void kwxSetPushButtonFactory(kwxPushButtonFactory factory);
void kwxSetLabelButtonFactory(kwxLabelButtonFactory factory);
// Makes a push button of image type n from "skins/pushbutton_{off,on}_n.png",
// positioned at its top-left corner with its best size.
wxWindow* kwxMakePushButton(wxWindow* parent, int id, int imageType, const wxPoint& position,
                            kwxBitmap** background, const wxString& tip);
wxWindow* kwxMakeLabelButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                             const wxSize& size, kwxBitmap** background);

// The PNG and JPEG decoders the skin needs, added once to the toolkit.
void kwxEnsureImageHandlers();
