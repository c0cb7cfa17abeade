/*
 * Implements a fader whose handle position, value and pixels are converted into each other through
 * an optional exponential taper. OnDoComposeBitmap lays out rTrack, and travel(), the hit test and
 * dragging all work from that rectangle, so they have nothing to act on until a face has been
 * composed. A press on the handle records where it was grabbed; later moves go through dragTo,
 * which sets the value, sends a scroll event and requests a repaint. Handle images depend on the
 * orientation and are reloaded when it changes.
 */
#include "kwxSlider.h"

#include "kwxControlValue.h"
#include "kwxDirectories.h"
#include "ulxLog.h"

#include <algorithm>
#include <cmath>

#define KWX_SLIDER_SOURCE "primitives/kwxSlider/kwxSlider"
// The arguments are evaluated only while logging is enabled, so they must have no side effects the
// program relies on.
#define KWX_SLIDER_LOG(type, ...)                                              \
    do {                                                                       \
        if (IsUlxLoggingEnabled())                                             \
            ulxLogAllFields(KWX_SLIDER_SOURCE, __LINE__, (type), __VA_ARGS__); \
    } while (0)

wxIMPLEMENT_DYNAMIC_CLASS(kwxSlider, kwxControl);

wxBEGIN_EVENT_TABLE(kwxSlider, kwxControl)
wxEND_EVENT_TABLE()

kwxSlider::kwxSlider()
{
    reset();
}

kwxSlider::kwxSlider(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                     const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxBORDER_NONE, validator, name)
{
    reset();
}

kwxSlider::~kwxSlider()
{
    freeImages();
}

// Clears the image pointers without freeing them; use freeImages for a control that already owns
// images. The empty rTrack keeps travel() at or below zero until the first composition.
void kwxSlider::reset()
{
    bVertical = true;
    pHandleTop = nullptr;
    pHandleBottom = nullptr;
    iHandleWidth = iHandleHeight = 0;
    iGrabOffset = 0;
    rTrack = wxRect();
    sValuePrintf = "%.02f %s";
}

// Nulling the pointers makes a repeated call harmless and lets OnLoadBitmaps load again.
void kwxSlider::freeImages()
{
    delete pHandleTop;
    delete pHandleBottom;
    pHandleTop = pHandleBottom = nullptr;
}

// The two orientations use different image files, so the old pair must go first: OnLoadBitmaps
// returns early while both images are present.
void kwxSlider::setVertical(bool vertical)
{
    bVertical = vertical;
    OnUnloadBitmaps();
    loadBitmaps();
}

// ---- taper and geometry ------------------------------------------------------------

float kwxSlider::getLinearity(float p) const
{
    // A taper of 0 (or below) is linear: the limit of the exponential form.
    if (!(fLog > 0.0f))
        return p;
    // Maps handle position to value coefficient as (e^(p*fLog) - 1) / (e^fLog - 1). With fLog 2
    // and p 0.5 that is 1.718 / 6.389, about 0.27, so the lower half of the travel covers about a
    // quarter of the range. Only this branch limits its result to 0..1; the linear one returns p
    // as it came.
    const float pa = p * fLog;
    const float ea = std::exp(fLog);
    const float r = static_cast<float>((std::exp(static_cast<double>(pa)) - 1.0) / (static_cast<double>(ea) - 1.0));
    if (r > 1.0f)
        return 1.0f;
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(r > 0.0f))
        return 0.0f;
    return r;
}

float kwxSlider::getInverseLinearity(float c) const
{
    if (!(fLog > 0.0f))
        return c;
    // Rounded to float as in getLinearity, so both directions use the same scale. Continuing that
    // example, c = 0.269 with fLog 2 gives log(2.718) / 2, which is 0.5 again.
    const double ea = static_cast<double>(static_cast<float>(std::exp(fLog)));
    return static_cast<float>(std::log(1.0 + c * (ea - 1.0)) / fLog);
}

// Returns the pixel of the handle's centre, not its edge; vertically, p = 1 is at the top. With a
// track at y 12, a handle 20 high and a travel of 100, p = 0.25 gives 10 + 75 + 12 = 97.
int kwxSlider::getPixelFromCoeff(float p) const
{
    const float T = static_cast<float>(travel());
    if (bVertical)
        return static_cast<int>(static_cast<float>(iHandleHeight / 2) + (1.0f - p) * T + static_cast<float>(rTrack.y));
    return static_cast<int>(static_cast<float>(iHandleWidth / 2) + p * T + static_cast<float>(rTrack.x));
}

// The reverse of getPixelFromCoeff: pixel 97 in the same layout gives 1 - 75 / 100 = 0.25. It
// divides by travel(), so call it only when that is positive. The result is a handle position,
// before any taper.
float kwxSlider::getCoeffFromPixel(int px) const
{
    const float T = static_cast<float>(travel());
    if (bVertical)
        return 1.0f - static_cast<float>(px - iHandleHeight / 2 - rTrack.y) / T;
    return static_cast<float>(px - iHandleWidth / 2 - rTrack.x) / T;
}

wxRect kwxSlider::getHandleRect() const
{
    const float p = getInverseLinearity(getValueCoeff());
    const int hw = iHandleWidth, hh = iHandleHeight;
    if (bVertical) {
        const int py = getPixelFromCoeff(p);
        // Halving and doubling gives an odd extent centred on the handle's pixel: a height of 20
        // at centre 97 covers rows 87 to 107.
        return wxRect(0, py - hh / 2, hw + 1, 2 * (hh / 2) + 1);
    }
    const int px = getPixelFromCoeff(p);
    return wxRect(rTrack.x + px - hw / 2, rTrack.y, 2 * (hw / 2) + 1, hh + 1);
}

wxSize kwxSlider::DoGetBestSize() const
{
    const wxSize s = GetSize();
    if (bVertical)
        return wxSize(iHandleWidth, s.y);
    // The extra 12 pixels are the text strip that OnDoComposeBitmap puts above a labelled
    // horizontal track.
    return wxSize(s.x, iHandleHeight + (sLabel.empty() ? 0 : 12));
}

// ---- mouse -----------------------------------------------------------------------------

void kwxSlider::OnLDownControl(wxMouseEvent& event)
{
    // Before the first paint, or with a handle as long as the track, there is
    // no travel to place a handle on.
    const int T = travel();
    if (T <= 0)
        return;
    const int x = event.GetX(), y = event.GetY();
    if (!getHandleRect().Contains(x, y))
        return;
    // The grab offset is the distance from the handle's centre to the pointer, which keeps the
    // handle from jumping when a drag starts. With the centre at 97, a press at 100 stores 3.
    const float p = getInverseLinearity(getValueCoeff());
    const float t = static_cast<float>(T);
    if (bVertical)
        iGrabOffset = y - static_cast<int>((1.0f - p) * t + static_cast<float>(iHandleHeight / 2) +
                                           static_cast<float>(rTrack.y));
    else
        iGrabOffset = x - static_cast<int>(p * t + static_cast<float>(rTrack.x) +
                                           static_cast<float>(iHandleWidth / 2));
}

void kwxSlider::OnMouseMoveControl(wxMouseEvent& event)
{
    if (!bPressed)
        return;
    dragTo(event.GetX(), event.GetY());
}

void kwxSlider::dragTo(int x, int y)
{
    const int T = travel();
    if (T <= 0)
        return;
    // Removing the grab offset turns the pointer position back into the handle's centre. With
    // offset 3, track y 12, handle height 20 and travel 100, a move to y = 90 gives v = 87 and p =
    // 1 - 65 / 100 = 0.35.
    const int v = (bVertical ? y : x) - iGrabOffset;
    float p = bVertical ? 1.0f - static_cast<float>(v - iHandleHeight / 2 - rTrack.y) / static_cast<float>(T)
                        : static_cast<float>(v - rTrack.x - iHandleWidth / 2) / static_cast<float>(T);
    // The taper applies to the handle position, so it has to come before the inversion.
    if (fLog >= 0.0f)
        p = getLinearity(p);
    if (bInverted)
        p = 1.0f - p;
    const float value = getValueFromCoeff(p);
    // Set before the event goes out, so handlers can read the new value from the control. The
    // event itself carries only the truncated integer: 0.75 arrives as 0.
    setValue(value);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, GetId(), static_cast<int>(value), 0);
    scroll.SetEventObject(this);
    ProcessWindowEvent(scroll);
    bDirty = true;
    Refresh(true, nullptr);
}

void kwxSlider::OnFireDefaultEvent()
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    // Sent straight to the parent's handler, past this control's own; the position is again the
    // value cut to an integer.
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, GetId(), static_cast<int>(fValue), 0);
    scroll.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(scroll);
}

// ---- images ------------------------------------------------------------------------------

void kwxSlider::solidifyAlpha(kwxBitmap** image)
{
    if (image == nullptr || *image == nullptr)
        return;
    kwxBitmap* b = *image;
    if (b->rawPixels() == nullptr || b->GetWidth() <= 0 || b->GetHeight() <= 0) {
        KWX_SLIDER_LOG(ULX_LOG_ERROR, "Could not access raw data of bitmap");
        return;
    }
    // Byte 0 of a pixel is its alpha. One nonzero alpha is enough to leave the image alone; only
    // when all are 0, which would draw nothing, is the whole image made opaque.
    for (int y = 0; y < b->GetHeight(); ++y)
        for (int x = 0; x < b->GetWidth(); ++x)
            if (b->at(x, y)[0] != 0) {
                KWX_SLIDER_LOG(ULX_LOG_STATUS, "Bitmap has alpha, leaving alpha channel untouced");
                return;
            }
    KWX_SLIDER_LOG(ULX_LOG_STATUS, "Bitmap has no alpha, solidifying alpha channel");
    for (int y = 0; y < b->GetHeight(); ++y)
        for (int x = 0; x < b->GetWidth(); ++x)
            b->at(x, y)[0] = 255;
}

bool kwxSlider::OnLoadBitmaps()
{
    if (pHandleTop != nullptr && pHandleBottom != nullptr)
        return false;
    // Frees a half-loaded pair, so that the assignments below cannot leak the image that was
    // present.
    freeImages();
    // Type 3 loads slider_3_top.png when vertical and slider_3_h_top.png when horizontal.
    const char* top = bVertical ? "%s/%s/slider_%d_top.png" : "%s/%s/slider_%d_h_top.png";
    const char* bottom = bVertical ? "%s/%s/slider_%d_bottom.png" : "%s/%s/slider_%d_h_bottom.png";
    pHandleTop = new kwxBitmap(wxString::Format(top, g_resourceDirectory, sBitmapPath, iType), wxBITMAP_TYPE_ANY);
    pHandleBottom =
        new kwxBitmap(wxString::Format(bottom, g_resourceDirectory, sBitmapPath, iType), wxBITMAP_TYPE_ANY);
    // A missing image counts as no handle at all.
    iHandleWidth = pHandleTop->GetWidth();
    iHandleHeight = pHandleTop->GetHeight();
    solidifyAlpha(&pHandleTop);
    solidifyAlpha(&pHandleBottom);
    return true;
}

bool kwxSlider::OnUnloadBitmaps()
{
    freeImages();
    return true;
}

void kwxSlider::OnApplyHSLOnBitmaps()
{
    if (pHandleTop == nullptr || pHandleBottom == nullptr)
        return;
    pHandleTop->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
    pHandleBottom->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
}

// ---- face --------------------------------------------------------------------------------------

bool kwxSlider::OnDoComposeBitmap()
{
    const int W = iBitmapWidth, H = iBitmapHeight;
    const int hw = iHandleWidth, hh = iHandleHeight;
    const bool labelled = !sLabel.empty();
    iLabelSize = iValueSize = 0;
    // A labelled vertical face gives up 12 pixels at each end, for the value above and the label
    // below. At H = 200 the track starts at 12 and is 176 high; a handle of 20 then has a travel
    // of 156.
    if (bVertical)
        rTrack = labelled ? wxRect(0, 12, hw, H - 24) : wxRect(0, 0, hw, H);
    else
        rTrack = wxRect(0, labelled ? 12 : 0, W, hh);
    const int tx = rTrack.x, ty = rTrack.y, tw = rTrack.width, th = rTrack.height;
    // Can only happen horizontally, since a vertical track is as wide as the handle. bDirty is
    // left as it was.
    if (tw < hw)
        return false;
    const int T = travel();
    // The groove starts half a handle into the track and is T long, so it follows the path of the
    // handle's centre.
    if (bVertical)
        pCanvas->DrawEtchedRectangle(wxRect(tx + tw / 2 - 1, ty + hh / 2, 2, T), 64);
    else
        pCanvas->DrawEtchedRectangle(wxRect(tx + hw / 2, ty + th / 2 - 1, T, 3), 64);
    pCanvas->DrawEtchedRectangle(wxRect(tx + 3, ty + 3, tw - 5, th - 5), 64);
    const float p = getInverseLinearity(getValueCoeff());
    if (bVertical) {
        int offset = static_cast<int>(static_cast<float>(T) * (1.0f - p));
        // The outer max decides when T is negative, so a handle longer than its track stays at the
        // track's start.
        offset = std::max(0, std::min(offset, T));
        if (pHandleTop != nullptr)
            pCanvas->normal(pHandleTop, tx, ty + offset, fOpacity);
        // Laid over the top image with weight 1 - p: at p = 0 it is at full strength, at p = 1
        // only the top image shows. The horizontal branch mixes the pair in a single call instead.
        if (pHandleBottom != nullptr)
            pCanvas->normal(pHandleBottom, tx, ty + offset, (1.0f - p) * fOpacity);
    } else if (pHandleTop != nullptr && pHandleBottom != nullptr) {
        pCanvas->normal(pHandleTop, pHandleBottom, p, tx + static_cast<int>(p * static_cast<float>(T)), ty,
                        pHandleTop->GetWidth(), pHandleTop->GetHeight(), 0, 0, fOpacity);
    }
    kwxBitmap* canvas = pCanvas.get();
    canvas->textColour = GetForegroundColour();
    canvas->textBold = false;
    if (labelled) {
        const wxString value = wxString::FromUTF8(
            kwxFormatValue(sValuePrintf.utf8_string(), static_cast<double>(fValue), sUnit.utf8_string(), true));
        // The first of 12, 11 and 10 pixels at which the text fits the handle
        // width; 10 when none does. Leaves the canvas at that size.
        auto fit = [hw, canvas](const wxString& text, int* width) {
            for (int size : {12, 11, 10}) {
                canvas->textSize = size;
                canvas->GetTextExtent(text, width, nullptr);
                if (*width <= hw)
                    return size;
            }
            return 10;
        };
        if (bVertical) {
            int lw = 0, vw = 0;
            // Each text is drawn right after its fit call, because fit leaves its chosen size on
            // the shared canvas and the next call changes it.
            iLabelSize = fit(sLabel, &lw);
            canvas->DrawText(sLabel, hw / 2 - lw / 2, ty + th - 1, fOpacity);
            iValueSize = fit(value, &vw);
            canvas->DrawText(value, hw / 2 - vw / 2, ty - 12, fOpacity);
        } else {
            // Horizontally both texts share the strip above the track at a fixed size, the label
            // from the left and the value ending 4 pixels before the track's right edge.
            iLabelSize = iValueSize = 12;
            canvas->textSize = 12;
            int vw = 0;
            canvas->GetTextExtent(value, &vw, nullptr);
            canvas->DrawText(sLabel, 3, ty - 12, fOpacity);
            canvas->DrawText(value, tx + tw - vw - 4, ty - 12, fOpacity);
        }
    }
    bDirty = false;
    return true;
}

// ---- skin handler ------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxSliderXmlHandler, wxXmlResourceHandler);

kwxSliderXmlHandler::kwxSliderXmlHandler()
{
    AddWindowStyles();
}

bool kwxSliderXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxSlider");
}

wxObject* kwxSliderXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(slider, kwxSlider)
    slider->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // As with the qualified call in any class, this runs wxControl's own Create and no override.
    slider->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                              wxDefaultValidator, "control");
    auto number = [this](const char* name) { return kwxParseSkinFloat(GetText(name).utf8_string()); };
    if (HasParam("midiAware"))
        slider->setMidiAware(GetBool("midiAware", false));
    if (HasParam("fLog"))
        slider->setLog(number("fLog"));
    // Without this parameter the slider keeps the vertical default from reset().
    if (HasParam("IsVertical"))
        slider->setVertical(GetBool("IsVertical", false));
    // Minimum and maximum are set before the value, so setValue works with the final range.
    if (HasParam("fMin"))
        slider->setMin(number("fMin"));
    if (HasParam("fMax"))
        slider->setMax(number("fMax"));
    if (HasParam("fValue"))
        slider->setValue(number("fValue"));
    if (HasParam("BITMAP_PATH"))
        slider->setBitmapPath(GetText("BITMAP_PATH"));
    if (HasParam("Type"))
        slider->setType(static_cast<int>(GetLong("Type", 0)));
    if (HasParam("Label"))
        slider->setLabel(GetText("Label"));
    if (HasParam("ValuePrintf"))
        slider->setValuePrintf(GetText("ValuePrintf"));
    SetupWindow(slider);
    slider->solidifyBackgroundColor();
    return slider;
}
