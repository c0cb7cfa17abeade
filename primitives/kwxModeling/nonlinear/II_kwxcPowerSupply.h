#pragma once
// What the tweak overview's supply meter sees of a power supply.

class II_kwxcPowerSupply
{
public:
    virtual float getStatus() = 0;
    virtual float getDipVoltage() = 0;
    virtual float getEffectivness() = 0;

protected:
    ~II_kwxcPowerSupply() = default;
};
