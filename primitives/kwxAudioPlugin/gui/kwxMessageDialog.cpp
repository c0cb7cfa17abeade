#include "kwxMessageDialog.h"

#include "kwxDirectories.h"
#include "kwxFontBunch.h"
#include "kwxMemoryDC.h"
#include "kwxPushButton.h"
#include "kwxSkinButtons.h"
#include "kwxStaticText.h"

#include <algorithm>
#include <memory>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/xrc/xmlres.h>

kwxMessageDialog::kwxMessageDialog(kwxGenericGUI* gui, int style, wxString text)
    : m_pMainGUI(gui), m_iStyle(style), m_sText(std::move(text))
{
    m_autoModal.set(this, gui); // on the stack before the window exists

    kwxBitmap icon(g_resourceDirectory + "/skins/" + getIconName() + ".png", wxBITMAP_TYPE_ANY);
    kwxBitmap background(g_resourceDirectory + "/skins/mb_background.jpg", wxBITMAP_TYPE_ANY);
    const int iconW = icon.Ok() ? icon.GetWidth() : 0;

    kwxFontBunch fonts{wxString()};
    const wxFont& font = *fonts.getFont(28, false);
    wxCoord tw = 0, th = 0;
    {
        kwxBitmap probe(1, 1);
        kwxMemoryDC dc(&probe);
        dc.SetFont(font);
        dc.GetMultiLineTextExtent(m_sText, &tw, &th);
    }
    const int W = iconW + tw / 2 + 80;
    const int H = th / 2 + 70;

    kwxBitmap big(2 * W, 2 * (th / 2) + 140);
    if (background.Ok() && background.GetWidth() > 0) {
        // A box wider or taller than the picture stretches it to the box, so
        // that the light text never runs off the dark face.
        const int bw = std::max(background.GetWidth(), big.GetWidth());
        const int bh = std::max(background.GetHeight(), big.GetHeight());
        std::unique_ptr<kwxBitmap> stretched;
        const kwxBitmap* face = &background;
        if (bw != background.GetWidth() || bh != background.GetHeight()) {
            stretched = std::make_unique<kwxBitmap>(
                background.cloneToImage().Scale(bw, bh, wxIMAGE_QUALITY_BILINEAR));
            face = stretched.get();
        }
        big.normal(face, big.GetWidth() / 2 - face->GetWidth() / 2, big.GetHeight() - face->GetHeight(), 1.0f);
    } else
        big.set(wxColour(255, 255, 255), 0, 0, big.GetWidth(), big.GetHeight(), 1.0f);
    {
        kwxMemoryDC dc(&big);
        if (dc.IsOk()) {
            dc.SetFont(font);
            dc.SetTextForeground(textColourOn(big, wxRect(2 * iconW + 80, 40, tw, th)));
            dc.SetBackgroundMode(wxTRANSPARENT);
            DrawMultiLineText(&dc, m_sText, 2 * iconW + 80, 40, 28);
        }
    }
    m_spFace = std::make_shared<kwxBitmap>(W, H);
    m_spFace->replicateFromLarger(&big);
    m_spFace->DrawEtchedRectangle(wxRect(0, 0, W, H), -128);
    m_spFace->DrawEtchedRectangle(wxRect(1, 1, W - 2, H - 2), -64);
    m_spFace->DrawEtchedRectangle(wxRect(2, 2, W - 4, H - 4), -32);
    if (icon.Ok() && icon.GetWidth() > 0)
        m_spFace->normal(&icon, 20, 20, 1.0f);
    m_pFace = m_spFace.get();

    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // Made at the default size and then given its client size: created at
    // its final size, GTK keeps the size its empty content asks for and the
    // window manager maps a 1 x 1 box with that as its size hints.
    Create(gui, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "dialog");
    SetClientSize(W, H);
    SetSizeHints(GetSize(), GetSize());
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    struct Label
    {
        wxString text;
        int id;
    };
    Label left{}, right{};
    bool hasLeft = false, hasRight = false;
    if (style & wxOK) {
        left = {"Ok", XRCID("IDS_WXOK")};
        hasLeft = true;
    }
    if (style & wxYES) {
        left = {"Yes", XRCID("IDS_WXYES")};
        hasLeft = true;
    }
    if (style & wxCANCEL) {
        right = {"Cancel", XRCID("IDS_WXCANCEL")};
        hasRight = true;
    }
    if (style & wxNO) {
        right = {"No", XRCID("IDS_WXNO")};
        hasRight = true;
    }
    m_defaultAnswer = hasLeft ? (style & wxYES ? wxYES : wxOK) : (style & wxNO ? wxNO : wxCANCEL);
    m_escapeAnswer = hasRight ? (style & wxNO ? wxNO : wxCANCEL) : m_defaultAnswer;
    m_hasAnswer = hasLeft || hasRight;
    const int y = H - 32;
    const wxSize size(80, 22);
    if (hasLeft && hasRight) {
        m_left = kwxMakeLabelButton(this, left.id, left.text, wxPoint(W / 2 - 90, y), size, &m_pFace);
        m_right = kwxMakeLabelButton(this, right.id, right.text, wxPoint(W / 2 + 10, y), size, &m_pFace);
    } else if (hasLeft) {
        m_left = kwxMakeLabelButton(this, left.id, left.text, wxPoint(W / 2 - 40, y), size, &m_pFace);
    } else if (hasRight) {
        m_right = kwxMakeLabelButton(this, right.id, right.text, wxPoint(W / 2 - 40, y), size, &m_pFace);
    }

    Bind(wxEVT_PAINT, &kwxMessageDialog::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &kwxMessageDialog::OnLDown, this);
    Bind(wxEVT_CHAR_HOOK, &kwxMessageDialog::OnCharHook, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(wxOK); }, XRCID("IDS_WXOK"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(wxCANCEL); }, XRCID("IDS_WXCANCEL"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(wxYES); }, XRCID("IDS_WXYES"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(wxNO); }, XRCID("IDS_WXNO"));

    CentreOnParent(wxBOTH);
    Refresh();
    Update();
}

kwxMessageDialog::~kwxMessageDialog() = default;

wxColour kwxMessageDialog::textColourOn(const kwxBitmap& face, const wxRect& area)
{
    // The message is black on a light face; on a dark one black could not be
    // read, so it takes the light colour of the labels' text.
    const wxRect box = area.Intersect(wxRect(face.GetSize()));
    double sum = 0.0;
    long count = 0;
    for (int y = box.y; y < box.GetBottom() + 1; y += 2)
        for (int x = box.x; x < box.GetRight() + 1; x += 2) {
            unsigned char r = 0, g = 0, b = 0, a = 0;
            face.getPixel(x, y, r, g, b, a);
            sum += 0.299 * r + 0.587 * g + 0.114 * b;
            ++count;
        }
    const bool dark = count > 0 && sum / count < 128.0;
    return dark ? wxColour(255, 255, 255) : *wxBLACK;
}

bool kwxMessageDialog::Layout()
{
    // The labels keep the places they were given: without this the toolkit
    // stretches a lone label over the whole box, where it hides the text and
    // answers a click anywhere.
    return true;
}

wxString kwxMessageDialog::getIconName() const
{
    if (m_iStyle & wxICON_HAND)
        return "mb_error";
    if (m_iStyle & wxICON_QUESTION)
        return "mb_question";
    return "mb_exclamation";
}

void kwxMessageDialog::finish(int result)
{
    SetReturnCode(result);
    if (IsModal())
        EndModal(result);
}

void kwxMessageDialog::OnCharHook(wxKeyEvent& event)
{
    // The labels are no buttons and take no focus, so the box answers the
    // keys itself: Return, Enter and space the default, Escape the cancel.
    if (!m_hasAnswer) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        finish(m_defaultAnswer);
        break;
    case WXK_ESCAPE:
        finish(m_escapeAnswer);
        break;
    default:
        event.Skip();
    }
}

void kwxMessageDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    m_paint.draw(dc, m_pFace, wxPoint(0, 0));
}

void kwxMessageDialog::DrawMultiLineText(wxDC* dc, const wxString& text, int x, int y, int lineStep)
{
    if (text.Find('\n') == wxNOT_FOUND) {
        dc->DrawText(text, x, y);
        return;
    }
    int line = 0;
    wxString rest = text;
    int at;
    while ((at = rest.Find('\n')) != wxNOT_FOUND) {
        const wxString piece = rest.Left(at);
        if (!piece.empty())
            dc->DrawText(piece, x, y + line * lineStep);
        ++line;
        rest = rest.Mid(at + 1);
    }
    if (!rest.empty())
        dc->DrawText(rest, x, y + line * lineStep);
}
