/*
 * Puts the transformer's sliders in a dialog and draws its loop into a bitmap. Slider moves go to
 * m_core and the sliders are then shown again, so the core stays the source of what they display.
 * setStruct is the entry point for a record: it updates the core, the sliders and the picture, in
 * that order.
 */
#include "TweakModuleTransformer.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kwxSlider.h"
#include "kwxStaticBitmap.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTransformer, wxDialog);

TweakModuleTransformer::TweakModuleTransformer(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleTransformer::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    // Null until the controls are built; buildBitmap returns early in that state.
    m_picture = nullptr;
    return createDialog(parent, id, caption, pos, size, style);
}

void TweakModuleTransformer::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Every slider takes one grid row: an empty left cell, then the control. The order on screen
    // is that of kSliderSpecs.
    for (const kwxEditorSliderSpec& spec : TweakModuleTransformerCore::kSliderSpecs) {
        grid->Add(5, 5, 0, wxALL, 5);
        grid->Add(addSlider(this, spec, 175), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    grid->Add(5, 5, 0, wxALL, 5);
    m_picture = new kwxStaticBitmap(this, TweakModuleTransformerCore::kPictureId, wxDefaultPosition,
                                    wxSize(TweakModuleTransformerCore::kPictureSize,
                                           TweakModuleTransformerCore::kPictureSize));
    m_picture->setHSLModifiers(wxEmptyString);
    m_picture->setBitmapFile(TweakModuleTransformerCore::kPictureFile);
    // Hidden from view, but buildBitmap still draws into its bitmap.
    m_picture->Hide();
    grid->Add(m_picture, 0, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _(" ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* done = new wxButton(this, TweakModuleTransformerCore::kDoneId, _("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_RIGHT | wxALL, 5);
}

void TweakModuleTransformer::setStruct(TRANSFORMER_SET* set)
{
    m_core.setStruct(set);
    showSliders();
    buildBitmap();
}

void TweakModuleTransformer::sayMatching()
{
    m_core.sayMatching();
    showSliders();
    // Entry 0 is the matching slider. Update repaints it at once instead of waiting for the event
    // loop.
    if (kwxSlider* s = sliderControl(TweakModuleTransformerCore::kSliderSpecs[0].id))
        s->Update();
}

void TweakModuleTransformer::onSliderMoved(int id, float value)
{
    m_core.onSlider(id, value);
    // Showing the sliders again brings up the new matching word if that slider moved. The loop
    // picture is not redrawn here.
    showSliders();
}

void TweakModuleTransformer::buildBitmap()
{
    if (m_picture == nullptr)
        return;
    kwxBitmap* image = m_picture->getBitmap();
    // A missing picture file leaves a 1 x 1 face: nothing to draw on.
    if (image == nullptr || !image->Ok() || image->GetWidth() < 2 || image->GetHeight() < 2)
        return;
    const std::vector<kwxEditorPoint> loop = m_core.picture(image->GetWidth(), image->GetHeight());
    if (loop.empty())
        return;
    // Paints the background white before drawing, so an earlier loop does not show through. The
    // rectangle is fixed and far larger than the picture needs.
    image->set(wxColour(255, 255, 255, 255), wxRect(0, 0, 10000, 10000));
    std::vector<wxRealPoint> points;
    points.reserve(loop.size());
    // DrawLines takes wxRealPoint, so the core's float points are copied across.
    for (const kwxEditorPoint& p : loop)
        points.emplace_back(p.x, p.y);
    image->DrawLines(static_cast<int>(points.size()), points.data(), *wxBLACK, 0.25f, 0, 0);
    m_picture->refreshControl(false);
    // Refresh marks the dialog for repainting, and Update carries that out immediately.
    Refresh();
    Update();
}
