/*
 * Carries a skinned control's value, software-composed face, press protocol and floating tip.
 * setValue clamps and mirrors a value, copies it to the linked variables and marks the face dirty;
 * the next paint lets composeNow rebuild the canvas through the subclass hooks and then blits it.
 * The mouse handlers share the last pointer position and bPressed, and a release runs the same
 * steps whether it comes from the button, the timer or a forced move. One tip window serves the
 * whole process under a lock. Set both limits before a value, and type and folder before expecting
 * a face.
 */
#include "kwxControl.h"

#include "kwxControlValue.h"
#include "kwxMemoryDC.h"
#include "kwxRasterPaint.h"
#include "kwxTipWindow.h"
#include "ulxLog.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <map>

#define KWX_CONTROL_SOURCE "primitives/kwxControl/kwxControl"
// The log arguments are evaluated only while logging is on, so they must have no side effects the
// control relies on. The do/while makes the macro one statement under an if without braces.
#define KWX_CONTROL_LOG(type, ...)                                              \
    do {                                                                        \
        if (IsUlxLoggingEnabled())                                              \
            ulxLogAllFields(KWX_CONTROL_SOURCE, __LINE__, (type), __VA_ARGS__); \
    } while (0)
#define KWX_CONTROL_SCOPE(name) quarkScopeLog kwxControlScope_(KWX_CONTROL_SOURCE, __LINE__, (name))

// Created in splashTip and deleted in hideValueTip; access both the pointer and the window under
// the lock below.
kwxTipWindow* g_kwxTipWindow = nullptr;
// Has to be recursive, as wxCRITSEC_DEFAULT is: setValue holds it while calling splashTip, which
// takes it again and may call destroyTip, which takes it a third time.
wxCriticalSection g_ccProtectTip(wxCRITSEC_DEFAULT);

namespace {
// A plain pointer that owns nothing; the control's destructor clears it when it points to itself,
// so it cannot outlive its control.
kwxControl* gs_InvokingKwxControl = nullptr;

void drawLines(wxDC* dc, const wxString& text, int x, int y, int lineHeight)
{
    // The split works on UTF-8 bytes, so the text is converted there and back. With y = 4 and
    // lineHeight = 12 the third line lands at 4 + 2 * 12 = 28.
    const std::vector<std::string> lines = kwxSplitLines(text.utf8_string());
    for (std::size_t k = 0; k < lines.size(); ++k)
        dc->DrawText(wxString::FromUTF8(lines[k]), x, y + static_cast<int>(k) * lineHeight);
}
} // namespace

void weInvokedMidiLearnMenu(kwxControl* control)
{
    gs_InvokingKwxControl = control;
}

kwxControl* whichControlInvokedMidiLearnMenu()
{
    kwxControl* c = gs_InvokingKwxControl;
    gs_InvokingKwxControl = nullptr;
    return c;
}

void kwxMeasureControlText(const wxString& text, const wxFont& font, int* width, int* height)
{
    // A memory DC needs a bitmap selected before it can measure; one pixel is enough, since
    // nothing is drawn.
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    dc.SetFont(font);
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(text, &w, &h);
    *width = w;
    *height = h;
}

void kwxDrawControlText(kwxBitmap* raster, const wxString& text, int x, int y, const wxFont& font, int lineHeight,
                        const wxColour& colour)
{
    kwxMemoryDC dc(raster);
    if (!dc.IsOk())
        return;
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxTRANSPARENT);
    drawLines(&dc, text, x, y, lineHeight);
}

wxIMPLEMENT_DYNAMIC_CLASS(kwxControl, wxControl);

// These handlers are not virtual: a subclass reacts through the hooks they call, such as
// OnLDownControl. The erase handler is empty, so nothing is painted ahead of OnPaint.
wxBEGIN_EVENT_TABLE(kwxControl, wxControl)
    EVT_PAINT(kwxControl::OnPaint)
    EVT_ERASE_BACKGROUND(kwxControl::OnVisualControlEraseBackground)
    EVT_ENTER_WINDOW(kwxControl::OnMouseEnter)
    EVT_MOTION(kwxControl::OnMouseMove)
    EVT_LEAVE_WINDOW(kwxControl::OnMouseLeave)
    EVT_LEFT_DOWN(kwxControl::OnLDown)
    EVT_LEFT_UP(kwxControl::OnLUp)
    EVT_LEFT_DCLICK(kwxControl::OnDoubleClick)
    EVT_KILL_FOCUS(kwxControl::OnLostFocus)
    EVT_TIMER(KWX_RELEASE_TIMER_ID, kwxControl::OnTimerLButUp)
    EVT_RIGHT_DOWN(kwxControl::OnRDown)
    EVT_MOUSEWHEEL(kwxControl::OnScrollWheel)
    EVT_SIZE(kwxControl::OnSize)
    EVT_MOVE(kwxControl::OnMoveControl)
    // The toolkit insists that a window holding the capture hears of its loss;
    // the press stays open and the next move completes it.
    EVT_MOUSE_CAPTURE_LOST(kwxControl::OnCaptureLost)
wxEND_EVENT_TABLE()

kwxControl::kwxControl()
{
    reset();
}

kwxControl::kwxControl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                       const wxValidator& validator, const wxString& name)
{
    // Set before Create, so the window starts out with its background left to OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name);
    reset();
}

kwxControl::~kwxControl()
{
    // The toolkit requires that a window gives up the mouse capture before it is destroyed.
    // Deleting the timer stops it, so no simulated release can reach a dead control.
    mCapture.release();
    delete pReleaseTimer;
    pReleaseTimer = nullptr;
    destroyTip();
    if (gs_InvokingKwxControl == this)
        gs_InvokingKwxControl = nullptr;
    pCanvas.reset();
    pTransferChar.reset();
}

// Puts the control back to its defaults without touching the window; the skin folder, unit and tip
// text keep their values.
void kwxControl::reset()
{
    pFontBunch = std::make_unique<kwxFontBunch>(wxString());
    pCallback = nullptr;
    iBitmapWidth = 0;
    iBitmapHeight = 0;
    bDirty = true;
    pCanvas.reset();
    pTransferChar.reset();
    ppParentBitmap = nullptr;
    sValuePrintf = "%.02f %s";
    pFloatVariable = nullptr;
    pIntVariable = nullptr;
    pAutoVariable = nullptr;
    fPositionPercent = 50.0f;
    bUseTransferChar = false;
    fTransferSaturation = 0.0f;
    fTransferContrast = 0.5f;
    // Above KWX_NO_DEFAULT_LIMIT, so OnResetToDefaultValue refuses until a default is given.
    fDefaultValue = 1e20f;
    fMin = 0.0f;
    fMax = 1.0f;
    fValue = 0.0f;
    // A negative type keeps loadBitmaps from doing anything.
    iType = -1;
    fLog = -1.0f;
    bInverted = false;
    bMaxSet = false;
    bMinSet = false;
    bIntegerLocked = false;
    delete pReleaseTimer;
    pReleaseTimer = nullptr;
    iMouseX = 0;
    iMouseY = 0;
    bPressed = false;
    bMoved = true;
    iButtonReleaseMs = 500;
    bCaptureMouse = true;
    fHue = fSaturation = fLuminance = 0.0f;
    bHSLPending = false;
    bBitmapsLoaded = false;
    bMidiAwareGlobally = false;
    bMidiAware = false;
    fMovementWeight = 0.0f;
}

// Drops the old type's images before loading the new ones. While the folder is still empty the
// load does nothing, and setBitmapPath triggers it later, so the two setters can come in either
// order.
void kwxControl::setType(int number)
{
    iType = number;
    OnUnloadBitmaps();
    loadBitmaps();
}

void kwxControl::loadBitmaps()
{
    if (iType < 0 || sBitmapPath.empty())
        return;
    const bool loaded = OnLoadBitmaps();
    if (bHSLPending) {
        OnApplyHSLOnBitmaps();
        bHSLPending = false;
    }
    // Only a successful load raises the flag, and composeNow draws no face without it. A later
    // failed load does not lower it here.
    if (loaded)
        bBitmapsLoaded = true;
}

void kwxControl::setHSLModifiers(const wxString& text)
{
    float v[3];
    kwxParseSkinFloats(text.utf8_string(), v, 3);
    setHSLModifiers(v[0], v[1], v[2]);
}

// A format that fails the check is only logged and still stored. An empty one is valid and means
// no tip: splashTip then removes the one showing.
void kwxControl::setToolTip(const wxString& format, bool showNow)
{
    if (!format.empty() && !kwxIsValidValueFormat(format.utf8_string(), false))
        KWX_CONTROL_LOG(ULX_LOG_WARNING, "Tip format \"%s\" is not one number: shown as it stands",
                        static_cast<const char*>(format.utf8_str()));
    sToolTip = format;
    bToolTipLiteral = false;
    if (showNow)
        splashTip();
}

// The default "%.02f %s" has the required shape: with 0.5 and "dB" it reads "0.50 dB".
void kwxControl::setValuePrintf(const wxString& format)
{
    if (!kwxIsValidValueFormat(format.utf8_string(), true))
        KWX_CONTROL_LOG(ULX_LOG_WARNING, "Value format \"%s\" is not one number and one text: shown as it stands",
                        static_cast<const char*>(format.utf8_str()));
    sValuePrintf = format;
}

// Looks up the ancestors for the nearest notebook and takes its theme colour, which
// OnDoComposeBitmapBackground uses to fill the face when there is no parent bitmap. An invalid
// colour leaves the present one in place.
void kwxControl::solidifyBackgroundColor()
{
    for (wxWindow* w = GetParent(); w != nullptr; w = w->GetParent()) {
        if (!w->IsKindOf(wxCLASSINFO(wxNotebook)))
            continue;
        KWX_CONTROL_LOG(ULX_LOG_VERBOSE, "Slider (...)parent is a notebook.");
        const wxColour colour = static_cast<wxNotebook*>(w)->GetThemeBackgroundColour();
        if (colour.IsOk()) {
            KWX_CONTROL_LOG(ULX_LOG_VERBOSE, "Adjusting background color");
            SetBackgroundColour(colour);
        }
        return;
    }
}

bool kwxControl::Enable(bool enable)
{
    // Refresh only queues a paint, so the face is composed after the base class has switched the
    // state and takes its opacity from the new one.
    bDirty = true;
    Refresh();
    return wxControl::Enable(enable);
}

void kwxControl::refreshControl(bool updateNow)
{
    bDirty = true;
    Refresh();
    if (updateNow)
        Update();
}

void kwxControl::reflectEnabledState()
{
    // fOpacity remembers the state of the last composition: 1.0 for enabled, 0.33 for disabled. A
    // face composed at 1.0 on a control that is now disabled gives true != false and is redrawn.
    if ((fOpacity == 1.0f) != IsEnabled())
        refreshControl(false);
}

wxSize kwxControl::DoGetBestSize() const
{
    // The natural size stays 0 until a subclass or the first composition sets it; until then the
    // window's current size is the answer.
    if (iBitmapWidth != 0 && iBitmapHeight != 0)
        return wxSize(iBitmapWidth, iBitmapHeight);
    return GetSize();
}

// ---- value ------------------------------------------------------------------

void kwxControl::setValue(float v)
{
    v = kwxSanitizeFloat(v);
    // Only a change on an enabled control redraws the face; a disabled one still stores the value
    // and writes its variables.
    const bool changed = v != fValue && IsEnabled();
    // Until both limits are known the value is kept as given: no clamping, no mirror, no variable
    // written, no redraw.
    if (!bMaxSet || !bMinSet) {
        fValue = v;
        return;
    }
    // With the integer lock the upper limit is fMax + 1, which gives the last integer as much
    // travel as the others; getValue brings the result back into range.
    const float t = top();
    if (v > t)
        v = t;
    if (v < fMin)
        v = fMin;
    // The mirror top + min - v, exact in float for the values skins use.
    fValue = bInverted ? t + fMin - v : v;
    // The linked variables receive the stored form, which is the mirrored one on an inverted
    // control: with a range of 0 to 10, setValue(3) stores 7. The integer variable drops the
    // fraction.
    if (pFloatVariable != nullptr)
        *pFloatVariable = fValue;
    if (pIntVariable != nullptr)
        *pIntVariable = static_cast<std::int32_t>(fValue);
    if (pAutoVariable != nullptr)
        *pAutoVariable = fValue;
    if (!changed)
        return;
    bDirty = true;
    Refresh(true);
    // The tip is refreshed only when it belongs to this control, so a value set from elsewhere
    // does not pop one up.
    wxCriticalSectionLocker lock(g_ccProtectTip);
    if (g_kwxTipWindow != nullptr && g_kwxTipWindow->getOwner() == this)
        splashTip();
}

bool kwxControl::OnResetToDefaultValue()
{
    if (fDefaultValue > KWX_NO_DEFAULT_LIMIT)
        return false;
    setValue(fDefaultValue);
    return true;
}

float kwxControl::getValue() const
{
    // Mirroring a second time undoes the first: a stored 7 in an inverted range of 0 to 10 reads
    // as 3.
    const float u = bInverted ? top() + fMin - fValue : fValue;
    if (!bIntegerLocked)
        return u;
    // Locked to 0 to 4, the stored value runs from 0 to 5: 3.7 reads as 3, 4.7 as 4, and the end
    // stop 5.0 floors to 5 and is capped to 4. Fractional limits shrink inward, so a minimum of
    // 0.5 allows 1 at the lowest.
    return std::max(std::ceil(fMin), std::min(std::floor(u), std::floor(fMax)));
}

float kwxControl::taperPosition(float c) const
{
    return kwxTaperPosition(c, fLog);
}

float kwxControl::taperCoeff(float p) const
{
    return kwxTaperCoeff(p, fLog);
}

float kwxControl::getRadianFromCoeff(float c) const
{
    // The angle falls as the coefficient rises: taper position 0 is the start angle, and position
    // 1 lies the full travel below it.
    return KWX_ANGLE_START - taperPosition(c) * KWX_ANGLE_TRAVEL;
}

// ---- painting ------------------------------------------------------------------

void kwxControl::composeBackgroundChar()
{
    // The caller must have checked ppParentBitmap and the bitmap behind it. The map is made from
    // the patch of parent background under the control, and composeNow asks for it only while
    // there is none.
    kwxBitmap* background = *ppParentBitmap;
    const wxPoint at = GetPosition();
    const int w = iBitmapWidth > 0 ? iBitmapWidth : GetSize().x;
    const int h = iBitmapHeight > 0 ? iBitmapHeight : GetSize().y;
    if (w <= 0 || h <= 0)
        return;
    auto map = std::make_shared<kwxBitmap>(w, h);
    map->fastBlit2(background, 0, 0, w, h, at.x, at.y);
    map->composeTransferChar(fTransferSaturation, fTransferContrast);
    pTransferChar = map;
}

bool kwxControl::composeNow()
{
    kwxBitmap* background = ppParentBitmap != nullptr ? *ppParentBitmap : nullptr;
    if (bUseTransferChar && !pTransferChar && background != nullptr && background->Ok() && background->GetWidth() > 0)
        composeBackgroundChar();
    if (!pCanvas || bDirty) {
        // Without a size from the skin, the window's size at this moment becomes the natural size
        // and is kept for later compositions.
        if (iBitmapWidth == 0 || iBitmapHeight == 0) {
            const wxSize s = GetSize();
            iBitmapWidth = s.x;
            iBitmapHeight = s.y;
        }
        // When this fails bDirty stays up, so the next paint tries again.
        if (iBitmapWidth > 0 && iBitmapHeight > 0 && bBitmapsLoaded) {
            fOpacity = IsEnabled() ? 1.0f : 0.33f;
            // Loading comes before the canvas is sized, so a size that the load hook sets is
            // honoured. The opacity is set earlier still, ready for the drawing hooks.
            loadBitmaps();
            if (!pCanvas || pCanvas->GetWidth() != iBitmapWidth || pCanvas->GetHeight() != iBitmapHeight)
                pCanvas = std::make_shared<kwxBitmap>(iBitmapWidth, iBitmapHeight);
            // The order matters: the background overwrites the canvas, the face goes on top, and
            // the transfer map is applied to the finished picture, only if its size matches the
            // canvas.
            OnDoComposeBitmapBackground();
            OnDoComposeBitmap();
            if (pTransferChar && pTransferChar->GetSize() == pCanvas->GetSize())
                pCanvas->transferChar(pTransferChar.get());
            bDirty = false;
            bMoved = false;
        }
    }
    // An earlier canvas still counts, even if this call could not renew it.
    return pCanvas && pCanvas->Ok() && pCanvas->GetWidth() > 0;
}

wxVisualAttributes kwxControl::GetDefaultAttributes() const
{
    static wxVisualAttributes attributes;
    static bool known = false;
    if (!known) {
        // A control without a native window gets the base answer uncached. The first one that has
        // a window fixes the answer for the process, so a later theme change is not picked up.
        if (GetHandle() == nullptr)
            return wxControl::GetDefaultAttributes();
        attributes = wxControl::GetDefaultAttributes();
        known = true;
    }
    return attributes;
}

void kwxControl::OnPaint(wxPaintEvent&)
{
    // Made before the early return, because a paint handler must create its paint DC even when it
    // draws nothing.
    wxPaintDC dc(this);
    if (!composeNow())
        return;
    kwxDrawRaster(dc, pCanvas.get());
    // What this hook draws goes onto the screen over the blitted face and does not enter the
    // canvas.
    OnAfterBlit(&dc);
}

bool kwxControl::OnDoComposeBitmapBackground()
{
    kwxBitmap* background = ppParentBitmap != nullptr ? *ppParentBitmap : nullptr;
    if (background != nullptr && background->Ok() && background->GetWidth() > 0) {
        // The control's position in its parent is the source offset, so the face continues the
        // panel's picture without a seam.
        const wxPoint at = GetPosition();
        pCanvas->fastBlit2(background, 0, 0, pCanvas->GetWidth(), pCanvas->GetHeight(), at.x, at.y);
    } else {
        pCanvas->set(GetBackgroundColour(), true);
    }
    return true;
}

void kwxControl::drawLayeredBitmaps(kwxBitmap* background, kwxBitmap* layerA, kwxBitmap* layerB, int x, int y,
                                    int width, int height, float mix, float opacity)
{
    if (background == nullptr || background->rawPixels() == nullptr) {
        KWX_CONTROL_LOG(ULX_LOG_ERROR, "Could not access raw data of bitmap pBackground");
        return;
    }
    if (layerA == nullptr || layerA->rawPixels() == nullptr) {
        KWX_CONTROL_LOG(ULX_LOG_ERROR, "Could not access raw data of bitmap pA");
        return;
    }
    if (layerB == nullptr || layerB->rawPixels() == nullptr) {
        KWX_CONTROL_LOG(ULX_LOG_ERROR, "Could not access raw data of bitmap pB");
        return;
    }
    // The region is clipped to all three rasters.
    const int k0 = std::max(0, -x), r0 = std::max(0, -y);
    // A negative x skips layer columns: x = -5 starts at layer column 5, which lands on background
    // column 0. On the right, x = 90 on a background 100 wide leaves at most 10 columns.
    const int k1 = std::min({width, layerA->GetWidth(), layerB->GetWidth(), background->GetWidth() - x});
    const int r1 = std::min({height, layerA->GetHeight(), layerB->GetHeight(), background->GetHeight() - y});
    for (int r = r0; r < r1; ++r) {
        const unsigned char* a = layerA->at(k0, r);
        const unsigned char* b = layerB->at(k0, r);
        unsigned char* g = background->at(x + k0, y + r);
        for (int k = k0; k < k1; ++k, a += 4, b += 4, g += 4) {
            // Byte 0 of a pixel is its alpha and bytes 1 to 3 are colour. With mix 0.5, two opaque
            // layers holding 200 and 100 give 150; opacity 0.5 over a background of 50 then gives
            // 100. The background's own alpha byte is left alone.
            const float alpha = (a[0] * mix + b[0] * (1.0f - mix)) / 255.0f;
            for (int ch = 1; ch < 4; ++ch) {
                float c = (a[ch] * mix + b[ch] * (1.0f - mix)) * alpha + (1.0f - alpha) * g[ch];
                if (opacity != 1.0f)
                    c = c * opacity + g[ch] * (1.0f - opacity);
                g[ch] = static_cast<unsigned char>(std::clamp(static_cast<int>(c), 0, 255));
            }
        }
    }
}

void kwxControl::DrawMultiLineText(wxDC* dc, const wxString& text, int x, int y, int lineHeight)
{
    drawLines(dc, text, x, y, lineHeight);
}

// ---- tip ------------------------------------------------------------------------

namespace {

void hideValueTip()
{
    wxCriticalSectionLocker lock(g_ccProtectTip);
    if (g_kwxTipWindow == nullptr)
        return;
    // The global is cleared before the window is hidden and deleted, so code running during Hide
    // finds no tip instead of a dying one.
    kwxTipWindow* tip = g_kwxTipWindow;
    g_kwxTipWindow = nullptr;
    tip->Hide();
    delete tip;
}

// A modal window takes the pointer: the control under the tip never sees
// the pointer leave, so every dialog that opens takes the tip away first.
class TipDialogHook : public wxModalDialogHook
{
public:
    TipDialogHook() { Register(); }

protected:
    int Enter(wxDialog*) override
    {
        hideValueTip();
        // wxID_NONE lets the dialog open as usual; another value would be taken as its result and
        // keep it from showing.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

void hookDialogsOnce()
{
    // Once per process; it leaves the toolkit's list when this library's
    // statics go, which is before the toolkit's own.
    static TipDialogHook hook;
}

} // namespace

void kwxControl::destroyTip()
{
    hideValueTip();
}

void kwxControl::removeTip(bool)
{
    destroyTip();
}

wxString kwxControl::formatTip() const
{
    if (bToolTipLiteral)
        return sToolTip;
    // The number is getValue(), in skin units, so mirror and integer lock are already undone or
    // applied. No unit is passed, so the format has to spell it out.
    return wxString::FromUTF8(kwxFormatValue(sToolTip.utf8_string(), getValue(), std::string(), false));
}

void kwxControl::splashTip()
{
    wxCriticalSectionLocker lock(g_ccProtectTip);
    if (sToolTip.empty()) {
        destroyTip();
        return;
    }
    const wxString text = formatTip();
    const wxFont& font = *pFontBunch->getFont(12, false);
    int tw = 0, th = 0;
    kwxMeasureControlText(text, font, &tw, &th);
    // Four pixels of margin on each side, matching the text origin (4, 4) below: a text 60 wide
    // gives a tip 68 wide.
    const int w = tw + 8, h = th + 8;
    // Placed 25 pixels to the right of the last recorded pointer position.
    const wxPoint position = ClientToScreen(wxPoint(iMouseX, iMouseY)) + wxPoint(25, 0);
    auto* raster = new kwxBitmap(w, h);
    raster->set(wxColour(255, 255, 255), 0, 0, w, h, 1.0f);
    raster->drawFrame(wxColour(0, 0, 0));
    kwxDrawControlText(raster, text, 4, 4, font, 12, wxColour(0, 0, 0));
    // An existing window is moved and handed to this control as its new owner, so at most one tip
    // exists. The raster goes to the tip window on both branches and is not deleted here.
    if (g_kwxTipWindow != nullptr) {
        g_kwxTipWindow->Move(raster, position, true, this);
    } else {
        hookDialogsOnce();
        g_kwxTipWindow = new kwxTipWindow(this, raster, position, this);
        g_kwxTipWindow->postCtor();
    }
}

// A new call replaces a pending release, and a negative delay only cancels it. The timer fires
// once.
void kwxControl::simulateButtonUp(int ms)
{
    delete pReleaseTimer;
    pReleaseTimer = nullptr;
    if (ms < 0)
        return;
    pReleaseTimer = new wxTimer(this, KWX_RELEASE_TIMER_ID);
    if (!pReleaseTimer->StartOnce(ms))
        KWX_CONTROL_LOG(ULX_LOG_ERROR, "Could not start timer");
}

// ---- mouse ---------------------------------------------------------------------

void kwxControl::OnMouseEnter(wxMouseEvent& event)
{
    iMouseX = event.GetX();
    iMouseY = event.GetY();
}

void kwxControl::lostFocusSteps(wxFocusEvent& event)
{
    OnLostFocusControl(event);
    destroyTip();
}

// Shared by the real release, the timer and the release forced in OnMouseMove. Whichever comes
// first closes the press; the others find bPressed down and do nothing.
void kwxControl::leftUpSteps(wxMouseEvent& event)
{
    if (!bPressed) {
        KWX_CONTROL_LOG(ULX_LOG_VERBOSE, "Mouse was not clicked");
        return;
    }
    // The hook and the callback run while bPressed is still up, so isPressed() answers true inside
    // them.
    OnLUpControl(event);
    if (pCallback != nullptr)
        pCallback->OncbOnMouseLeftClickUp();
    // Only the capture this control took: releasing another window's would
    // leave that one on the toolkit's capture stack.
    mCapture.release();
    bPressed = false;
    // OnMouseLeave keeps the tip during a press, so a drag that ended outside the face has to
    // remove it here.
    if (!(iMouseX >= 0 && iMouseX <= iBitmapWidth && iMouseY >= 0 && iMouseY <= iBitmapHeight))
        removeTip(false);
}

void kwxControl::OnLDown(wxMouseEvent& event)
{
    KWX_CONTROL_SCOPE("OnLDown");
    // A press still open here never saw its release; the lost-focus steps let the subclass finish
    // what it had begun before the new press starts.
    if (bPressed) {
        wxFocusEvent none;
        lostFocusSteps(none);
    }
    if (GetHandle() != nullptr)
        SetFocus();
    bPressed = true;
    if (pCallback != nullptr)
        pCallback->OncbOnMouseLeftClickDown();
    OnLDownControl(event);
    // bCaptureMouse is read after the hook, so a subclass can decide for each press whether to
    // hold the pointer.
    if (bCaptureMouse)
        mCapture.take();
}

void kwxControl::OnMouseMove(wxMouseEvent& event)
{
    // The button is up although no release arrived. The press is closed before the new position is
    // recorded, so leftUpSteps judges by the previous one.
    if (bPressed && !event.LeftIsDown()) {
        KWX_CONTROL_LOG(ULX_LOG_BUG, "Missing a mouse up event. Forcing...");
        wxMouseEvent none;
        leftUpSteps(none);
    }
    // Position first, then callback and hook, which both rely on it; the tip comes last so that it
    // shows the value the hook has just set.
    event.SetPosition(mCapture.place(event));
    iMouseX = event.GetX();
    iMouseY = event.GetY();
    if (pCallback != nullptr)
        pCallback->OncbOnMouseMove();
    OnMouseMoveControl(event);
    splashTip();
}

void kwxControl::OnLUp(wxMouseEvent& event)
{
    KWX_CONTROL_SCOPE("OnLUp");
    leftUpSteps(event);
}

void kwxControl::OnTimerLButUp(wxTimerEvent&)
{
    KWX_CONTROL_SCOPE("OnTimerLButUp");
    // Dropped before the release steps, so a hook that starts another simulated release keeps its
    // new timer.
    delete pReleaseTimer;
    pReleaseTimer = nullptr;
    wxMouseEvent none;
    leftUpSteps(none);
}

void kwxControl::OnDoubleClick(wxMouseEvent& event)
{
    KWX_CONTROL_SCOPE("OnDoubleClick");
    OnDoubleClickControl(event);
}

void kwxControl::OnLostFocus(wxFocusEvent& event)
{
    KWX_CONTROL_SCOPE("OnLostFocus");
    lostFocusSteps(event);
    // The toolkit needs focus events passed on for its own bookkeeping.
    event.Skip();
}

void kwxControl::OnMouseLeave(wxMouseEvent& event)
{
    iMouseX = event.GetX();
    iMouseY = event.GetY();
    if (!bPressed)
        destroyTip();
    OnMouseLeaveControl(event);
}

void kwxControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The toolkit took the pointer away (a grab elsewhere, a modal window):
    // wx has dropped this control from its capture stack already.
    mCapture.lost();
}

void kwxControl::letParentProcessMouseEvent(wxMouseEvent& event)
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    // Goes through screen coordinates: a click at (5, 5) in a control at (30, 40) reaches the
    // parent as (35, 45). The caller's event is changed and keeps the parent's coordinates
    // afterwards.
    const wxPoint inParent = parent->ScreenToClient(ClientToScreen(event.GetPosition()));
    event.SetPosition(inParent);
    parent->GetEventHandler()->ProcessEvent(event);
}

void kwxControl::OnRDown(wxMouseEvent& event)
{
    destroyTip();
    // A subclass that handles clicks itself gets neither the menu nor the forwarding. Otherwise
    // the menu needs both MIDI flags, and without them the click goes to the parent.
    if (!OnSubclassHandlesMouseClicks()) {
        if (bMidiAwareGlobally && bMidiAware) {
            auto* menu = new wxMenu;
            menu->Append(XRCID("IDS_KWX_CONTROL_MIDI_LEARN"), wxGetTranslation("Midi learn..."), wxString());
            menu->Append(XRCID("IDS_KWX_CONTROL_MIDI_CLEAR"), wxGetTranslation("Midi clear"), wxString());
            // Recorded before the menu opens, so the handler of the chosen command can ask which
            // control it was for.
            weInvokedMidiLearnMenu(this);
            PopupMenuWrapper(this, menu);
        } else if (GetParent() != nullptr) {
            letParentProcessMouseEvent(event);
        }
    }
    OnRDownControl(event);
}

void kwxControl::OnScrollWheel(wxMouseEvent& event)
{
    // A hook that answers true uses the wheel up; the base hook answers false, so the parent can
    // scroll.
    if (!OnScrollWheelControl(event) && GetParent() != nullptr)
        GetParent()->GetEventHandler()->ProcessEvent(event);
}

void kwxControl::OnSize(wxSizeEvent& event)
{
    bDirty = true;
    event.Skip();
}

void kwxControl::OnMoveControl(wxMoveEvent& event)
{
    // The patch of background under the control has changed, so the face must be composed again.
    bDirty = true;
    bMoved = true;
    const int parentWidth = GetParent() != nullptr ? GetParent()->GetClientSize().x : 0;
    // Without a width there is no position to take: the share stays.
    if (parentWidth > 0) {
        // The horizontal centre as a share of the parent's width: 40 wide at x = 80 in a parent
        // 400 wide gives (20 + 80) * 100 / 400 = 25. A centre outside the parent is clamped to 0
        // or 100.
        const float percent =
            static_cast<float>(GetSize().x / 2 + event.GetPosition().x) * 100.0f / static_cast<float>(parentWidth);
        fPositionPercent = std::clamp(percent, 0.0f, 100.0f);
    }
    event.Skip();
}
