#pragma once
// The windows of the Bode probe logger: each probe's response in an automatic
// graph window, or every probe block in the multiple-Bode presenter.
#include "kwxBodeFlogger.h"

class wxWindow;
class kwxMultipleBodePresenter;

class kwxBodeWindows : public kwxBodeDisplay
{
public:
    explicit kwxBodeWindows(wxWindow* parent) : m_parent(parent) {}
    void showBodeWindow(const double* magnitude, const double* phase, int count, float xTo,
                        const wxString& caption) override;
    void showComparison(const std::vector<kwxBodeProbeBlock>& blocks, const std::vector<wxString>& overlayFiles,
                        float sampleRate) override;
    // Fills a presenter as showComparison does, without showing it.
    static void fill(kwxMultipleBodePresenter& presenter, const std::vector<kwxBodeProbeBlock>& blocks,
                     const std::vector<wxString>& overlayFiles, float sampleRate);

private:
    wxWindow* m_parent;
};
