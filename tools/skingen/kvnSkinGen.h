#pragma once
// The product's skin, drawn at build time: every control image in its
// numbered types, the panel backgrounds, the shell's pictures and the XRC.
#include <string>
#include <vector>

namespace kvnskin {

// The name on the chain header's plate and on the splash picture: the effect
// name that window titles, the about window and hosts show, in capitals.
inline constexpr const char* kProductPlate = "KORVANTI LXPR";

struct SkinFile
{
    std::string name; // below <data>/skins
    int width;
    int height;
};

// Draws every image into <dataFolder>/skins (created when missing) and answers
// what it wrote, in writing order; throws std::runtime_error on a failed write.
std::vector<SkinFile> writeSkin(const std::string& dataFolder);

// Composes review sheets (skin-*.png) from the files of a written skins folder.
// Answers the names of the sheets written.
std::vector<std::string> writeSheets(const std::string& skinsFolder, const std::string& outFolder);

// The program's desktop icon, size x size pixels, as PNG bytes.
std::vector<unsigned char> drawAppIcon(int size);

// The ".qgf" form of a PNG file's bytes; empty when the bytes do not decode
// or the encoder fails, in which case no ".qgf" file is written.
std::vector<unsigned char> encodeQgf(const std::vector<unsigned char>& png);

} // namespace kvnskin
