#pragma once
// The tweak-overview entries of a Glowcrest module, recorded without a window:
// the overview (when it exists) or a test reads them back. Entry kinds carry
// the overview's type codes; entries of the fixed top row sit in column -1
// and leave the column counter alone.
#include <string>
#include <vector>

#include "kwxCrackers.h"

struct TUBE_SET;
struct TONESTACK_SET;
struct RECTIFIER_SET;
struct TRANSFORMER_SET;
struct SIGNALIO_SET;
class II_kwxcTube;
class II_kwxcPowerSupply;
class II_kwxcSignalIO;

struct glowcrestTweakEntry
{
    int type = 0;             // overview type code
    int column = 0;           // -1: the fixed top row
    std::string label;
    std::string picture;      // skin picture file
    int argument = 0;         // editor argument
    int x = -1, y = -1;       // -1: automatic position
    void* record = nullptr;   // the record the editor changes in place
    void* instance = nullptr; // the processing object handed to the editor
};

class glowcrestTweakList
{
public:
    static constexpr int kPicture = 11;
    static constexpr int kPowerSupply = 14;
    static constexpr int kTube = 15;
    static constexpr int kTonestack = 16;
    static constexpr int kTransformer = 18;
    static constexpr int kFeedback = 19;
    static constexpr int kSignalIO = 24;
    static constexpr int kTopRow = -1;

    void clear();
    void addTweak(TUBE_SET* set, const char* label, II_kwxcTube* tube, int unused, int argument);
    void addTweak(TONESTACK_SET* set, const char* label, int argument, int x, int y);
    void addTweak(const std::string& picture, const char* label, int x, int y);
    void addTweak(RECTIFIER_SET* set, II_kwxcPowerSupply* supply);
    void addTweak(TRANSFORMER_SET* set);
    void addTweak(float32le* feedbackAmount);
    void addTweak(SIGNALIO_SET* set, II_kwxcSignalIO* bank);

    int column = 0; // the overview's column counter; modules advance it
    std::vector<glowcrestTweakEntry> entries;

private:
    glowcrestTweakEntry& append(int type, int col, const char* label, const char* picture);
};
