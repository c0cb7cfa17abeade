#pragma once
// The bundle's Turtle files: the manifest, the two plug-ins' descriptions and
// one preset per bank program. Pure text from the engine's description, so
// that the generator only has to ask the engine.
#include "kwxLv2Parameters.h"

#include <string>
#include <vector>

struct kwxLv2Program
{
    int number = 0;         // position in the bank
    std::string name;       // UTF-8
    std::vector<char> chunk; // the engine's program block
};

// A Turtle number: shortest decimal that reads back as the same float.
std::string kwxTurtleNumber(float value);

std::string kwxLv2ManifestTtl(const std::vector<kwxLv2Program>& programs);
std::string kwxLv2PluginsTtl(const std::vector<kwxLv2Parameter>& parameters);
std::string kwxLv2PresetsTtl(const std::vector<kwxLv2Program>& programs);
