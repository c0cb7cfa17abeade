#pragma once
// The impulse library as the cabinet shows and resolves it: a folder tree of
// "*.ewav" and "*.wav" files below "<shared>/impulses".
#include <vector>
#include <wx/string.h>

struct KvnImpulseEntry
{
    wxString text; // "Collection | Cab | Mic"
    wxString path; // "Collection/Cab/Mic.ewav", relative to the library
};

// Every "*.ewav" file below root (any depth, hidden entries included), then
// every "*.wav" file; each list sorted by path (letter case ignored first).
// Symbolic links are neither listed nor entered, and each real folder is read
// once, so a tree that loops back on itself still ends. A missing root gives
// an empty list.
std::vector<KvnImpulseEntry> kvnListImpulseLibrary(const wxString& root);

// The drop-down text of a library path: "/" and "\" become " | ", ".ewav" goes.
wxString kvnImpulseDisplayText(const wxString& path);

// The library file a stored relative name stands for when it does not open as
// written: "\" read as "/", each part matched ignoring letter case. Answers
// the relative path as it is on disk, or false.
bool kvnResolveImpulseIgnoringCase(const wxString& root, const wxString& name, wxString& found);

// Longest name the preset's 1024-byte field stores with its terminating zero.
constexpr int KVN_IMPULSE_NAME_MAX_UNITS = 255;
bool kvnImpulseNameFits(const wxString& name);
