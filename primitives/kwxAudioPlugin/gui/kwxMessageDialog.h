#pragma once
// The skinned modal message box: a borderless dialog whose face is composed
// once (background, etched frames, icon, text) with one or two clickable
// labels as buttons. It stays on the rack view's modal-window stack for its
// whole life.
#include "kwxBitmap.h"
#include "kwxGenericGUI.h"
#include "kwxRasterPaint.h"

#include <memory>
#include <wx/dialog.h>

class kwxMessageDialog : public wxDialog
{
public:
    kwxMessageDialog(kwxGenericGUI* gui, int style, wxString text);
    ~kwxMessageDialog() override;

    // Draws a text line by line (no wrapping); empty lines keep their place.
    static void DrawMultiLineText(wxDC* dc, const wxString& text, int x, int y, int lineStep);

    const kwxBitmap* getFace() const { return m_pFace; }
    const wxString& getText() const { return m_sText; }
    int getStyle() const { return m_iStyle; }
    // Black, or white where the face under the text is dark.
    static wxColour textColourOn(const kwxBitmap& face, const wxRect& area);
    bool Layout() override;

    // "mb_exclamation", "mb_question" or "mb_error".
    wxString getIconName() const;
    // The label windows, left first (null where there is none).
    wxWindow* getLeftLabel() const { return m_left; }
    wxWindow* getRightLabel() const { return m_right; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLDown(wxMouseEvent&) {}
    void OnCharHook(wxKeyEvent& event);
    void finish(int result);

    kwxGenericGUI* m_pMainGUI;
    int m_iStyle;
    wxString m_sText;
    std::shared_ptr<kwxBitmap> m_spFace;
    kwxBitmap* m_pFace = nullptr;
    kwxRasterView m_paint;
    wxWindow* m_left = nullptr;
    wxWindow* m_right = nullptr;
    int m_defaultAnswer = 0; // Return, Enter, space: the left label's answer
    int m_escapeAnswer = 0;  // Escape: the right label's, else the left's
    bool m_hasAnswer = false;
    autoModalWindow m_autoModal;
};
