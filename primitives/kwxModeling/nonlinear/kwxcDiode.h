#pragma once
// Soft clipping curve of a diode pair: linear up to the threshold, logarithmic
// above it with slope 1 at the knee. It acts on magnitudes; the owner restores
// the sign. Tabulated in 8192 bins over 0..30 and smoothed once.
#include "kwxCrackers.h"
#include "kwxcAutoLut.h"
#include "kwxcLutTransferFunction.h"

struct DIODE_SET
{
    float32le threshold;   // input level below which the curve is linear
    float32le curveFactor; // how fast the curve bends above the threshold
    boolxe normalise;      // scale the table so that its last entry is 10
    int32le type;          // diode template number
    int32le reserved[16];
};
static_assert(sizeof(DIODE_SET) == 80);

template <typename T, int n>
class kwxcDiode : public kwxcLutTransferFunction<T, n>
{
public:
    static constexpr int kBins = 8192;
    static constexpr int kTemplates = 11;

    kwxcDiode();
    virtual ~kwxcDiode();

    T transferFunction(T x) override;

    // Writes normalise = false and the type; types 1..11 also set threshold and
    // curve factor, other types leave them as they are.
    static void loadTemplate(int type, DIODE_SET& set);

    // Copies the record, builds and smooths the table. Allocates: not for the
    // audio thread.
    void setup(const DIODE_SET* set);

    T fromVolt() const { return T(0); }

    // RT: the curve at a magnitude.
    T lookup(T magnitude) const { return lut.lookupUpValue(magnitude, 0); }

    DIODE_SET diodeSet{};                   // copy of the last record
    kwxcAutoLut<kBins, 1, T, n> lut;        // the smoothed curve
    T k1 = 0;                               // curve factor
    T k2 = 1;                               // 1 / k1, or 1 when k1 is 0
    T a = 0;                                // threshold
    T top = 30;                             // upper end of the table's range

private:
    void smoothTable();
};
