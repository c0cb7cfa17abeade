#pragma once
// The engine's table of parameter kinds: one record per parameter identifier
// (name, range, value kind, host-automation index, last host value) and the
// list of identifiers hosts may automate, in host order. Every lookup is
// range-checked: identifiers outside the table have no record.
#include <vector>

// Value kinds of a parameter; any other kind is never mapped or automated.
enum kwxParamKind : int
{
    KWX_PARAM_KIND_NONE = 0,
    KWX_PARAM_KIND_INT = 1,
    KWX_PARAM_KIND_FLOAT = 2,
    KWX_PARAM_KIND_BOOL = 4,
};

struct AUTO_PARAMETER_INFO
{
    const char* szName = nullptr;      // full name, may be null
    const char* szShortName = nullptr; // at most eight characters, may be null
    float fMin = 0.0f;                 // lowest value in the module's unit
    float fMax = 0.0f;                 // highest value
    int iKind = 0;                     // 1 integer, 2 float, 4 switch
    int iAutoParameterIndex = 0;       // host index, -1 when not automatable
    float fCachedValue = 0.0f;         // last value a host set
};

class kwxParamKindTable
{
public:
    static constexpr int kRecords = 1000;     // identifiers 0 .. 999
    static constexpr int kDescribed = 512;    // identifiers that get the default record
    static constexpr float kUnsetValue = -2000000.0f;

    kwxParamKindTable();

    // Identifiers below 512 get the default record (no names, range -1..-1,
    // kind 2, not automatable, value -2000000); the rest are all zero (kind 0).
    void resetDefaults();

    // The record of an identifier, or null when it is outside the table.
    AUTO_PARAMETER_INFO* get(int id);
    const AUTO_PARAMETER_INFO* get(int id) const;
    // The kind of an identifier; 0 outside the table.
    int kind(int id) const;

    // Writes names, range and kind of one identifier; false outside the table.
    bool describe(int id, const char* name, const char* shortName, float min, float max, int kind);
    // Appends the identifier to the automatable list: its value becomes its
    // minimum and its host index the list's length. False outside the table
    // or when it is automatable already.
    bool makeAutomatable(int id);

    int automatableCount() const { return static_cast<int>(automatableIds.size()); }
    // Identifier at a host index, -1 when the index is out of range.
    int automatableId(int index) const;
    // Record at a host index, null when the index is out of range.
    AUTO_PARAMETER_INFO* automatableInfo(int index);
    const std::vector<int>& automatable() const { return automatableIds; }

private:
    AUTO_PARAMETER_INFO records[kRecords];
    std::vector<int> automatableIds; // host order
};
