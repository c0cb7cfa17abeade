#pragma once
// Installation directories: process-wide roots from which every other part
// builds its file names. On Linux the shared directory (which is also the
// resource directory) is $KORVANTI_SHARED_DIR when set, otherwise
// $XDG_DATA_HOME (default ~/.local/share) + "/<maker>/<product>"; it is created
// on first use and seeded with the installed read-only data, so that every
// file the system writes lands in a folder the user owns.
//
// The path rules are pure functions (the kwxCompose... and kwxShaveOffToSlash
// helpers); the kwxSetup... functions only feed them the environment and store
// the results. No stored root ends with a separator.
#include <wx/string.h>

#include <vector>

extern wxString g_binaryDirectory;     // the bundle (or install prefix) holding the running image
extern wxString g_binaryDirectorySame; // the folder holding g_binaryDirectory
extern wxString g_sharedDirectory;     // the user-owned shared data folder
extern wxString g_resourceDirectory;   // resources; the shared directory in this system
extern wxString g_userLocalData;       // the user's local data folder

// ---- pure path rules ----------------------------------------------------------

// Removes the last path component and the separator before it, in place:
// /a/b/c -> /a/b, /a/b/ -> /a/b, abc -> "".
void kwxShaveOffToSlash(wxString& path);

// The binary directory (the image path less three components) and the folder
// above it (one more); both empty when the path runs out of components.
void kwxComposeBinaryRoots(const wxString& imagePath, wxString& binaryDirectory, wxString& binaryDirectorySame);

// The shared directory from the environment values (empty when unset):
// sharedOverride when not empty, else xdgDataHome (when absolute) or
// home + "/.local/share", followed by "/" + maker + "/" + product.
wxString kwxComposeSharedRoot(const wxString& sharedOverride, const wxString& xdgDataHome, const wxString& home,
                              const wxString& product, const wxString& maker);

// base + sub: sub appended directly when it starts with a separator, else
// after "/"; one trailing separator removed. Empty when base is empty.
wxString kwxComposeResourceRoot(const wxString& base, const wxString& sub);

// home + "/" (when missing) + "Library/Application Support/" + sub, one
// trailing separator removed.
wxString kwxComposeUserLocal(const wxString& home, const wxString& sub);

// ---- setting the process-wide roots ---------------------------------------------

// Finds the running image and sets g_binaryDirectory and g_binaryDirectorySame;
// answers the binary directory, or an empty string when no image was found.
wxString kwxSetupBinaryRoot();

// Sets g_sharedDirectory from the environment, creates the folder when missing
// and seeds it from kwxInstalledDataDirectory(). When it still names no folder
// the user is told; start-up goes on with the composed path.
wxString kwxSetupSharedRoot(const wxString& product, const wxString& maker);

// g_resourceDirectory below the shared directory, or below the binary
// directory's "/Contents/Resources"; empty (and unchanged) when that root is unset.
wxString kwxSetupResourceRootShared(const wxString& sub);
wxString kwxSetupResourceRootLocal(const wxString& sub);

// Sets and answers g_userLocalData.
wxString kwxDirectoryUserLocal(const wxString& sub);

// ---- installed data --------------------------------------------------------------

// The installed read-only data: $KORVANTI_DATA_DIR when set, else the folder
// set by kwxSetInstalledDataDirectory, else the first of
// kwxDataFoldersBesideImage(running image) that holds a skin, else the data
// folder chosen at build time (<prefix>/share/korvanti).
wxString kwxInstalledDataDirectory();

// Where an installation keeps its data, seen from the running image, so that
// an installed tree can be moved: P/bin/KorvantiLive and
// P/lib/vst/libKorvantiVST.so both reach P/share/korvanti. A build tree links
// its share/korvanti to the data it generates, so the program started from
// build/KorvantiNova_Live_All finds it too. Nearest first.
std::vector<wxString> kwxDataFoldersBesideImage(const wxString& imagePath);

// Names the installed data of this process when the environment does not (a
// plug-in bundle that carries its own data); empty returns to the build-time folder.
void kwxSetInstalledDataDirectory(const wxString& folder);

// Copies every regular file below source that is missing below destination
// (creating folders as needed); existing files are never touched. Each copy is
// written safely. Answers the number of files copied, -1 when destination
// cannot be created. A missing source copies nothing.
int kwxSeedDirectory(const wxString& source, const wxString& destination);

// ---- bundle identity ----------------------------------------------------------------
// Defined once by each deliverable, naming itself: the bundle's file name
// (such as "KorvantiLive.app") and its reverse-domain identifier.
wxString getBundlePackageName();
const char* getBundleIdentifier();
