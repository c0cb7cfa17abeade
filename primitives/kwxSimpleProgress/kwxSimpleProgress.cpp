/*
 * Draws a level from two images and builds the control from skin XML. OnLoadBitmaps loads the pair
 * and derives length, orientation and lamp mode from the min image; until it has run,
 * OnDoComposeBitmap returns false. Composing turns the value into a fill position and then either
 * cross-fades a square pair or splits a bar at one mixed line. The XML handler creates the window
 * first and then passes on the parameters that are present.
 */
#include "kwxSimpleProgress.h"

#include "kwxControlValue.h"
#include "kwxDirectories.h"

#include <cmath>
#include <memory>

// Lets wxWidgets create the class by name, which needs the default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(kwxSimpleProgress, kwxControl);

wxBEGIN_EVENT_TABLE(kwxSimpleProgress, kwxControl)
wxEND_EVENT_TABLE()

kwxSimpleProgress::kwxSimpleProgress()
{
    reset();
}

kwxSimpleProgress::kwxSimpleProgress(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                                     const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    reset();
}

kwxSimpleProgress::~kwxSimpleProgress()
{
    delete pMinBitmap;
    delete pMaxBitmap;
}

// Drops the image pointers without deleting them, so it belongs in the constructors, where no
// images are owned yet.
void kwxSimpleProgress::reset()
{
    iLength = 1;
    pMinBitmap = pMaxBitmap = nullptr;
    bVertical = bSquare = false;
}

bool kwxSimpleProgress::OnLoadBitmaps()
{
    // Loaded once per control: the base's unload releases nothing here.
    if (pMinBitmap != nullptr || pMaxBitmap != nullptr)
        return false;
    // With iType 2 the pair is progress_min_2.png and progress_max_2.png.
    pMinBitmap = new kwxBitmap(wxString::Format("%s/%s/progress_min_%d.png", g_resourceDirectory, sBitmapPath, iType),
                               wxBITMAP_TYPE_ANY);
    pMaxBitmap = new kwxBitmap(wxString::Format("%s/%s/progress_max_%d.png", g_resourceDirectory, sBitmapPath, iType),
                               wxBITMAP_TYPE_ANY);
    iImageWidth = pMinBitmap->GetWidth();
    iImageHeight = pMinBitmap->GetHeight();
    bVertical = iImageHeight > iImageWidth;
    bSquare = iImageHeight == iImageWidth;
    iLength = bVertical ? iImageHeight : iImageWidth;
    iBitmapWidth = iImageWidth;
    iBitmapHeight = iImageHeight;
    return true;
}

float kwxSimpleProgress::fillPosition() const
{
    // Every negative fLog is passed on as exactly -1.
    return kwxTaperPosition(getValueCoeff(), fLog < 0.0f ? -1.0f : fLog);
}

bool kwxSimpleProgress::OnDoComposeBitmap()
{
    if (pMinBitmap == nullptr || pMaxBitmap == nullptr)
        return false;
    // The images below are drawn at full opacity, and the saved background is then laid over them
    // at 1 - fOpacity. With fOpacity 0.75 it returns at 0.25; at 1 no copy is made.
    std::unique_ptr<kwxBitmap> copy;
    if (fOpacity != 1.0f)
        copy = std::make_unique<kwxBitmap>(pCanvas.get());
    // A range with fMax at or below fMin swaps the roles of the two images.
    const kwxBitmap* low = fMax > fMin ? pMinBitmap : pMaxBitmap;
    const kwxBitmap* high = fMax > fMin ? pMaxBitmap : pMinBitmap;
    const float p = fillPosition();
    if (bSquare) {
        pCanvas->normal(high, low, p, 0, 0, high->GetWidth(), high->GetHeight(), 0, 0, 1.0f);
    } else {
        // The edge sits at f: whole lines below n are high, line n mixes the
        // high image with weight f - n, so the edge moves monotonically.
        const float f = bVertical ? (1.0f - p) * static_cast<float>(iLength) : p * static_cast<float>(iLength);
        // A horizontal bar of length 10 at p = 0.25 gives f = 2.5, n = 2 and w = 0.5: columns 0
        // and 1 are high, column 2 is half and half, columns 3 to 9 are low.
        const int n = static_cast<int>(std::floor(f));
        const float w = f - static_cast<float>(n);
        const int across = bVertical ? low->GetWidth() : low->GetHeight();
        const int along = bVertical ? low->GetHeight() : low->GetWidth();
        auto region = [&](const kwxBitmap* src, int from, int count) {
            if (count <= 0)
                return;
            if (bVertical)
                pCanvas->normal(src, 0, from, across, count, 0, from, 1.0f);
            else
                pCanvas->normal(src, from, 0, count, across, from, 0, 1.0f);
        };
        region(high, 0, n);
        // At f = iLength there is no line left to mix, and the low part's count becomes -1, which
        // region ignores.
        if (n >= 0 && n < along) {
            if (bVertical)
                pCanvas->normal3(high, low, w, 0, n, across, 1, 0, n, 0, n, 1.0f);
            else
                pCanvas->normal3(high, low, w, n, 0, 1, across, n, 0, n, 0, 1.0f);
        }
        region(low, n + 1, along - n - 1);
    }
    if (copy) {
        pCanvas->normal(copy.get(), 0, 0, 1.0f - fOpacity);
    }
    return true;
}

// ---- skin handler -----------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxSimpleProgressXmlHandler, wxXmlResourceHandler);

kwxSimpleProgressXmlHandler::kwxSimpleProgressXmlHandler()
{
    AddWindowStyles();
}

bool kwxSimpleProgressXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxSimpleProgress");
}

wxObject* kwxSimpleProgressXmlHandler::DoCreateResource()
{
    // Uses the instance the caller supplied, if there is one, and otherwise creates a new bar.
    XRC_MAKE_INSTANCE(bar, kwxSimpleProgress)
    bar->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The qualified call runs wxControl's own Create, whatever kwxControl may declare.
    bar->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                           wxDefaultValidator, "control");
    auto number = [this](const char* name) { return kwxParseSkinFloat(GetText(name).utf8_string()); };
    if (HasParam("fLog"))
        bar->setLog(number("fLog"));
    // The range goes in before the value, so setValue meets the final fMin and fMax.
    if (HasParam("fMin"))
        bar->setMin(number("fMin"));
    if (HasParam("fMax"))
        bar->setMax(number("fMax"));
    if (HasParam("fValue"))
        bar->setValue(number("fValue"));
    if (HasParam("BITMAP_PATH"))
        bar->setBitmapPath(GetText("BITMAP_PATH"));
    if (HasParam("Type"))
        bar->setType(static_cast<int>(GetLong("Type", 0)));
    if (HasParam("kwxToolTip"))
        bar->setToolTip(GetText("kwxToolTip"), false);
    // Applies the standard XRC window attributes, colours included, before solidifyBackgroundColor
    // runs.
    SetupWindow(bar);
    bar->solidifyBackgroundColor();
    return bar;
}
