#pragma once
// Program state blocks in and out of an engine for the tools. The engine's
// own getPreset / setPreset are used when they do the work; while an engine
// cannot read or write program blocks itself, the same block is assembled or
// applied here through its public chain editing, module preset blocks and
// chain-header levels, so that the tools keep working in both cases.
#include <string>
#include <vector>

class II_miscNativeAccess;

// The engine's current setting as a program state block.
bool kvnCaptureProgram(II_miscNativeAccess& engine, std::vector<char>& bytes);

// Loads a program state block into the engine. A block that does not read as
// a program gives false and a message, before the engine is touched. Module
// types the engine does not offer are left out (named in skipped).
bool kvnApplyProgram(II_miscNativeAccess& engine, const std::vector<char>& bytes, std::string& message,
                     std::vector<std::string>* skipped = nullptr);
