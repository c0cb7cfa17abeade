#pragma once
// How a skinned control reports the user's gestures to whoever drives it (the
// engine turns a press and its release into the host's edit gesture). Free of
// the GUI toolkit, so that the engine can implement it headless.
class kwxControlCallback
{
public:
    virtual ~kwxControlCallback() = default;
    // The left button went down on a control.
    virtual void OncbOnMouseLeftClickDown() = 0;
    // It was released.
    virtual void OncbOnMouseLeftClickUp() = 0;
    // The pointer moved over a control.
    virtual void OncbOnMouseMove() = 0;
};
