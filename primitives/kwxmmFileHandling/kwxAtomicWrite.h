#pragma once
// Safe replacement of files: everything is written to a new temporary file in
// the target's folder, flushed and checked, then renamed over the target in one
// step. A failure at any point removes the temporary file and leaves the old
// target exactly as it was, so a reader never sees a half-written file.
// A symbolic link is followed: the file it names is replaced and the link
// stays. A target that exists and is not a regular file (a device, a FIFO, a
// folder) is never replaced; the write is refused with a logged reason.
// Temporaries "<target>.tmp-<pid>-<n>" left by a killed writer (whose process
// is gone) are removed the next time that target is written.
#include <wx/string.h>

#include <cstddef>
#include <string>

// Creates a new, empty temporary file beside target (same folder, so the final
// rename stays on one file system) and opens it for reading and writing.
// Answers the descriptor and fills tempPath, or -1 with tempPath empty and
// the cause in errno.
int kwxCreateTempBeside(const wxString& target, wxString& tempPath);

// Flushes the temporary file open on fd, checks that it holds expectedSize bytes
// (skipped when expectedSize < 0), gives it the target's permission bits (or
// 0666 less the umask for a new target) and renames it over target. The
// descriptor stays open and now belongs to target. On failure the temporary
// file is removed and false is answered with the cause in errno; the caller
// still closes fd.
bool kwxCommitTemp(int fd, const wxString& tempPath, const wxString& target, long long expectedSize);

// Removes a temporary file that will not be committed.
void kwxDiscardTemp(const wxString& tempPath);

// A new name "<target>.tmp-<pid>-<n>" for a temporary file beside target
// (the file is not created).
std::string kwxTempNameBeside(const std::string& target);

// Removes every temporary file in folder left by a writer that was killed
// (its process is gone).
void kwxRemoveStaleTempsIn(const wxString& folder);

// Writes size bytes as the whole new content of path, safely (see above).
// On failure errno holds the cause (ENOSPC for a full disk).
bool kwxAtomicWrite(const wxString& path, const void* data, std::size_t size);
