/*
 * Opens a path without waiting and then checks the opened descriptor, not the path, so the type
 * tested belongs to the very file the caller gets.
 */
#include "kwxRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int kwxOpenRegularFile(const wxString& path, bool forWriting, bool create)
{
    const wxScopedCharBuffer bytes = path.fn_str();
    if (bytes.length() == 0) {
        errno = ENOENT;
        return -1;
    }
    int flags = (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    int fd;
    do
        fd = ::open(bytes.data(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK was needed for the open alone; clearing it gives the caller ordinary blocking
    // reads.
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        // close may change errno, so the fcntl error is saved across it.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool kwxIsRegularFile(const wxString& path)
{
    struct stat st;
    return ::stat(path.fn_str(), &st) == 0 && S_ISREG(st.st_mode);
}
