#pragma once
// A static curve y = f(x) that a lookup table samples once while its owner is
// prepared; the audio path then reads the table instead of the curve.

template <typename T, int n>
class kwxcLutTransferFunction
{
public:
    virtual T transferFunction(T x) = 0;

protected:
    // Curves are never deleted through this base.
    ~kwxcLutTransferFunction() = default;
};
