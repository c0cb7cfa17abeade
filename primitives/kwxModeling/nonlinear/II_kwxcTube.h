#pragma once
// What the tube editor and the tweak overview see of a tube stage.
#include "kwxTubeSet.h"

class II_kwxcTube
{
public:
    virtual void setup(float sampleRate, TUBE_SET* set) = 0;
    virtual void loadTemplateII(int n, TUBE_SET& set) = 0;
    virtual float getMillerFrequency() { return -1.0f; }
    virtual float getBypassFrequency() { return -1.0f; }
    virtual float getBypassDB() { return -1.0f; }
    // Live meters; the stages answer 0.
    virtual float getRuntimeDistPositive() { return 0.0f; }
    virtual float getRuntimeDistNegative() { return 0.0f; }
    virtual float getRuntimeSwing() { return 0.0f; }
    virtual float getRuntimeActivity() { return 0.0f; }
    virtual float getRuntimeLevel() { return 0.0f; }

protected:
    ~II_kwxcTube() = default;
};
