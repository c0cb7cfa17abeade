/*
 * Records what a module wants to show in the tweak overview as plain entries in call order. Every
 * addTweak overload goes through append for the common fields and then fills in its own through
 * the returned reference. Tubes, tone stacks and pictures land in the current column, so calls
 * made without advancing it share a column. Records and instances are kept as bare pointers and
 * are not owned.
 */
#include "glowcrestTweakList.h"

#include "kwxTubeSet.h"

void glowcrestTweakList::clear()
{
    column = 0;
    entries.clear();
}

// The reference points into the vector, so it holds only until the next append. Null texts become
// empty ones, because a std::string must not be built from a null pointer.
glowcrestTweakEntry& glowcrestTweakList::append(int type, int col, const char* label, const char* picture)
{
    glowcrestTweakEntry e;
    e.type = type;
    e.column = col;
    e.label = label != nullptr ? label : "";
    e.picture = picture != nullptr ? picture : "";
    entries.push_back(e);
    return entries.back();
}

void glowcrestTweakList::addTweak(TUBE_SET* set, const char* label, II_kwxcTube* tube, int, int argument)
{
    // A null set is accepted and gets the triode picture; a nonzero configuration selects the
    // pentode one.
    const bool pentode = set != nullptr && int(set->configuration) != 0;
    glowcrestTweakEntry& e = append(kTube, column, label, pentode ? "tweak_pentode.png" : "tweak_tube_v2.png");
    e.record = set;
    e.instance = tube;
    e.argument = argument;
}

void glowcrestTweakList::addTweak(TONESTACK_SET* set, const char* label, int argument, int x, int y)
{
    glowcrestTweakEntry& e = append(kTonestack, column, label, "");
    e.record = set;
    e.argument = argument;
    e.x = x;
    e.y = y;
}

void glowcrestTweakList::addTweak(const std::string& picture, const char* label, int x, int y)
{
    glowcrestTweakEntry& e = append(kPicture, column, label, picture.c_str());
    e.x = x;
    e.y = y;
}

void glowcrestTweakList::addTweak(RECTIFIER_SET* set, II_kwxcPowerSupply* supply)
{
    glowcrestTweakEntry& e = append(kPowerSupply, kTopRow, "Power supply", "tweak_rectifier.png");
    e.record = set;
    e.instance = supply;
}

void glowcrestTweakList::addTweak(TRANSFORMER_SET* set)
{
    append(kTransformer, kTopRow, "Output transformer", "tweak_transformer.png").record = set;
}

void glowcrestTweakList::addTweak(float32le* feedbackAmount)
{
    append(kFeedback, kTopRow, "Feedback loop (NFB)", "tweak_nfb.png").record = feedbackAmount;
}

void glowcrestTweakList::addTweak(SIGNALIO_SET* set, II_kwxcSignalIO* bank)
{
    glowcrestTweakEntry& e = append(kSignalIO, kTopRow, "Signal input / output", "tweak_signalio.png");
    e.record = set;
    e.instance = bank;
}
