#pragma once
// A panel of skinned controls built from the skin: loads a panel resource and
// its background picture, paints the background, and hands its controls what
// a module panel hands them (background bitmap, gesture callback, global
// MIDI-aware flag). Stands in for the module panels until they exist.
#include "kwxControl.h"

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <vector>

class kwxControlPanel : public wxPanel
{
public:
    kwxControlPanel() = default;
    ~kwxControlPanel() override;

    // Builds the resource panel xrcName as this window; the background is a
    // picture below the resource directory (empty: none).
    bool load(wxWindow* parent, const wxString& xrcName, const wxString& backgroundPath);
    // The hand-over to every kwxControl child.
    void setUpPanel(kwxControlCallback* callback, bool midiAwareGlobally);
    kwxBitmap* getBackground() const { return m_background; }
    std::vector<kwxControl*> controls() const;

    // Called for every value change a control reports.
    std::function<void(kwxControl*)> onChange;

private:
    void OnPaint(wxPaintEvent& event);
    void OnScroll(wxScrollEvent& event);

    kwxBitmap* m_background = nullptr; // owned; its address is handed out
};
