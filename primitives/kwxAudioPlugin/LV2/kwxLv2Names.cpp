/*
 * Turns the engine's 8-bit names and raw bytes into text that LV2 and Turtle accept. Port symbols
 * are built in two steps: a name is first reduced to a plain identifier, then numbered until it
 * differs from the reserved symbols and from those already given out. The functions keep no state
 * between calls, so the same names in the same order give the same symbols again.
 */
#include "kwxLv2Names.h"

#include <algorithm>
#include <cstdio>

std::string kwxLatin1ToUtf8(const char* latin1)
{
    std::string out;
    if (latin1 == nullptr)
        return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(latin1); *p != 0; ++p) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p));
        } else {
            // Latin-1 stops at 0xFF, so two UTF-8 bytes are enough: 0xE9 gives 0xC0 | 3 = 0xC3 and
            // 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (*p >> 6)));
            out.push_back(static_cast<char>(0x80 | (*p & 0x3F)));
        }
    }
    return out;
}

std::string kwxLv2SymbolFromName(const char* latin1)
{
    std::string s;
    bool gap = false;
    if (latin1 != nullptr) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(latin1); *p != 0; ++p) {
            const unsigned char c = *p;
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum) {
                gap = true;
                continue;
            }
            // The underscore is written only once another letter or digit follows, which keeps it
            // off both ends: "Osc 1: Pitch)" becomes "osc_1_pitch".
            if (gap && !s.empty())
                s.push_back('_');
            gap = false;
            s.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
    }
    if (s.empty())
        return "param";
    // A symbol may not begin with a digit, so "2nd" becomes "p_2nd".
    if (s[0] >= '0' && s[0] <= '9')
        s = "p_" + s;
    return s;
}

std::vector<std::string> kwxLv2UniqueSymbols(const std::vector<std::string>& latin1Names,
                                             const std::vector<std::string>& reserved)
{
    std::vector<std::string> taken = reserved;
    std::vector<std::string> out;
    out.reserve(latin1Names.size());
    const auto isTaken = [&taken](const std::string& s) {
        return std::find(taken.begin(), taken.end(), s) != taken.end();
    };
    for (const std::string& name : latin1Names) {
        const std::string base = kwxLv2SymbolFromName(name.c_str());
        std::string symbol = base;
        // Numbered symbols are checked as well, since a name can already look like one: "Cutoff",
        // "Cutoff", "Cutoff 2" give "cutoff", "cutoff_2", "cutoff_2_2".
        for (int n = 2; isTaken(symbol); ++n)
            symbol = base + "_" + std::to_string(n);
        taken.push_back(symbol);
        out.push_back(symbol);
    }
    return out;
}

std::string kwxTurtleString(const std::string& utf8)
{
    std::string out = "\"";
    for (const char ch : utf8) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(ch));
                out += esc;
            } else {
                out.push_back(ch);
            }
        }
    }
    return out + "\"";
}

std::string kwxBase64(const void* data, std::size_t size)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for sizes 0 and 1. Empty input
    // passes both tails and gives an empty string.
    for (; i + 2 < size; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out.push_back(kDigits[(v >> 18) & 63]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(kDigits[(v >> 6) & 63]);
        out.push_back(kDigits[v & 63]);
    }
    if (i + 1 == size) {
        // One byte left fills two digits and two pads: 0x4D gives the indices 19 and 16, so
        // "TQ==".
        const unsigned v = p[i] << 16;
        out.push_back(kDigits[(v >> 18) & 63]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out += "==";
    } else if (i + 2 == size) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out.push_back(kDigits[(v >> 18) & 63]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(kDigits[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}
