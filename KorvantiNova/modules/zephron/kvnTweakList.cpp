/*
 * Builds a list of entries that tie a label and picture to the settings record and running object
 * behind them. Each overload calls append for the shared part, then fills in the fields its own
 * kind needs. Tube, tonestack, picture and filter entries take the current column, while the other
 * kinds go to kTopRow.
 */
#include "kvnTweakList.h"

#include "kwxTubeSet.h"

void kvnTweakList::clear()
{
    // The column goes back to zero with the entries, or a refill would begin where the last one
    // stopped.
    column = 0;
    entries.clear();
}

kvnTweakEntry& kvnTweakList::append(int type, int col, const char* label, const char* picture)
{
    kvnTweakEntry e;
    e.type = type;
    e.column = col;
    // A null label or picture is stored as empty text, so a caller may leave either out.
    e.label = label != nullptr ? label : "";
    e.picture = picture != nullptr ? picture : "";
    entries.push_back(e);
    // Callers finish the stored entry through this reference at once; another append may move it.
    return entries.back();
}

void kvnTweakList::addTweak(TUBE_SET* set, const char* label, II_kwxcTube* tube, int, int argument)
{
    // A null set or configuration 0 gets the plain tube picture.
    const bool pentodePicture = set != nullptr && int(set->configuration) != 0;
    kvnTweakEntry& e = append(kTube, column, label, pentodePicture ? "tweak_pentode.png" : "tweak_tube_v2.png");
    e.record = set;
    e.instance = tube;
    e.argument = argument;
}

void kvnTweakList::addTweak(TONESTACK_SET* set, const char* label, int argument, int x, int y)
{
    kvnTweakEntry& e = append(kTonestack, column, label, "");
    e.record = set;
    e.argument = argument;
    e.x = x;
    e.y = y;
}

void kvnTweakList::addTweak(const std::string& picture, const char* label, int x, int y)
{
    kvnTweakEntry& e = append(kPicture, column, label, picture.c_str());
    e.x = x;
    e.y = y;
}

void kvnTweakList::addTweak(GENFILTER_SET* set, void* filters, int count, const char* label, int flags)
{
    kvnTweakEntry& e = append(kGenfilter, column, label, "tweak_genfilter.png");
    e.record = set;
    e.instance = filters;
    e.count = count;
    e.flags = flags;
}

void kvnTweakList::addTweak(RECTIFIER_SET* set, II_kwxcPowerSupply* supply)
{
    kvnTweakEntry& e = append(kPowerSupply, kTopRow, "Power supply", "tweak_rectifier.png");
    e.record = set;
    e.instance = supply;
}

void kvnTweakList::addTweak(TRANSFORMER_SET* set)
{
    append(kTransformer, kTopRow, "Output transformer", "tweak_transformer.png").record = set;
}

void kvnTweakList::addTweak(float32le* feedbackAmount)
{
    append(kFeedback, kTopRow, "Feedback loop (NFB)", "tweak_nfb.png").record = feedbackAmount;
}

void kvnTweakList::addTweak(SIGNALIO_SET* set, II_kwxcSignalIO* bank)
{
    kvnTweakEntry& e = append(kSignalIO, kTopRow, "Signal input / output", "tweak_signalio.png");
    e.record = set;
    e.instance = bank;
}
