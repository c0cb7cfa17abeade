/*
 * Keeps one slider value within its range, mirrors it into at most one bound variable, and
 * converts between values and handle travel. Both bind overloads read the variable and pass the
 * result through setValue, as setPosition does with valueAt's result, so limiting and write-back
 * happen in one place.
 */
#include "kwxEditorSlider.h"

#include <cmath>
#include <cstdio>

kwxEditorSlider::kwxEditorSlider(const kwxEditorSliderSpec& spec) : m_spec(spec), m_format(spec.format) {}

void kwxEditorSlider::setValue(float v)
{
    v = kwxSanitizeFloat(v);
    if (v < m_spec.minimum)
        v = m_spec.minimum;
    if (v > m_spec.maximum)
        v = m_spec.maximum;
    m_value = v;
    if (m_field != nullptr)
        *m_field = v;
    if (m_shown != nullptr)
        *m_shown = v;
}

void kwxEditorSlider::bind(float32le* field)
{
    // The other pointer is cleared before setValue runs, because setValue writes through whichever
    // pointer is set and would otherwise overwrite the previously bound variable.
    m_shown = nullptr;
    m_field = field;
    if (field != nullptr)
        setValue(field->getRaw());
}

void kwxEditorSlider::bind(float* shown)
{
    m_field = nullptr;
    m_shown = shown;
    if (shown != nullptr)
        setValue(*shown);
}

void kwxEditorSlider::unbind()
{
    m_field = nullptr;
    m_shown = nullptr;
}

double kwxEditorSlider::positionOf(float v) const
{
    const double span = double(m_spec.maximum) - double(m_spec.minimum);
    // The negated test also catches a NaN span; equal limits give 0 instead of a division by zero.
    if (!(span > 0.0))
        return 0.0;
    double c = (double(v) - double(m_spec.minimum)) / span;
    c = c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
    const double k = m_spec.taper;
    if (!(k > 0.0))
        return c;
    // Inverse of valueAt. With range 0..10 and taper 2, value 5 gives c = 0.5 and travel ln(1 +
    // 0.5 * 6.389) / 2 = 0.717.
    return std::log(1.0 + c * std::expm1(k)) / k;
}

float kwxEditorSlider::valueAt(double p) const
{
    p = p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
    const double k = m_spec.taper;
    const double c = k > 0.0 ? std::expm1(k * p) / std::expm1(k) : p;
    const double v = double(m_spec.minimum) + (double(m_spec.maximum) - double(m_spec.minimum)) * c;
    return static_cast<float>(v);
}

std::string kwxEditorSlider::readout() const
{
    return kwxEditorFormat(m_format, m_value);
}

std::string kwxEditorFormat(const std::string& format, double value)
{
    char buffer[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    // A negative result is a formatting error; text beyond 127 characters is cut instead.
    if (n < 0)
        return format;
    return buffer;
}
