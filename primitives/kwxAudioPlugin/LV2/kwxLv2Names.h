#pragma once
// Texts the bundle shows a host: the engine's 8-bit names decoded as Latin-1,
// port symbols made from them, and Turtle literals.
#include <string>
#include <vector>

// Every byte is the Unicode code point of the same value.
std::string kwxLatin1ToUtf8(const char* latin1);

// A C identifier from a name: letters and digits lowered, every other run of
// bytes one '_', none at either end, a leading digit behind "p_"; "param" when
// nothing is left.
std::string kwxLv2SymbolFromName(const char* latin1);

// Symbols for names in order, each unique and none equal to a reserved one;
// a repeat gets "_2", "_3" ... (the first free).
std::vector<std::string> kwxLv2UniqueSymbols(const std::vector<std::string>& latin1Names,
                                             const std::vector<std::string>& reserved);

// A quoted Turtle string literal of UTF-8 text.
std::string kwxTurtleString(const std::string& utf8);

// Base64 (RFC 4648, with padding) of bytes.
std::string kwxBase64(const void* data, std::size_t size);
