#pragma once
// Opening a path for reading without ever blocking. Everything that reads a
// file by its path goes through here: a FIFO or a device named where a file is
// expected (an impulse, a state file, a skin image, the options file) would
// otherwise stop the reader until some writer appears, which may be never.
#include <wx/string.h>

// Opens path for reading (or for reading and writing with forWriting) and
// never blocks: the open itself is non-blocking and anything that is not a
// regular file (a FIFO, a device, a socket, a folder) is refused, since reading
// it could wait for ever. Answers a blocking, close-on-exec descriptor, or -1
// with errno set (EINVAL for a file that is not regular). With create, a
// missing file is created (permission bits 0666 less the umask).
int kwxOpenRegularFile(const wxString& path, bool forWriting = false, bool create = false);

// Whether path names a regular file (links followed). A stat, no open.
bool kwxIsRegularFile(const wxString& path);
