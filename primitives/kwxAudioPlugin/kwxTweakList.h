#pragma once
// The component list of a module's tweak overview, kept without a window: a
// module core's setupTweakableList adds its entries here, and the overview
// dialog (or a test) reads them back. Pictures are kept as skin file names;
// the dialog loads them. Entries of the fixed top row sit in column -1 and
// leave the column counter alone; every other entry takes the current column.
#include <string>
#include <vector>

#include "kwxCrackers.h"

struct GENFILTER_SET;
struct TUBE_SET;
struct TONESTACK_SET;
struct RECTIFIER_SET;
struct TRANSFORMER_SET;
struct SIGNALIO_SET;
class II_kwxcTube;
class II_kwxcPowerSupply;
class II_kwxcSignalIO;
template <typename T, int Q>
class kwxcGenfilter;

// One component of the overview.
struct TWEAK_PARAM
{
    int type = 0;              // component type code (kwxTweakList::k...)
    void* record = nullptr;    // the record the editor changes in place
    void* record2 = nullptr;   // a second record; null for the kinds kept here
    std::string label;         // the module's name for it; empty when none
    int x = -1, y = -1;        // -1: placed automatically
    int column = 0;            // layout column; -1 for the top row
    std::string picture;       // skin picture file
    int argument = 0;          // handed to the editor (filter flags, tube argument)
    void* processor = nullptr; // what the editor drives: filters, stage, supply, I/O bank
    int instances = 0;         // objects at processor
};

class kwxTweakList
{
public:
    // Component type codes.
    static constexpr int kFilterFloat = 1;
    static constexpr int kFrequencyAnalysis = 3;
    static constexpr int kThdAnalysis = 7;
    static constexpr int kOscilloscope = 9;
    static constexpr int kCabinetBox = 10;
    static constexpr int kPicture = 11;
    static constexpr int kSpeakers = 12;
    static constexpr int kMicrophone = 13;
    static constexpr int kPowerSupply = 14;
    static constexpr int kTube = 15;
    static constexpr int kTonestack = 16;
    static constexpr int kImpulseResponse = 17;
    static constexpr int kTransformer = 18;
    static constexpr int kFeedback = 19;
    static constexpr int kLevelFloat = 20;
    static constexpr int kFilterDouble = 22;
    static constexpr int kLevelDouble = 23;
    static constexpr int kSignalIO = 24;
    static constexpr int kTransient = 25;
    static constexpr int kTopRow = -1; // column of the top-row entries

    // Filter sections: count filters at filters share the record; flags go
    // to the editor. The type follows the engine's precision.
    void addTweak(GENFILTER_SET* set, kwxcGenfilter<float, 0>* filters, int count, const char* label, int flags);
    void addTweak(GENFILTER_SET* set, kwxcGenfilter<double, 1>* filters, int count, const char* label, int flags);
    // A tube stage; the pentode picture when the record's configuration word is set.
    void addTweak(TUBE_SET* set, const char* label, II_kwxcTube* stage, int unused, int argument);
    // A tone stack; x and y -1 place it automatically.
    void addTweak(TONESTACK_SET* set, const char* label, int argument, int x, int y);
    // A picture of the skins folder with a label and no editor.
    void addTweak(const std::string& picture, const char* label, int x, int y);
    // The top row: power supply, output transformer, feedback loop, signal I/O.
    void addTweak(RECTIFIER_SET* set, II_kwxcPowerSupply* supply);
    void addTweak(TRANSFORMER_SET* set);
    void addTweak(float32le* feedbackAmount);
    void addTweak(SIGNALIO_SET* set, II_kwxcSignalIO* io);

    // Empties the list and sets the column counter back to 0.
    void clear();

    int tweakColumn = 0; // column of the next automatic entry; modules advance it
    std::vector<TWEAK_PARAM> entries;

private:
    TWEAK_PARAM& append(int type, int column, const char* label, const char* picture);
    void addFilter(int type, GENFILTER_SET* set, void* filters, int count, const char* label, int flags);
};

// Which component list an open overview fills. The overview binds its list
// for its lifetime; a module core's setupTweakableList(dialog) adds its entries
// to kwxTweakListOf(dialog), which is null for a dialog with nothing bound.
// Bindings are made and read on the GUI thread only.
class tweakModuleDialog;
kwxTweakList* kwxTweakListOf(tweakModuleDialog* dialog);

// Pairs a window with the headless object that does its work, for as long as
// the binding lives. A window bound twice answers with the newest binding.
class kwxWindowBinding
{
public:
    kwxWindowBinding(const void* window, void* core);
    ~kwxWindowBinding();
    kwxWindowBinding(const kwxWindowBinding&) = delete;
    kwxWindowBinding& operator=(const kwxWindowBinding&) = delete;
    // The core bound to window, or null.
    static void* find(const void* window);

private:
    const void* m_window;
    void* m_core;
};

// The overview's binding of its list.
class kwxTweakListBinding
{
public:
    kwxTweakListBinding(tweakModuleDialog* dialog, kwxTweakList& list) : m_binding(dialog, &list) {}

private:
    kwxWindowBinding m_binding;
};
