#pragma once
// Reading "options.ini" in the resource directory before any engine exists
// (and the shared open and close the engine's option calls build on).
#include "kwxTextFile.h"

// Never null. For reading: the file's lines when it exists, otherwise an empty,
// unnamed object whose lookups give their defaults; nothing is created. For
// writing: a missing file is made, in UTF-16 little-endian, by the first
// entry written (nothing is on disk before that); an existing file keeps its
// encoding.
kwxTextFile* openOptionsFile(bool forWriting = false);

// The path "<resource directory>/options.ini".
wxString getOptionsFilePath();

wxString getPref(kwxTextFile* file, const wxString& key, const wxString& defaultValue);

// True for "true", "yes" or "on" in any case; the default when the key is
// missing or its value is exactly "nan".
bool getPrefBool(kwxTextFile* file, const wxString& key, bool defaultValue);

// Deletes the object (null is allowed); writes nothing.
void closeOptionsFile(kwxTextFile* file);
