/*
 * Converts between skin text, control values and positions along a control's travel, without any
 * window. Number parsing goes through parseOne, which reports progress by the position it returns,
 * so a caller sees the end of the numbers when that position stands still. Formats from a skin are
 * checked by kwxIsValidValueFormat before kwxFormatValue lets printf see them.
 */
#include "kwxControlValue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

float kwxTaperPosition(float c, float a)
{
    // A taper of 0 would divide zero by zero: it is linear like a negative one.
    if (!(a > 0.0f))
        return c;
    // Worked in double to keep precision. For a = 2 and c = 0.5: ln(1 + 0.5 * 6.389) / 2 = 0.717,
    // so low values get more of the travel.
    const double ea = std::exp(static_cast<double>(a));
    return static_cast<float>(std::log(1.0 + static_cast<double>(c) * (ea - 1.0)) / a);
}

float kwxTaperCoeff(float p, float a)
{
    if (!(a > 0.0f))
        return p;
    // Undoes the example above: a = 2 and p = 0.717 give 3.19 / 6.389, about 0.5.
    const double c = (std::exp(static_cast<double>(a) * p) - 1.0) / (std::exp(static_cast<double>(a)) - 1.0);
    return static_cast<float>(c < 0.0 ? 0.0 : c > 1.0 ? 1.0 : c);
}

namespace {

// Parses one number at text[pos]; answers the position after it, or pos when
// there is none.
std::size_t parseOne(const std::string& text, std::size_t pos, float& out)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    std::size_t start = pos;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off here and applied at the end.
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        negative = text[start] == '-';
        ++start;
    }
    double value = 0.0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Answering the original pos, even after skipped white space, is the signal for "no number";
    // out stays untouched.
    if (result.ec == std::errc::invalid_argument || result.ptr == first)
        return pos;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; atof saturates (or underflows).
        value = 0.0;
        const std::string digits(first, result.ptr);
        value = std::strtod(digits.c_str(), nullptr);
    }
    out = static_cast<float>(negative ? -value : value);
    if (!std::isfinite(out))
        out = 0.0f; // "inf", "nan" and numbers beyond float are no skin numbers
    return static_cast<std::size_t>(result.ptr - text.data());
}

} // namespace

float kwxParseSkinFloat(const std::string& text)
{
    float v = 0.0f;
    // The result can be ignored: without a number v keeps its 0.
    parseOne(text, 0, v);
    return v;
}

int kwxParseSkinFloats(const std::string& text, float* out, int n)
{
    std::size_t pos = 0;
    int read = 0;
    // Clearing first means a short text leaves zeros: "1 2 x" with n = 4 gives 1, 2, 0, 0 and
    // answers 2. The array must have room for n.
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;
    while (read < n) {
        float v = 0.0f;
        const std::size_t next = parseOne(text, pos, v);
        if (next == pos)
            break;
        out[read++] = v;
        pos = next;
    }
    return read;
}

namespace {

// Reads one conversion at format[i] == '%'; answers its letter ('%' for "%%",
// 0 for anything not allowed) and moves i past it.
char conversion(const std::string& f, std::size_t& i)
{
    ++i;
    if (i < f.size() && f[i] == '%') {
        ++i;
        return '%';
    }
    // A '*' is not among the flags or digits, so it ends up as the letter and is refused; it would
    // make printf take an argument that nobody passes.
    while (i < f.size() && std::string("-+ #0").find(f[i]) != std::string::npos)
        ++i;
    int digits = 0;
    // At most three digits count; a fourth would be read as the letter and refused, which bounds
    // width and precision.
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && digits < 3) {
        ++i;
        ++digits;
    }
    if (i < f.size() && f[i] == '.') {
        ++i;
        digits = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && digits < 3) {
            ++i;
            ++digits;
        }
    }
    if (i >= f.size())
        return 0;
    const char letter = f[i++];
    if (std::string("fFeEgGaAs").find(letter) == std::string::npos)
        return 0;
    return letter;
}

} // namespace

bool kwxIsValidValueFormat(const std::string& format, bool withUnit)
{
    // With a unit, "%.1f %s" passes, while "%s %.1f", "%.1f %5s" and "%d" fail.
    int floats = 0, strings = 0;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        const std::size_t at = i;
        const char c = conversion(format, i);
        if (c == '%')
            continue;
        if (c == 0)
            return false;
        if (c == 's') {
            // Only a bare %s, and only after the number.
            if (!withUnit || floats != 1 || strings != 0 || i - at != 2)
                return false;
            ++strings;
            continue;
        }
        if (floats != 0)
            return false;
        ++floats;
    }
    // A format that writes its unit itself ("%.02f Hz") takes no %s.
    return floats == 1 && strings <= (withUnit ? 1 : 0);
}

std::string kwxFormatValue(const std::string& format, double value, const std::string& unit, bool withUnit)
{
    // This check must come first: printf trusts the format to match the arguments, and another
    // conversion would read something that was not passed.
    if (!kwxIsValidValueFormat(format, withUnit))
        return format;
    char buffer[512];
    int n;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // A format without %s is fine here too, as printf ignores surplus arguments. Text beyond 511
    // characters is cut.
    if (withUnit)
        n = std::snprintf(buffer, sizeof buffer, format.c_str(), value, unit.c_str());
    else
        n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    if (n < 0)
        return format;
    return buffer;
}

std::vector<std::string> kwxSplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        // Only the line feed is removed; a carriage return before it stays in the piece.
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}
