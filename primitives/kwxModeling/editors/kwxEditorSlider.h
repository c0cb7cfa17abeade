#pragma once
// What a skinned slider of a circuit-part editor holds, without the window:
// its range, taper, read-out format, enabled state and value, and the variable
// it writes through. An editor core owns one per slider; the dialog builds the
// control from the slider description, forwards every value the user sets to the core and
// shows what the core's slider then holds.
#include <string>

#include "kwxCrackers.h"

struct kwxEditorSliderSpec
{
    int id;              // control identifier
    const char* label;   // drawn with the slider (not translated)
    float minimum;
    float maximum;       // set before the minimum
    float taper;         // the control's fLog; below 0 linear
    const char* format;  // printf read-out of the value
    const char* tooltip; // translated by the dialog; may be null
};

class kwxEditorSlider
{
public:
    explicit kwxEditorSlider(const kwxEditorSliderSpec& spec);

    const kwxEditorSliderSpec& spec() const { return m_spec; }

    // Sanitises (with a log line), limits to the range, keeps the value and
    // writes it into the bound variable, if any.
    void setValue(float v);
    float getValue() const { return m_value; }

    // Binding takes the variable's value through setValue, so a value out of
    // range is written back limited at once. Unbound, nothing is written.
    void bind(float32le* field);
    void bind(float* shown);
    void unbind();

    // Handle travel 0..1 of a value, and the value at a travel, by the taper:
    // value = min + (max - min) (e^(k p) - 1) / (e^k - 1) for k > 0.
    double positionOf(float v) const;
    float valueAt(double position) const;
    void setPosition(double position) { setValue(valueAt(position)); }

    // The read-out as the control shows it: the format applied to the value
    // (a format without a conversion shows as it stands).
    std::string readout() const;
    const std::string& format() const { return m_format; }
    void setFormat(const std::string& f) { m_format = f; }

    bool enabled() const { return m_enabled; }
    void enable(bool on) { m_enabled = on; }

private:
    kwxEditorSliderSpec m_spec;
    std::string m_format;
    float m_value = 1.0f; // what a freshly built control holds
    float32le* m_field = nullptr;
    float* m_shown = nullptr;
    bool m_enabled = true;
};

// printf of one value; the text as it stands when it has no conversion.
std::string kwxEditorFormat(const std::string& format, double value);
