#pragma once
// kwxKnob: the rotary control of the module panels. The face turns through
// 270 degrees (optionally a handle travels on a circle and cross-fades between
// two images); it is dragged vertically. While the button is down, and while
// the knob still coasts, a 10 ms timer samples the pointer and moves the knob
// in taper space with inertia; a double click glides it to its default.
// Integer-locked knobs step through whole numbers and report only changes.
// Every change is posted to the parent as wxEVT_SCROLL_THUMBTRACK.
#include "kwxControl.h"

#include <wx/xrc/xmlres.h>

#include <cmath>

// Timer identifier and period of the drag timer.
constexpr int KWX_KNOB_TIMER_ID = 100;
extern const int g_iTimerUpdateMs;
// The integer an integer-locked knob reported last, before it reported one.
constexpr int KWX_KNOB_NO_INT = 268435455;

class kwxKnob : public kwxControl
{
public:
    kwxKnob();
    kwxKnob(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            long style = 0, const wxValidator& validator = wxDefaultValidator,
            const wxString& name = wxControlNameStr);
    ~kwxKnob() override;

    void reset();
    void OnTimerUpdate(wxTimerEvent& event);
    // One drag step for a pointer at the event's position, in screen coordinates.
    void OnPseudoMouseMoveControl(wxMouseEvent& event);

    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMouseMoveControl(wxMouseEvent&) override {}
    void OnDoubleClickControl(wxMouseEvent& event) override;
    void OnApplyHSLOnBitmaps() override;
    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;
    void OnFireDefaultEvent() override;

    // State for panels, tests and the screenshots.
    float getVelocity() const { return fVelocity; }
    bool isAnimating() const { return bAnimating; }
    bool isTimerRunning() const { return timer.IsRunning(); }
    int getLastPostedInt() const { return iLastPostedInt; }
    bool hasHandle() const { return pHandleMin && pHandleMax; }
    // The linear coefficient the face shows: an integer-locked knob shows the
    // nearest whole number (halves rounding down).
    float faceCoeff() const { return bIntegerLocked ? getValueCoeff(std::ceil(fValue - 0.5f)) : getValueCoeff(); }
    // Press state and the pointer's height at the previous tick, as a press
    // through the toolkit leaves them.
    void setPressedForTest(bool pressed, int screenY)
    {
        bPressed = pressed;
        iLastMouseY = screenY;
    }

private:
    void postChange(float x);

    std::shared_ptr<kwxBitmap> pBack;
    std::shared_ptr<kwxBitmap> pRotate;
    std::shared_ptr<kwxBitmap> pOverlay;
    std::shared_ptr<kwxBitmap> pRotateShadow;
    std::shared_ptr<kwxBitmap> pHandleMin;
    std::shared_ptr<kwxBitmap> pHandleMax;
    int iLastPostedInt = KWX_KNOB_NO_INT;
    wxTimer timer;
    float fVelocity = 0.0f;
    bool bAnimating = false;
    float fTarget = 0.0f;
    int iLastMouseY = 0;
    // The value the knob itself gave last: another (a preset shown, the host)
    // ends a coast or a glide.
    float fOwnValue = 0.0f;
    // Images are looked for once: a second look would only repeat the message.
    bool bLoadTried = false;

    wxDECLARE_DYNAMIC_CLASS(kwxKnob);
    wxDECLARE_EVENT_TABLE();
};

class kwxKnobXmlHandler : public wxXmlResourceHandler
{
public:
    kwxKnobXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxKnobXmlHandler);
};
