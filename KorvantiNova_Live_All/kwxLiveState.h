#pragma once
// live_preset.dat: the engine's program state block, whole, without a header
// of its own. Written at exit through a temporary file, read at start-up.
#include <wx/string.h>

class II_miscNativeAccess;

inline constexpr const char* kLiveStateFile = "live_preset.dat";
inline constexpr const char* kLivePrefsFile = "preferences.dat";

// A whole rack's state takes some tens of kilobytes; a state file larger
// than this is not one the program saved and is not read at all.
inline constexpr long long kLiveStateMaxBytes = 16LL * 1024 * 1024;

// Why the preferences file at path cannot be used, as a message for the
// player; empty when it can be read or does not exist (a first start). The
// file is only looked at: its head must carry the store's magic and version.
wxString kwxLivePrefsProblem(const wxString& path);

// The state file's path in a folder (the shared directory).
wxString kwxLiveStatePath(const wxString& folder);

// Asks the engine for its state block and writes it safely; false when the
// engine had none or the file could not be written (the old file then stays).
bool kwxLiveSaveState(II_miscNativeAccess& engine, const wxString& path);

// Hands the file's bytes to the engine; a missing, empty, unreadable or too
// large file leaves the engine as it was created (an empty block would empty
// its chain).
// True when the engine took the block.
// With bank and program naming the program selected when the state was
// saved (-1: none), that bank and program are selected again and the state
// block then replaces the chain, so the program selector shows what came
// back (a bank without a selected program is selected alone). A bank or
// program that no longer exists selects nothing.
bool kwxLiveRestoreState(II_miscNativeAccess& engine, const wxString& path, int bank = -1, int program = -1);
