#pragma once
// kwxStaticText: one line of text drawn anti-aliased (at double resolution,
// then halved) over the parent panel's background, centred or left-aligned,
// shrunk to fit. A label with an additional identifier acts as a button: a
// left press queues a button command with that identifier to the parent. A
// dotted frame can follow the pointer.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

#include <functional>
#include <vector>

class kwxStaticText : public kwxControl
{
public:
    kwxStaticText();
    kwxStaticText(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);

    void setLabel(const wxString& text);
    const wxString& getLabel() const { return label; }
    void setAdditionalID(const wxString& name);
    void setAdditionalID_int(int id);
    void allowFontResize(bool on) { fontResize = on; }
    void reset();

    // The font size (in double-resolution pixels) for a face of W x H: tries
    // 2 (H - top) - 2 down to 2 (H - top) - 10; without resizing the first.
    // measure answers the text's extent at a size; tried lists the sizes.
    static int chooseFontSize(int W, int H, int top, bool resize, const std::function<wxSize(int)>& measure,
                              std::vector<int>* tried = nullptr, wxSize* extent = nullptr);
    // Draws the hover frame for a pointer at a client position when it is
    // due; answers whether it drew. Clears the skip-once mark.
    bool drawHoverFrame(wxDC* dc, const wxPoint& pointer);
    wxRect hoverFrameRect() const;

    void OnAfterBlit(wxDC* dc) override;
    void OnLostFocusControl(wxFocusEvent& event) override;
    void OnLDownControl(wxMouseEvent& event) override;
    void OnMouseMoveControl(wxMouseEvent& event) override;
    void OnMouseLeaveControl(wxMouseEvent& event) override;
    bool OnDoComposeBitmap() override;

    // Set directly by owners such as the message dialog.
    wxString label;
    int additionalId = -1;
    bool highlightOnHover = false;
    bool skipHighlightOnce = false;
    bool fontResize = true;
    int textOffsetX = 0;
    int textOffsetTop = 0;
    bool alignLeft = false;
    int textWidth = 0;
    // Set by a named identifier: the toolkit gives names it did not know
    // negative numbers, which still send.
    bool additionalIdNamed = false;
    // Size used by the last composition (double-resolution pixels).
    int lastFontSize = 0;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxStaticText);
};

class kwxStaticTextXmlHandler : public wxXmlResourceHandler
{
public:
    kwxStaticTextXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxStaticTextXmlHandler);
};

// Integer attributes of the skin: decimal text, 0 when it is not a number
// (without the toolkit's error message).
long kwxSkinLong(const wxString& text);
