#pragma once
// The tweak-overview entries of the time-effect modules, recorded without a
// window: the overview (when it exists) or a test reads them back. Filter
// entries carry the overview's type for the engine's precision.
#include <string>
#include <vector>

struct GENFILTER_SET;

struct timefxTweakEntry
{
    int type = 0;             // overview type code
    int column = 0;           // group (column) the entry belongs to
    std::string label;
    std::string picture;      // skin picture file
    int count = 0;            // filter instances sharing the record
    int flags = 0;            // editor flags
    GENFILTER_SET* record = nullptr; // the record the editor changes in place
    void* filter = nullptr;          // the running filter it applies changes to
};

class timefxTweakList
{
public:
    static constexpr int kPicture = 11;
    static constexpr int kGenfilterFloat = 1;
    static constexpr int kGenfilterDouble = 22;

    template <typename T>
    void addFilter(GENFILTER_SET* record, void* filter, int count, const char* label, int flags)
    {
        timefxTweakEntry e;
        e.type = sizeof(T) == sizeof(float) ? kGenfilterFloat : kGenfilterDouble;
        e.column = column;
        e.label = label;
        e.picture = "tweak_genfilter.png";
        e.count = count;
        e.flags = flags;
        e.record = record;
        e.filter = filter;
        entries.push_back(e);
    }

    void addPicture(const char* picture, const char* label)
    {
        timefxTweakEntry e;
        e.type = kPicture;
        e.column = column;
        e.label = label;
        e.picture = picture;
        entries.push_back(e);
    }

    int column = 0; // the overview's group counter; modules advance it
    std::vector<timefxTweakEntry> entries;
};
