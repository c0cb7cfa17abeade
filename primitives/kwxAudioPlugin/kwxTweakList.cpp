/*
 * Builds the entries that a module's tweak overview shows, and ties an open window to the object
 * that works for it. Every addTweak overload ends up in append and then fills in the fields its
 * kind needs; the rest keep their TWEAK_PARAM defaults, such as -1 for automatic placement. A
 * module core gets its list from kwxTweakListOf, which searches a shared table that
 * kwxWindowBinding objects add to on construction and remove from on destruction.
 */
#include "kwxTweakList.h"

#include "kwxTubeSet.h"

void kwxTweakList::clear()
{
    tweakColumn = 0;
    entries.clear();
}

// The returned reference points into the vector, so fill the entry in before the next append,
// which may move the entries. A null label becomes an empty one; picture must not be null, as it
// is assigned to a std::string.
TWEAK_PARAM& kwxTweakList::append(int type, int column, const char* label, const char* picture)
{
    TWEAK_PARAM& e = entries.emplace_back();
    e.type = type;
    e.column = column;
    e.label = label != nullptr ? label : "";
    e.picture = picture;
    return e;
}

void kwxTweakList::addFilter(int type, GENFILTER_SET* set, void* filters, int count, const char* label, int flags)
{
    TWEAK_PARAM& e = append(type, tweakColumn, label, "tweak_genfilter.png");
    e.record = set;
    e.processor = filters;
    e.instances = count;
    e.argument = flags;
}

void kwxTweakList::addTweak(GENFILTER_SET* set, kwxcGenfilter<float, 0>* filters, int count, const char* label,
                            int flags)
{
    addFilter(kFilterFloat, set, filters, count, label, flags);
}

void kwxTweakList::addTweak(GENFILTER_SET* set, kwxcGenfilter<double, 1>* filters, int count, const char* label,
                            int flags)
{
    addFilter(kFilterDouble, set, filters, count, label, flags);
}

void kwxTweakList::addTweak(TUBE_SET* set, const char* label, II_kwxcTube* stage, int, int argument)
{
    // The record is tested first, so a null one is not read and gets the plain tube picture, as
    // does configuration 0.
    const bool pentode = set != nullptr && int(set->configuration) != 0;
    TWEAK_PARAM& e = append(kTube, tweakColumn, label, pentode ? "tweak_pentode.png" : "tweak_tube_v2.png");
    e.record = set;
    e.processor = stage;
    e.instances = 1;
    e.argument = argument;
}

void kwxTweakList::addTweak(TONESTACK_SET* set, const char* label, int argument, int x, int y)
{
    TWEAK_PARAM& e = append(kTonestack, tweakColumn, label, "tweak_tonestack.png");
    e.record = set;
    e.argument = argument;
    e.x = x;
    e.y = y;
}

void kwxTweakList::addTweak(const std::string& picture, const char* label, int x, int y)
{
    TWEAK_PARAM& e = append(kPicture, tweakColumn, label, picture.c_str());
    e.x = x;
    e.y = y;
}

void kwxTweakList::addTweak(RECTIFIER_SET* set, II_kwxcPowerSupply* supply)
{
    TWEAK_PARAM& e = append(kPowerSupply, kTopRow, "Power supply", "tweak_rectifier.png");
    e.record = set;
    e.processor = supply;
    e.instances = 1;
}

void kwxTweakList::addTweak(TRANSFORMER_SET* set)
{
    append(kTransformer, kTopRow, "Output transformer", "tweak_transformer.png").record = set;
}

void kwxTweakList::addTweak(float32le* feedbackAmount)
{
    append(kFeedback, kTopRow, "Feedback loop (NFB)", "tweak_nfb.png").record = feedbackAmount;
}

void kwxTweakList::addTweak(SIGNALIO_SET* set, II_kwxcSignalIO* io)
{
    TWEAK_PARAM& e = append(kSignalIO, kTopRow, "Signal input / output", "tweak_signalio.png");
    e.record = set;
    e.processor = io;
    e.instances = 1;
}

namespace {
struct WindowBindingEntry
{
    const void* window;
    void* core;
};
// A function-local table exists from its first use, even when a binding is made during static
// initialization.
std::vector<WindowBindingEntry>& windowBindings()
{
    static std::vector<WindowBindingEntry> bindings;
    return bindings;
}
} // namespace

kwxWindowBinding::kwxWindowBinding(const void* window, void* core) : m_window(window), m_core(core)
{
    windowBindings().push_back({window, core});
}

// Removes one entry, the newest with this window and core, so bindings may end in any order. The
// loop must stop after erase, which invalidates the iterator.
kwxWindowBinding::~kwxWindowBinding()
{
    auto& b = windowBindings();
    for (auto it = b.end(); it != b.begin();) {
        --it;
        if (it->window == m_window && it->core == m_core) {
            b.erase(it);
            return;
        }
    }
}

// With a window bound to A and then to B this returns B, and A again once B's binding is gone.
void* kwxWindowBinding::find(const void* window)
{
    if (window == nullptr)
        return nullptr;
    const auto& b = windowBindings();
    for (auto it = b.rbegin(); it != b.rend(); ++it)
        if (it->window == window)
            return it->core;
    return nullptr;
}

// The cast from void* is unchecked: the newest binding of a dialog must hold a kwxTweakList, as
// kwxTweakListBinding ensures for its own.
kwxTweakList* kwxTweakListOf(tweakModuleDialog* dialog)
{
    return static_cast<kwxTweakList*>(kwxWindowBinding::find(dialog));
}
