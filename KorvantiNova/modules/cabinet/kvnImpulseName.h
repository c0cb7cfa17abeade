#pragma once
// Names of cabinet impulse files: the UTF-32BE name field of the cabinet
// preset, the path a name stands for, and the older microphone names that
// library files were renamed from.
#include <wx/string.h>

// Writes text into a zero-filled field of UTF-32BE code units, at most
// fieldBytes / 4 - 1 of them.
void kvnStoreImpulseName(const wxString& text, unsigned char* field, int fieldBytes);

// Reads the zero-terminated name of a field, at most 256 code units. False
// (and an empty text) when a unit is not a Unicode scalar value.
bool kvnReadImpulseName(const unsigned char* field, int fieldBytes, wxString& text);

// sharedDirectory + "/impulses/" + name when relative, else name; backslashes
// become slashes.
wxString kvnImpulsePath(const wxString& sharedDirectory, const wxString& name, bool relative);

// Old and new microphone names, tried in this order.
struct KvnMicSubstitution
{
    const char* from;
    const char* to;
};
constexpr int KVN_MIC_SUBSTITUTIONS = 12;
const KvnMicSubstitution* kvnMicSubstitutions();

// For a path that does not exist: the first row whose replace-all of the
// unsubstituted path names an existing file. Answers the row (0 based) and
// the candidate, or -1 when no row matches.
int kvnFindSubstitutedImpulse(const wxString& path, wxString& candidate);
