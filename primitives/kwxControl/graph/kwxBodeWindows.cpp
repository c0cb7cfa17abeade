/*
 * Puts the logger's results on the screen: a single response goes to the automatic graph window, a
 * set of recorded blocks to the multiple-Bode presenter. Both paths are modal and do nothing
 * without a parent window. Filling the presenter is separate from showing it, so it can be done on
 * its own.
 */
#include "kwxBodeWindows.h"

#include "kwxAutoGraph.h"
#include "kwxMultipleBodePresenter.h"

#include <vector>
#include <wx/intl.h>

void kwxBodeWindows::showBodeWindow(const double* magnitude, const double* phase, int count, float xTo,
                                    const wxString& caption)
{
    // Without a parent nothing is shown.
    if (m_parent == nullptr || magnitude == nullptr || count <= 0)
        return;
    // AUTOGRAPH_INTERNAL takes non-const pointers, hence the copies. WXK_RETURN is the key that
    // lets the window appear.
    std::vector<double> m(magnitude, magnitude + count);
    std::vector<double> p;
    if (phase != nullptr)
        p.assign(phase, phase + count);
    AUTOGRAPH_INTERNAL(m_parent, m.data(), static_cast<unsigned long>(count), 0.0f, xTo, WXK_RETURN,
                       phase != nullptr ? p.data() : nullptr, 8.0f, "dB", "Radians", "Hz", caption);
}

// Adds the probe blocks first, then the files. Null or empty blocks are skipped; the last argument
// is half the sample rate, 22050 for 44100.
void kwxBodeWindows::fill(kwxMultipleBodePresenter& presenter, const std::vector<kwxBodeProbeBlock>& blocks,
                          const std::vector<wxString>& overlayFiles, float sampleRate)
{
    for (const kwxBodeProbeBlock& b : blocks)
        if (b.samples != nullptr && b.count > 0)
            presenter.add(b.samples, b.count, sampleRate, b.label, "Hz", 0.5f * sampleRate);
    for (const wxString& file : overlayFiles)
        presenter.add(file);
}

void kwxBodeWindows::showComparison(const std::vector<kwxBodeProbeBlock>& blocks,
                                    const std::vector<wxString>& overlayFiles, float sampleRate)
{
    if (m_parent == nullptr)
        return;
    auto* presenter = new kwxMultipleBodePresenter(m_parent, 10000, wxGetTranslation("kwxMultipleBodePresenter"),
                                                   wxDefaultPosition, wxSize(400, 300),
                                                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    fill(*presenter, blocks, overlayFiles, sampleRate);
    presenter->ShowModal();
    // The presenter is on the heap, so it is released through Destroy once the modal loop has
    // ended.
    presenter->Destroy();
}
