#include "KvnParamKinds.h"

namespace {

struct Row
{
    int id;
    const char* name;
    const char* shortName; // null where hosts get the long name
    float min;
    float max;
    int kind;
};

constexpr int F = KWX_PARAM_KIND_FLOAT;
constexpr int I = KWX_PARAM_KIND_INT;
constexpr int B = KWX_PARAM_KIND_BOOL;

const Row kRows[] = {
    // Host-automatable, in host order.
    {234, "Distpedal Gain", "Ped Gain", 0, 10, F},
    {235, "Distpedal Gain2", "Ped Gai2", 0, 10, F},
    {236, "Distpedal Output volume", "Ped Out", -32, 32, F},
    {237, "Distpedal Bass", "Ped Bass", 0, 10, F},
    {238, "Distpedal Mid", "Ped Mid", 0, 10, F},
    {239, "Distpedal Treble", "Ped Treb", 0, 10, F},
    {240, "Distpedal Tone", "Ped Tone", 0, 10, F},
    {241, "Distpedal Mix", "Ped Mix", 0, 100, F},
    {0, "Preamp Gain", "Pre Gain", 0, 10, F},
    {106, "Gain type 1", "Pre 1", 0, 10, F},
    {107, "Gain type 2", "Pre 2", 0, 10, F},
    {108, "Gain type 3", "Pre 3", 0, 10, F},
    {244, "Amp Bass (tone control)", "AmpBass", 0, 10, F},
    {245, "Amp Mid (tone control)", "AmpMid", 0, 10, F},
    {246, "Amp Treble (tone control)", "AmpTreb", 0, 10, F},
    {247, "Amp Presence", "AmpPres", 0, 10, F},
    {4, "Clean", "CleanDrt", 0, 1, B},
    {23, "Power amp drive", "Drive", 0, 10, F},
    {28, "Output level", "Out Vol", -32, 32, F},
    {166, "Tremolo depth", "TremDpt", 0, 10, F},
    {167, "Tremolo speed", "TremSpd", 0, 10, F},
    {180, "Type A", "Type A", 0, 1, B},
    {181, "Type B", "Type B", 0, 1, B},
    {182, "Type C", "Type C", 0, 1, B},
    {183, "Type D", "Type D", 0, 1, B},
    {198, "Type E", "Type E", 0, 1, B},
    {162, "Reverb amount", "RevrbMix", 0, 100, F},
    {24, "Reverb length", "RevrbLen", 0, 3000, F},
    {242, "Wow-Wah Amount/Position", "Wah Pos", 0, 10, F},
    {243, "Wow-Wah Mix", "Wah Mix", 0, 100, F},
    {248, "Poweramp Output level", "Amp Out", -32, 32, F},
    {249, "Preamp Output level", "Pre Out", -32, 32, F},
    {250, "Power amp drive 2", "Drive", 0, 10, F},

    // Float, 0 to 10.
    {1, "Bass (tone control)", "Bass", 0, 10, F},
    {2, "Mid (tone control)", "Mid", 0, 10, F},
    {3, "Treble (tone control)", "Treble", 0, 10, F},
    {13, "Q-value, sharpness (1st)", nullptr, 0, 10, F},
    {17, "Q-value, sharpness (2nd)", nullptr, 0, 10, F},
    {31, "LFO rate", nullptr, 0, 10, F},
    {66, "Q-value, sharpness (3rd)", nullptr, 0, 10, F},
    {79, "Q-value, sharpness (4th)", nullptr, 0, 10, F},
    {85, "Q-value, sharpness (5th)", nullptr, 0, 10, F},
    {91, "Q-value, sharpness (6th)", nullptr, 0, 10, F},
    {97, "Q-value, sharpness (7th)", nullptr, 0, 10, F},
    {103, "Q-value, sharpness (8th)", nullptr, 0, 10, F},
    {110, "Compression", nullptr, 0, 10, F},
    {112, "Attack", nullptr, 0, 10, F},
    {122, "Blend type 1", nullptr, 0, 10, F},
    {123, "Blend type 2", nullptr, 0, 10, F},
    {124, "Blend type 3", nullptr, 0, 10, F},
    {142, "Feedback", nullptr, 0, 10, F},
    {143, "Speed", nullptr, 0, 10, F},
    {144, "Depth", nullptr, 0, 10, F},
    {145, "Stereo width", nullptr, 0, 10, F},
    {146, "Filter coloring", nullptr, 0, 10, F},
    {160, "Sensitivity", nullptr, 0, 10, F},
    {165, "Depth 2", nullptr, 0, 10, F},
    {168, "Threshold 1", nullptr, 0, 10, F},
    {169, "Threshold 2", nullptr, 0, 10, F},
    {170, "Threshold 3", nullptr, 0, 10, F},
    {171, "Threshold 4", nullptr, 0, 10, F},
    {173, "Stress, Type A", nullptr, 0, 10, F},
    {174, "Stress, Type B", nullptr, 0, 10, F},
    {178, "Overtones", nullptr, 0, 10, F},
    {179, "Pedal control", nullptr, 0, 10, F},
    {184, "Phase", nullptr, 0, 10, F},
    {186, "Amount", nullptr, 0, 10, F},
    {187, "Speed up", nullptr, 0, 10, F},
    {188, "Speed down", nullptr, 0, 10, F},
    {189, "Delay", nullptr, 0, 10, F},
    {191, "Direct tap", nullptr, 0, 10, F},
    {192, "Tap 1", nullptr, 0, 10, F},
    {193, "Tap 2", nullptr, 0, 10, F},
    {194, "Tap 3", nullptr, 0, 10, F},
    {195, "Tap 4", nullptr, 0, 10, F},
    {199, "Presence", "Presence", 0, 10, F},
    {205, "Noise Control", nullptr, 0, 10, F},
    {208, "Saturation", nullptr, 0, 10, F},
    {261, "Amp Resonance", "AmpRes", 0, 10, F},

    // Switches.
    {19, "Enable or disable feature 1", nullptr, 0, 1, B},
    {20, "Enable or disable feature 2", nullptr, 0, 1, B},
    {21, "Enable or disable feature 3", nullptr, 0, 1, B},
    {22, "Enable or disable feature 4", nullptr, 0, 1, B},
    {61, "Enable or disable filter (1st)", nullptr, 0, 1, B},
    {62, "Enable or disable filter (2nd)", nullptr, 0, 1, B},
    {63, "Enable or disable filter (3rd)", nullptr, 0, 1, B},
    {73, "Second order filter (1st)", nullptr, 0, 1, B},
    {74, "Second order filter (2nd)", nullptr, 0, 1, B},
    {75, "Second order filter (3rd)", nullptr, 0, 1, B},
    {76, "Enable or disable filter (4th)", nullptr, 0, 1, B},
    {81, "Second order filter (4th)", nullptr, 0, 1, B},
    {82, "Enable or disable filter (5th)", nullptr, 0, 1, B},
    {87, "Second order filter (5th)", nullptr, 0, 1, B},
    {88, "Enable or disable filter (6th)", nullptr, 0, 1, B},
    {93, "Second order filter (6th)", nullptr, 0, 1, B},
    {94, "Enable or disable filter (7th)", nullptr, 0, 1, B},
    {99, "Second order filter (7th)", nullptr, 0, 1, B},
    {100, "Enable or disable filter (8th)", nullptr, 0, 1, B},
    {105, "Second order filter (8th)", nullptr, 0, 1, B},
    {114, "Enable or disable module", nullptr, 0, 1, B},
    {196, "Mono / stereo", nullptr, 0, 1, B},
    {197, "Tap tempo", nullptr, 0, 1, B},
    {200, "Normalize input", nullptr, 0, 1, B},
    {201, "Normalize input", nullptr, 0, 1, B},

    // Frequencies, 10 to 22000 Hz.
    {11, "Frequency (1st)", nullptr, 10, 22000, F},
    {15, "Frequency (2nd)", nullptr, 10, 22000, F},
    {64, "Frequency (3rd)", nullptr, 10, 22000, F},
    {77, "Frequency (4th)", nullptr, 10, 22000, F},
    {83, "Frequency (5th)", nullptr, 10, 22000, F},
    {89, "Frequency (6th)", nullptr, 10, 22000, F},
    {95, "Frequency (7th)", nullptr, 10, 22000, F},
    {101, "Frequency (8th)", nullptr, 10, 22000, F},
    {172, "Custom gate frequency", nullptr, 10, 22000, F},

    // Band gains, -24 to 24 dB.
    {12, "Db (1st)", nullptr, -24, 24, F},
    {16, "Db (2nd)", nullptr, -24, 24, F},
    {65, "Db (3rd)", nullptr, -24, 24, F},
    {78, "Db (4th)", nullptr, -24, 24, F},
    {84, "Db (5th)", nullptr, -24, 24, F},
    {90, "Db (6th)", nullptr, -24, 24, F},
    {96, "Db (7th)", nullptr, -24, 24, F},
    {102, "Db (8th)", nullptr, -24, 24, F},

    // Filter types, integers 0 to 10.
    {14, "Type (1st)", nullptr, 0, 10, I},
    {18, "Type (2nd)", nullptr, 0, 10, I},
    {67, "Type (3rd)", nullptr, 0, 10, I},
    {80, "Type (4th)", nullptr, 0, 10, I},
    {86, "Type (5th)", nullptr, 0, 10, I},
    {92, "Type (6th)", nullptr, 0, 10, I},
    {98, "Type (7th)", nullptr, 0, 10, I},
    {104, "Type (8th)", nullptr, 0, 10, I},

    // Percentages.
    {140, "Delay", nullptr, 0, 100, F},
    {141, "Dry/wet mix", nullptr, 0, 100, F},
    {158, "Blend type", nullptr, 0, 100, F},
    {203, "Dry/wet mix (No 2)", nullptr, 0, 100, F},
    {230, "Pan chain A", nullptr, 0, 100, F},
    {231, "Pan chain B", nullptr, 0, 100, F},
    {232, "Delay 2", nullptr, 0, 100, F},

    // -16 to 16 dB.
    {113, "Output level", nullptr, -16, 16, F},
    {150, "Bass adjust", nullptr, -16, 16, F},
    {151, "Mid adjust", nullptr, -16, 16, F},
    {152, "Treble adjust", nullptr, -16, 16, F},
    {163, "Filter amount", nullptr, -16, 16, F},
    {164, "Filter 2 amount", nullptr, -16, 16, F},

    // -32 to 32 dB.
    {161, "Filter coloring", nullptr, -32, 32, F},
    {202, "Input level", nullptr, -32, 32, F},
    {229, "Output level 2", nullptr, -32, 32, F},

    // 1 to 1000.
    {190, "Delay", nullptr, 1, 1000, F},
    {207, "Release", nullptr, 1, 1000, F},

    // Ranges of their own.
    {29, "From frequency", nullptr, 100, 500, F},
    {30, "To frequency", nullptr, 200, 2000, F},
    {72, "Echo amount", nullptr, -24, 0, F},
    {111, "Threshold", nullptr, -48, 0, F},
    {127, "Enhancer frequency", nullptr, 1000, 3000, F},
    {128, "Enhancer delay", nullptr, 0, 20, F},
    {159, "Trigger delay", nullptr, -20, 20, F},
    {206, "Attack", nullptr, 1, 100, F},
    {233, "Feedback", nullptr, -1, 1, F},
    {262, "Attack speed (ms)", "Attack", 1, 500, F},
};

const int kAutomatable[] = {234, 235, 236, 237, 238, 239, 240, 241, 0,   106, 107, 108, 244, 245, 246, 247, 4,
                            23,  28,  166, 167, 180, 181, 182, 183, 198, 162, 24,  242, 243, 248, 249, 250};

} // namespace

int kvnDescribeParameters(kwxParamKindTable& table)
{
    int written = 0;
    for (const Row& r : kRows)
        if (table.describe(r.id, r.name, r.shortName, r.min, r.max, r.kind))
            ++written;
    return written;
}

const int* kvnAutomatableIds()
{
    return kAutomatable;
}

int kvnAutomatableCount()
{
    return static_cast<int>(sizeof kAutomatable / sizeof kAutomatable[0]);
}
