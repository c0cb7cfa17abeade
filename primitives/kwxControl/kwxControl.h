#pragma once
// kwxControl: the base of every skinned control. One float value with a
// range, a taper, an integer lock and inversion; a face composed in software
// over the patch of the parent panel's background that the control covers;
// the left-button press/drag/release protocol with a gesture callback; the
// floating value tip; the right-click MIDI learn menu. Subclasses load their
// skin images and draw their face through the hooks below. GUI thread only.
#include "kwxBitmap.h"
#include "kwxControlCallback.h"
#include "kwxCrackers.h"
#include "kwxFontBunch.h"
#include "kwxMouseCapture.h"

#include <wx/control.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>

class wxDC;
class wxMenu;
class kwxControl;
class kwxTipWindow;

// The one floating value tip of the process (null when none is shown) and the
// lock that guards it.
extern kwxTipWindow* g_kwxTipWindow;
extern wxCriticalSection g_ccProtectTip;

// Timer identifier of the simulated button release.
constexpr int KWX_RELEASE_TIMER_ID = 436;
// "No default value": any default above this means there is none.
constexpr float KWX_NO_DEFAULT_LIMIT = 1e18f;

// Modifier keys play no part in this system.
inline bool kwxIsShiftDown() { return false; }
inline bool kwxIsCtrlDown() { return false; }

// The control that opened the MIDI learn menu last; asking clears it.
void weInvokedMidiLearnMenu(kwxControl* control);
kwxControl* whichControlInvokedMidiLearnMenu();

// Text drawn with the toolkit into a raster (the value tip), in a font of a
// control's font cache; every line of the text.
void kwxMeasureControlText(const wxString& text, const wxFont& font, int* width, int* height);
void kwxDrawControlText(kwxBitmap* raster, const wxString& text, int x, int y, const wxFont& font, int lineHeight,
                        const wxColour& colour);

class kwxControl : public wxControl
{
public:
    kwxControl();
    kwxControl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = 0, const wxValidator& validator = wxDefaultValidator,
               const wxString& name = wxControlNameStr);
    ~kwxControl() override;

    // ---- set-up --------------------------------------------------------------
    void reset();
    void setType(int number);
    void loadBitmaps();
    void setHSLModifiers(const wxString& text);
    void setHSLModifiers(float hue, float saturation, float luminance)
    {
        fHue = hue;
        fSaturation = saturation;
        fLuminance = luminance;
        bHSLPending = true;
        OnApplyHSLOnBitmaps();
        bHSLPending = false;
    }
    void setToolTip(const wxString& format, bool showNow);
    // A tip shown as it stands: names and hints, never taken as a format.
    void setToolTipText(const wxString& text, bool showNow)
    {
        sToolTip = text;
        bToolTipLiteral = true;
        if (showNow)
            splashTip();
    }
    void setUnit(const wxString& unit) { sUnit = unit; }
    // Stores the folder without one trailing separator, then loads.
    void setBitmapPath(const wxString& path)
    {
        sBitmapPath = path;
        if (!sBitmapPath.empty() && (sBitmapPath.Last() == '/' || sBitmapPath.Last() == '\\'))
            sBitmapPath.RemoveLast();
        loadBitmaps();
    }
    // Formats from the skin are checked; one that is not allowed is shown
    // literally and logged.
    void setValuePrintf(const wxString& format);
    void setAutoVariable(float32le* field)
    {
        pAutoVariable = field;
        // The stored bits, so that a bad field is logged as it is replaced.
        setValue(kwxSanitizeFloat(field->getRaw()));
    }
    void setFloatVariable(float* v) { pFloatVariable = v; }
    void setIntVariable(std::int32_t* v) { pIntVariable = v; }
    void solidifyBackgroundColor();
    bool Enable(bool enable = true) override;
    void refreshControl(bool updateNow);
    // Recomposes a face composed while the control's enabled state was the
    // other one: enabling a parent reaches no child's Enable.
    void reflectEnabledState();

    // ---- panel hand-over ---------------------------------------------------------
    // What a panel gives each of its controls once they exist.
    void setParentBitmap(kwxBitmap** parentBitmap)
    {
        const bool changed = ppParentBitmap != parentBitmap;
        ppParentBitmap = parentBitmap;
        OnSetParentWindowBitmap();
        if (changed)
            refreshControl(false);
    }
    void setCallback(kwxControlCallback* callback) { pCallback = callback; }
    void setMidiAwareGlobally(bool on) { bMidiAwareGlobally = on; }
    void setMidiAware(bool on) { bMidiAware = on; }
    void setUseTransferChar(bool on, float saturation, float contrast)
    {
        bUseTransferChar = on;
        fTransferSaturation = saturation;
        fTransferContrast = contrast;
    }

    // ---- value ---------------------------------------------------------------
    void setMin(float m)
    {
        bMinSet = true;
        if (bMaxSet && m > fMax) {
            fMin = fMax;
            fMax = m;
            bInverted = true;
        } else {
            fMin = m;
        }
    }
    void setMax(float m)
    {
        bMaxSet = true;
        if (bMinSet && m < fMin) {
            fMax = fMin;
            fMin = m;
            bInverted = true;
        } else {
            fMax = m;
        }
    }
    void setValue(float v);
    void setInitialValue(float v)
    {
        setValue(v);
        fDefaultValue = v;
    }
    void setInitialValue(float v, float defaultValue)
    {
        setValue(v);
        fDefaultValue = defaultValue;
    }
    bool OnResetToDefaultValue();
    // The value in skin units (mirror undone, integer lock applied).
    float getValue() const;
    float getValueCoeff() const { return getValueCoeff(fValue); }
    float getValueCoeff(float x) const { return (x - fMin) / (top() - fMin); }
    float getValueFromCoeff(float c) const { return fMin + c * (top() - fMin); }
    float getRadianFromCoeff(float c) const;
    // Taper position of a linear coefficient and back.
    float taperPosition(float c) const;
    float taperCoeff(float p) const;

    // ---- read-back for panels, tests and the screenshots ----------------------------
    float getStoredValue() const { return fValue; }
    float getMin() const { return fMin; }
    float getMax() const { return fMax; }
    bool isInverted() const { return bInverted; }
    bool isIntegerLocked() const { return bIntegerLocked; }
    void setIntegerLocked(bool on) { bIntegerLocked = on; }
    void setLog(float a) { fLog = a; }
    float getLog() const { return fLog; }
    float getDefaultValue() const { return fDefaultValue; }
    float getMovementWeight() const { return fMovementWeight; }
    void setMovementWeight(float w) { fMovementWeight = w; }
    float getPositionPercent() const { return fPositionPercent; }
    bool isDirty() const { return bDirty; }
    bool isPressed() const { return bPressed; }
    bool areBitmapsLoaded() const { return bBitmapsLoaded; }
    int getType() const { return iType; }
    const wxString& getBitmapPath() const { return sBitmapPath; }
    const wxString& getUnit() const { return sUnit; }
    const wxString& getValuePrintf() const { return sValuePrintf; }
    const wxString& getToolTipFormat() const { return sToolTip; }
    // The best size as the control computes it now (the toolkit caches its own).
    wxSize getBestSizeNow() const { return DoGetBestSize(); }
    wxSize getNaturalSize() const { return wxSize(iBitmapWidth, iBitmapHeight); }
    kwxControlCallback* getCallback() const { return pCallback; }
    // The face as last composed (may be null).
    const kwxBitmap* getCanvas() const { return pCanvas.get(); }
    // The control's toolkit fonts (the tip's, a label's), for the system GUI face.
    kwxFontBunch* getFontBunch() const { return pFontBunch.get(); }
    // Composes the face now when it is dirty (what a paint does before it
    // blits); answers whether a valid canvas exists afterwards.
    bool composeNow();
    // The tip's text for the current value.
    virtual wxString formatTip() const;
    // Last recorded pointer position, client coordinates.
    wxPoint getMousePosition() const { return wxPoint(iMouseX, iMouseY); }
    void setMousePosition(const wxPoint& p)
    {
        iMouseX = p.x;
        iMouseY = p.y;
    }

    // ---- tip, timers, menu and drawing helpers ---------------------------------
    void splashTip();
    void removeTip(bool);
    void simulateButtonUp(int ms);
    // The delay of the pending simulated release, or -1 when none is pending.
    int pendingReleaseMs() const { return pReleaseTimer != nullptr && pReleaseTimer->IsRunning() ? pReleaseTimer->GetInterval() : -1; }
    void drawLayeredBitmaps(kwxBitmap* background, kwxBitmap* layerA, kwxBitmap* layerB, int x, int y, int width,
                            int height, float mix, float opacity);
    void drawLayeredBitmaps(const std::shared_ptr<kwxBitmap>& background, const std::shared_ptr<kwxBitmap>& layerA,
                            const std::shared_ptr<kwxBitmap>& layerB, int x, int y, int width, int height, float mix,
                            float opacity)
    {
        drawLayeredBitmaps(background.get(), layerA.get(), layerB.get(), x, y, width, height, mix, opacity);
    }
    void DrawMultiLineText(wxDC* dc, const wxString& text, int x, int y, int lineHeight);
    void letParentProcessMouseEvent(wxMouseEvent& event);

    // ---- hooks of the subclasses ---------------------------------------------------
    virtual void OnSetParentWindowBitmap() {}
    virtual void OnAfterBlit(wxDC*) {}
    virtual void OnLostFocusControl(wxFocusEvent&) {}
    virtual void OnLDownControl(wxMouseEvent&) {}
    virtual void OnRDownControl(wxMouseEvent&) {}
    virtual void OnLUpControl(wxMouseEvent&) {}
    virtual void OnMouseMoveControl(wxMouseEvent&) {}
    virtual void OnDoubleClickControl(wxMouseEvent&) {}
    virtual void OnMouseLeaveControl(wxMouseEvent&) {}
    virtual bool OnScrollWheelControl(wxMouseEvent&) { return false; }
    virtual bool OnSubclassHandlesMouseClicks() { return false; }
    virtual void OnApplyHSLOnBitmaps() {}
    virtual bool OnLoadBitmaps() { return false; }
    virtual bool OnUnloadBitmaps() { return true; }
    virtual bool OnDoComposeBitmapBackground();
    virtual bool OnDoComposeBitmap() { return true; }
    virtual void OnFireDefaultEvent() {}

    // ---- event handlers (entered through the event table) ------------------------------
    void OnPaint(wxPaintEvent& event);
    // The toolkit's theme asked once for all skinned controls: every paint
    // context and font lookup asked it again, a tenth of building a rack.
    wxVisualAttributes GetDefaultAttributes() const override;
    void OnVisualControlEraseBackground(wxEraseEvent&) {}
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnLDown(wxMouseEvent& event);
    void OnLUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnLostFocus(wxFocusEvent& event);
    void OnTimerLButUp(wxTimerEvent& event);
    void OnRDown(wxMouseEvent& event);
    void OnScrollWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMoveControl(wxMoveEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

protected:
    wxSize DoGetBestSize() const override;
    float top() const { return bIntegerLocked ? fMax + 1.0f : fMax; }
    // Hides and destroys the tip window, under the tip lock.
    static void destroyTip();
    void composeBackgroundChar();

    wxString sBitmapPath;
    std::unique_ptr<kwxFontBunch> pFontBunch;
    kwxControlCallback* pCallback = nullptr;
    int iBitmapWidth = 0;
    int iBitmapHeight = 0;
    float fOpacity = 1.0f;
    bool bDirty = true;
    std::shared_ptr<kwxBitmap> pCanvas;
    std::shared_ptr<kwxBitmap> pTransferChar;
    kwxBitmap** ppParentBitmap = nullptr;
    wxString sUnit;
    wxString sValuePrintf;
    float* pFloatVariable = nullptr;
    std::int32_t* pIntVariable = nullptr;
    float32le* pAutoVariable = nullptr;
    float fPositionPercent = 50.0f;
    bool bUseTransferChar = false;
    float fTransferSaturation = 0.0f;
    float fTransferContrast = 0.5f;
    float fDefaultValue = 1e20f;
    float fMin = 0.0f;
    float fMax = 1.0f;
    float fValue = 0.0f;
    int iType = -1;
    float fLog = -1.0f;
    bool bInverted = false;
    bool bMaxSet = false;
    bool bMinSet = false;
    bool bIntegerLocked = false;
    wxTimer* pReleaseTimer = nullptr;
    int iMouseX = 0;
    int iMouseY = 0;
    bool bPressed = false;
    bool bMoved = true;
    int iButtonReleaseMs = 500;
    bool bCaptureMouse = true;
    kwxMouseCapture mCapture{this}; // held from a press to its release
    float fHue = 0.0f;
    float fSaturation = 0.0f;
    float fLuminance = 0.0f;
    bool bHSLPending = false;
    bool bBitmapsLoaded = false;
    wxString sToolTip;
    bool bToolTipLiteral = false;
    bool bMidiAwareGlobally = false;
    bool bMidiAware = false;
    float fMovementWeight = 0.0f;

private:
    void leftUpSteps(wxMouseEvent& event);
    void lostFocusSteps(wxFocusEvent& event);

    wxDECLARE_DYNAMIC_CLASS(kwxControl);
    wxDECLARE_EVENT_TABLE();
};
