#pragma once
// The engine's side of the controls' gesture callback: a press on a control
// begins the host's edit gesture, the release ends it.
#include "II_miscNativeAccess.h"
#include "kwxControlCallback.h"

class kwxcControlCallback_GN : public kwxControlCallback
{
public:
    explicit kwxcControlCallback_GN(II_miscNativeAccess* engine) : m_engine(engine) {}
    void OncbOnMouseLeftClickDown() override { m_engine->beginEditGesture(); }
    void OncbOnMouseLeftClickUp() override { m_engine->endEditGesture(); }
    void OncbOnMouseMove() override {}

private:
    II_miscNativeAccess* m_engine;
};
