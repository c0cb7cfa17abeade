/*
 * Draws a knob from layered pictures and turns vertical pointer travel into its value, with
 * inertia. A press or double click starts a timer; each tick polls the pointer and passes it to
 * the move handler, which updates velocity and value, asks for a redraw and queues a scroll event
 * for the parent. The timer runs on after release until the knob has settled. fOwnValue holds the
 * value the knob last wrote or accepted, so a tick can tell when someone else has set it. The
 * handler at the end builds the knob from a skin's XML.
 */
#include "kwxKnob.h"

#include "kwxControlValue.h"
#include "kwxDirectories.h"
#include "kwxMessage.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

// The velocity factors in the move handler apply per tick, so changing this interval also changes
// how fast the knob coasts and animates.
const int g_iTimerUpdateMs = 10;

wxIMPLEMENT_DYNAMIC_CLASS(kwxKnob, kwxControl);

wxBEGIN_EVENT_TABLE(kwxKnob, kwxControl)
    EVT_TIMER(KWX_KNOB_TIMER_ID, kwxKnob::OnTimerUpdate)
wxEND_EVENT_TABLE()

kwxKnob::kwxKnob() : timer(this, KWX_KNOB_TIMER_ID)
{
    reset();
}

kwxKnob::kwxKnob(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                 const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxBORDER_NONE, validator, name), timer(this, KWX_KNOB_TIMER_ID)
{
    reset();
}

kwxKnob::~kwxKnob()
{
    timer.Stop();
    pBack.reset();
    pRotate.reset();
    pOverlay.reset();
    pRotateShadow.reset();
    pHandleMin.reset();
    pHandleMax.reset();
}

// Clearing the pictures together with bLoadTried lets the next OnLoadBitmaps load again. The value
// and its range are left alone.
void kwxKnob::reset()
{
    sValuePrintf = "%.02f %s";
    pBack.reset();
    pRotate.reset();
    pOverlay.reset();
    pRotateShadow.reset();
    pHandleMin.reset();
    pHandleMax.reset();
    iLastPostedInt = KWX_KNOB_NO_INT;
    timer.Stop();
    fVelocity = 0.0f;
    bAnimating = false;
    iLastMouseY = 0;
    bLoadTried = false;
}

// ---- images ------------------------------------------------------------------

bool kwxKnob::OnLoadBitmaps()
{
    if (bLoadTried || pBack || pRotate || pOverlay || pRotateShadow)
        return false;
    // Set before the files are tried, so missing pictures are reported once and not on each later
    // call.
    bLoadTried = true;
    // Pairs each file name pattern with the member it fills; type 3 looks for knob_back_3.png. A
    // file that is absent or unreadable leaves its slot empty.
    const struct
    {
        const char* name;
        std::shared_ptr<kwxBitmap>* slot;
    } images[] = {{"knob_handle_min_%d.png", &pHandleMin}, {"knob_handle_max_%d.png", &pHandleMax},
                  {"knob_back_%d.png", &pBack},             {"knob_rotate_%d.png", &pRotate},
                  {"knob_overlay_%d.png", &pOverlay},       {"knob_rotateshadow_%d.png", &pRotateShadow}};
    for (const auto& image : images) {
        const wxString path =
            g_resourceDirectory + "/" + sBitmapPath + "/" + wxString::Format(wxString(image.name), iType);
        if (!wxFileName::FileExists(path))
            continue;
        auto bitmap = std::make_shared<kwxBitmap>(path, wxBITMAP_TYPE_ANY);
        if (bitmap->Ok() && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0)
            *image.slot = bitmap;
    }
    // The handles and the shadow are optional. Even when this message appears, loading counts as
    // done and the pictures that were found are used.
    if (!pBack || !pRotate || !pOverlay)
        kwxMessage(wxOK | wxICON_ERROR, "Missing knob bitmaps for id %d", iType);
    // The turning picture counts as twice the face size: one 128 pixels wide gives a face of 64.
    if (pRotate) {
        iBitmapWidth = pRotate->GetWidth() / 2;
        iBitmapHeight = pRotate->GetHeight() / 2;
    } else if (pBack) {
        // Without a face to turn, the back image (or else the window) sets the size.
        iBitmapWidth = pBack->GetWidth();
        iBitmapHeight = pBack->GetHeight();
    }
    return true;
}

// The luminance setting reaches only the turning part; the overlay takes hue and saturation alone.
// If either picture is missing, neither is changed.
void kwxKnob::OnApplyHSLOnBitmaps()
{
    if (!pRotate || !pOverlay)
        return;
    pRotate->modulateHSL(fHue, fSaturation, 0.0f, fLuminance + 1.0f);
    pOverlay->modulateHSL(fHue, fSaturation, 0.0f, 1.0f);
}

bool kwxKnob::OnDoComposeBitmap()
{
    if (pBack && fOpacity == 1.0f)
        pCanvas->normal(pBack, 0, 0, fOpacity);
    const float c = faceCoeff();
    const float angle = getRadianFromCoeff(c);
    if (pRotate)
        pCanvas->BlitRotatedOverlayBackground(pRotate, pOverlay, pRotateShadow, KWX_ANGLE_START - angle, fOpacity);
    if (pHandleMin && pHandleMax) {
        // The handle's centre circles the face centre at 65% of the half width. For a width of 100
        // the radius is 32.5, so angle 0 puts it at (82.5, 50) and a quarter turn at (50, 17.5);
        // the sine is subtracted because rows grow downwards.
        const double r = iBitmapWidth * 0.65 * 0.5;
        const double m = iBitmapWidth * 0.5;
        const float hx = static_cast<float>(m + r * std::cos(static_cast<double>(angle)));
        const float hy = static_cast<float>(m - r * std::sin(static_cast<double>(angle)));
        const int w = pHandleMin->GetWidth(), h = pHandleMin->GetHeight();
        drawLayeredBitmaps(pCanvas.get(), pHandleMax.get(), pHandleMin.get(), static_cast<int>(hx - w / 2),
                           static_cast<int>(hy - h / 2), w, h, taperPosition(c), fOpacity);
    }
    return true;
}

// ---- dragging --------------------------------------------------------------------

void kwxKnob::postChange(float x)
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, GetId(), static_cast<int>(x), 0);
    event.SetEventObject(this);
    // Queued, so the parent's handlers run after the current tick and not in the middle of it. The
    // event carries only the whole part of the value: 3.7 arrives as 3.
    parent->GetEventHandler()->AddPendingEvent(event);
}

void kwxKnob::OnPseudoMouseMoveControl(wxMouseEvent& event)
{
    const int y = event.GetY();
    // Screen y grows downwards, so moving up gives a positive step. The last y is updated even
    // when released, where the travel itself is dropped.
    const float dy = static_cast<float>(iLastMouseY - y);
    iLastMouseY = y;
    float d = 0.01f * dy;
    // Scales travel to the range: with a span of 10, 20 pixels give 0.2 * 5 / 10 = 0.1 of the
    // position, which is one integer on a linear taper.
    if (bIntegerLocked)
        d = d * 5.0f / std::max(std::fabs(top() - fMin), 1.0f);
    if (!bPressed)
        d = 0.0f;
    // A heavier knob keeps more of its old velocity and takes less from the pointer. At weight 1 a
    // tick keeps 0.9 of the velocity and adds 0.1 of d, so a steady drag settles at d. After
    // release the factor applies twice, and 0.1 falls to 0.081 in one tick.
    const float w = fMovementWeight;
    const float k = 0.9f * w;
    float carried = fVelocity * k;
    if (!bPressed && !bAnimating)
        carried *= k;
    fVelocity = bIntegerLocked ? d : carried + (1.1f - w) * d;
    float p = taperPosition(getValueCoeff());
    if (bAnimating) {
        // The animation covers 40% of the remaining distance per tick: 0.5 away moves 0.2, then
        // 0.12. Below 0.005, or at once under integer lock, it takes the whole remainder and ends.
        const float diff = taperPosition(getValueCoeff(fTarget)) - p;
        if (bIntegerLocked || std::fabs(diff) < 0.005f) {
            fVelocity = diff;
            bAnimating = false;
        } else {
            fVelocity = 0.4f * diff;
        }
    }
    p += fVelocity;
    if (bIntegerLocked)
        fVelocity = 0.0f;
    float c = taperCoeff(p);
    if (bInverted)
        c = 1.0f - c;
    const float x = getValueFromCoeff(c);
    setValue(x);
    // Read back from fValue and not from x, so an adjustment made by setValue is not mistaken for
    // an outside change.
    fOwnValue = fValue;
    bDirty = true;
    Refresh();
    // A locked knob posts only when the integer changes: 3.2 to 3.8 redraws without an event. An
    // unlocked one posts on each tick.
    if (bIntegerLocked) {
        const int n = static_cast<int>(getValue());
        if (n == iLastPostedInt)
            return;
        iLastPostedInt = n;
    }
    postChange(x);
}

void kwxKnob::OnTimerUpdate(wxTimerEvent&)
{
    // Released, and set since the last tick by someone else: a later tick
    // would move the knob off the value just set and send a change after it.
    if (!bPressed && fValue != fOwnValue) {
        fVelocity = 0.0f;
        bAnimating = false;
        timer.Stop();
        return;
    }
    // These are screen coordinates, which is why the press handler stores a screen y as its
    // starting point.
    const wxPoint pointer = wxGetMousePosition();
    wxMouseEvent event(wxEVT_MOTION);
    event.SetPosition(pointer);
    OnPseudoMouseMoveControl(event);
    // While pressed, the timer keeps running even if the pointer rests. Coasting at weight 1 from
    // a velocity of 0.1 takes 22 ticks to fall below this limit.
    if (!bPressed && !bAnimating && std::fabs(fVelocity) < 0.001f) {
        fVelocity = 0.0f;
        timer.Stop();
    }
}

void kwxKnob::OnLDownControl(wxMouseEvent& event)
{
    iLastMouseY = GetHandle() != nullptr ? ClientToScreen(event.GetPosition()).y : event.GetY();
    // Accepts the current value as the knob's own; otherwise a release before the first tick would
    // look like an outside change.
    fOwnValue = fValue;
    if (!timer.IsRunning())
        timer.Start(g_iTimerUpdateMs, wxTIMER_CONTINUOUS);
}

void kwxKnob::OnLUpControl(wxMouseEvent&)
{
    if (!bIntegerLocked)
        return;
    // Released before the first tick: the integer it shows now.
    const int n = iLastPostedInt != KWX_KNOB_NO_INT ? iLastPostedInt : static_cast<int>(getValue());
    // Parks the value mid-integer: 4 is stored as 4.5, which still truncates to 4, so small
    // rounding in later position conversions cannot tip it to 3.
    setValue(static_cast<float>(n) + 0.5f);
    fOwnValue = fValue;
    bDirty = true;
    Refresh();
}

void kwxKnob::OnDoubleClickControl(wxMouseEvent&)
{
    // A default at or above the limit means there is none, and the double click does nothing. The
    // negated test also rejects NaN.
    if (!(fDefaultValue < KWX_NO_DEFAULT_LIMIT))
        return;
    fTarget = fDefaultValue;
    bAnimating = true;
    // Without this, a value set earlier from outside would make the first tick after release
    // cancel the animation.
    fOwnValue = fValue;
    if (!timer.IsRunning())
        timer.Start(g_iTimerUpdateMs, wxTIMER_CONTINUOUS);
}

// Unlike postChange, this runs the parent's handlers before it returns.
void kwxKnob::OnFireDefaultEvent()
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, GetId(), static_cast<int>(fValue), 0);
    event.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(event);
}

// ---- skin handler ----------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxKnobXmlHandler, wxXmlResourceHandler);

kwxKnobXmlHandler::kwxKnobXmlHandler()
{
    AddWindowStyles();
}

bool kwxKnobXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxKnob");
}

wxObject* kwxKnobXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(knob, kwxKnob)
    knob->SetBackgroundStyle(wxBG_STYLE_PAINT);
    knob->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0) | wxBORDER_NONE,
                            wxDefaultValidator, GetName());
    auto number = [this](const char* name) { return kwxParseSkinFloat(GetText(name).utf8_string()); };
    // A parameter the skin omits keeps the knob's own default. The range is applied before fValue,
    // so the initial value meets the skin's limits and not the default ones.
    if (HasParam("fLog"))
        knob->setLog(number("fLog"));
    if (HasParam("fMin"))
        knob->setMin(number("fMin"));
    if (HasParam("fMax"))
        knob->setMax(number("fMax"));
    if (HasParam("fValue"))
        knob->setInitialValue(number("fValue"));
    if (HasParam("BITMAP_PATH"))
        knob->setBitmapPath(GetText("BITMAP_PATH"));
    if (HasParam("Type"))
        knob->setType(static_cast<int>(GetLong("Type", 0)));
    if (HasParam("ValuePrintf"))
        knob->setValuePrintf(GetText("ValuePrintf"));
    if (HasParam("Unit"))
        knob->setUnit(GetText("Unit"));
    if (HasParam("INTEGER_LOCKED"))
        knob->setIntegerLocked(GetBool("INTEGER_LOCKED", false));
    if (HasParam("HSL_MODIFIERS"))
        knob->setHSLModifiers(GetText("HSL_MODIFIERS"));
    if (HasParam("kwxToolTip"))
        knob->setToolTip(GetText("kwxToolTip"), false);
    if (HasParam("midiAware"))
        knob->setMidiAware(GetBool("midiAware", false));
    // The cap keeps 1.1 - weight positive and the carried factor below 1, so drags keep their
    // direction and coasting dies out: a skin value of 1 becomes 1.05, not 1.2.
    if (HasParam("MOVEMENT_WEIGHT"))
        knob->setMovementWeight(std::min(1.05f, number("MOVEMENT_WEIGHT") * 1.2f));
    SetupWindow(knob);
    // Runs after SetupWindow, which applies the skin's common window attributes, background colour
    // included.
    knob->solidifyBackgroundColor();
    return knob;
}
