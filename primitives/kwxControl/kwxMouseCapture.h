#pragma once
// One window's hold on the mouse while a button is down, kept balanced with
// the toolkit's capture stack.
//
// wxWidgets pushes a window on its capture stack at every CaptureMouse, also
// when the toolkit has nothing to grab with (a window not realised yet) and
// the grab fails; HasCapture() is then false, so a release that asks
// HasCapture() first leaves the window on the stack, and the next lost
// capture notifies it, dead or alive. So: capture only when the toolkit can
// grab, release exactly what was captured, and forget the hold when the
// toolkit takes it away (wxEVT_MOUSE_CAPTURE_LOST, where wx has already
// dropped the window from its stack).
class wxMouseEvent;
class wxPoint;
class wxWindow;

class kwxMouseCapture
{
public:
    explicit kwxMouseCapture(wxWindow* owner) : m_owner(owner) {}
    ~kwxMouseCapture() { release(); }
    kwxMouseCapture(const kwxMouseCapture&) = delete;
    kwxMouseCapture& operator=(const kwxMouseCapture&) = delete;

    // Captures the mouse unless already held or the window cannot grab it
    // (not shown on screen, or no toolkit window yet). True while held.
    bool take();
    // Gives back a hold taken by take(); nothing otherwise.
    void release();
    // The toolkit ended the capture: wx has removed the window from its stack.
    void lost() { m_held = false; }
    bool held() const { return m_held; }

    // Where a motion of the hold puts the pointer, in the owner's client
    // coordinates. wx grabs with motion hints: GTK hands on one motion, drops
    // those that come before it was handled, and gives the handled one its
    // own, earlier place; a drag that stops there would stay short of the
    // pointer. So while held with the left button really down this is the
    // pointer's place now; otherwise (a motion the program made) the event's.
    wxPoint place(const wxMouseEvent& event) const;

    // Whether the toolkit has a window the grab of window would use.
    static bool canGrab(wxWindow* window);

private:
    wxWindow* m_owner;
    bool m_held = false;
};
