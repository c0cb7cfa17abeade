/*
 * Replaces a file's whole content through a temporary file beside it. kwxAtomicWrite runs the full
 * sequence: create the temporary, write all bytes, commit. A caller that writes the data itself
 * uses the create step, then commit or discard, and closes the descriptor in either case. Links
 * are resolved both at creation and at commit. Temporary names combine the process id with one
 * counter shared by all threads, and the cleanup reads that id back to recognise what dead writers
 * left. Failures travel in errno, so the cause is saved before logging or cleanup can overwrite
 * it.
 */
#include "kwxAtomicWrite.h"

#include "ulxLog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Relaxed increments are enough: only distinct numbers matter, and no other data is published
// through the counter.
std::atomic<unsigned> g_tempCounter{0};

// "a/b.ini" gives "a", "/b.ini" gives "/" and a bare "b.ini" gives ".", so the result can always
// be opened or joined as a folder.
wxString folderOf(const wxString& path)
{
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND)
        return ".";
    if (slash == 0)
        return "/";
    return path.Left(static_cast<size_t>(slash));
}

// The value is read once, on the first call, and kept; a later change of the process's umask is
// not noticed.
mode_t currentUmask()
{
    // Read from /proc: setting and restoring umask would race with other threads.
    static const mode_t mask = [] {
        // Stays in force when /proc cannot be read or has no Umask line.
        mode_t m = 022;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f) != nullptr) {
                unsigned v = 0;
                if (std::sscanf(line, "Umask: %o", &v) == 1) {
                    m = static_cast<mode_t>(v & 0777);
                    break;
                }
            }
            std::fclose(f);
        }
        return m;
    }();
    return mask;
}

wxString nameOf(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

// Follows symbolic links, so that the file a link names is replaced and the
// link stays. Answers false for a loop or a link that cannot be read.
bool followLinks(const wxString& target, wxString& resolved)
{
    resolved = target;
    // The hop limit is what ends a loop of links.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        // A path that does not exist also counts as resolved, so a new file can be created, even
        // through a link whose destination is still missing.
        if (::lstat(resolved.utf8_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char buffer[4096];
        const ssize_t n = ::readlink(resolved.utf8_str(), buffer, sizeof buffer - 1);
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // nothing taken and no reason given
            return false;
        }
        buffer[n] = '\0';
        const wxString link = wxString::FromUTF8(buffer);
        // A relative link counts from the link's own folder: "/a/x" pointing to "c/y" becomes
        // "/a/c/y".
        resolved = link.StartsWith("/") ? link : folderOf(resolved) + "/" + link;
    }
    return false;
}

// The path a write really replaces; false (with a logged reason) when the
// target must not be replaced: a link loop, or something that exists and is
// not a regular file (a device, a FIFO, a folder).
bool writableTarget(const wxString& target, wxString& resolved)
{
    if (!followLinks(target, resolved)) {
        KWX_LOG(ULX_LOG_ERROR, "Cannot write %s: its symbolic links do not lead to a file",
                static_cast<const char*>(target.utf8_str()));
        errno = ELOOP;
        return false;
    }
    struct stat st;
    // A failing stat passes, since a new target does not exist yet.
    if (::stat(resolved.utf8_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        KWX_LOG(ULX_LOG_ERROR, "Cannot write %s: it is not a regular file, and it is left as it is",
                static_cast<const char*>(target.utf8_str()));
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return true;
}

// Removes temporary files left by writers that were killed: names
// "<target>.tmp-<pid>-<n>" whose process no longer exists, for one target
// (prefix "<target name>.tmp-") or, with an empty prefix, for every target in
// the folder.
void removeStaleTemps(const wxString& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.utf8_str());
    if (dir == nullptr)
        return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        const char* rest = nullptr;
        if (!prefix.empty()) {
            if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
                continue;
            rest = name + prefix.size();
        } else {
            // The last mark counts, because a target's own name may contain one:
            // "a.tmp-b.tmp-12-3" must yield "12-3".
            const char* mark = std::strstr(name, ".tmp-");
            while (mark != nullptr && std::strstr(mark + 1, ".tmp-") != nullptr)
                mark = std::strstr(mark + 1, ".tmp-");
            if (mark == nullptr || mark == name)
                continue;
            rest = mark + 5;
        }
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(rest, &end, 10);
        // This process's own temporaries are skipped because another thread may be writing them.
        // Zero and negative ids must not reach kill, where they address process groups.
        if (errno != 0 || end == rest || *end != '-' || pid <= 0 || pid == self)
            continue;
        // The name must end with the counter: "x.tmp-12-3" qualifies, "x.tmp-12-3.bak" does not.
        // Signs are refused here because strtoul would accept them.
        const char* counter = end + 1;
        std::strtoul(counter, &end, 10);
        if (end == counter || *end != '\0' || *counter == '-' || *counter == '+')
            continue;
        // Signal 0 only probes. Just ESRCH proves the process gone; EPERM, for example, means it
        // runs under another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue; // the writer may still be at work
        const wxString path = folder + "/" + wxString::FromUTF8(name);
        struct stat st;
        if (::lstat(path.utf8_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.utf8_str()) == 0)
            KWX_LOG(ULX_LOG_INFO, "Removed %s, left by a write that did not finish",
                    static_cast<const char*>(path.utf8_str()));
    }
    ::closedir(dir);
}

bool writeAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        // One call may take only part of the data, so the loop advances by what was accepted.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // nothing taken and no reason given
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int kwxCreateTempBeside(const wxString& requested, wxString& tempPath)
{
    tempPath.clear();
    wxString target;
    if (!writableTarget(requested, target))
        return -1;
    removeStaleTemps(folderOf(target), std::string(nameOf(target).utf8_str()) + ".tmp-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A name can already be taken when an earlier process had the same id, as the cleanup
        // skips this process's id. O_EXCL then refuses the file and the next number is tried.
        const unsigned n = g_tempCounter.fetch_add(1, std::memory_order_relaxed);
        wxString candidate = target + wxString::Format(".tmp-%ld-%u", static_cast<long>(::getpid()), n);
        const int fd = ::open(candidate.utf8_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            tempPath = candidate;
            return fd;
        }
        // Other errors, such as a missing folder, would not go away with another name.
        if (errno != EEXIST)
            break;
    }
    const int cause = errno;
    KWX_LOG(ULX_LOG_ERROR, "Could not create a temporary file beside %s (%s)",
            static_cast<const char*>(target.utf8_str()), std::strerror(cause));
    errno = cause;
    return -1;
}

bool kwxCommitTemp(int fd, const wxString& tempPath, const wxString& requested, long long expectedSize)
{
    wxString target;
    struct stat st;
    if (fd < 0)
        errno = EBADF;
    // The data is flushed before the rename, so that after a crash the target's name does not lead
    // to content that never reached the disk.
    bool ok = writableTarget(requested, target) && fd >= 0 && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    int cause = ok ? 0 : errno;
    if (ok && expectedSize >= 0 && static_cast<long long>(st.st_size) != expectedSize) {
        KWX_LOG(ULX_LOG_ERROR, "Temporary file %s holds %lld bytes instead of %lld",
                static_cast<const char*>(tempPath.utf8_str()), static_cast<long long>(st.st_size), expectedSize);
        ok = false;
        cause = EIO;
    }
    if (ok) {
        struct stat old;
        // An existing target passes on its mode; a new one with umask 022 gets 0666 & ~022 = 0644.
        // This replaces the 0600 the temporary was created with.
        const mode_t mode = ::stat(target.utf8_str(), &old) == 0 && S_ISREG(old.st_mode)
                                ? (old.st_mode & 07777)
                                : (0666 & ~currentUmask());
        ::fchmod(fd, mode);
        ok = ::rename(tempPath.utf8_str(), target.utf8_str()) == 0;
        if (!ok) {
            cause = errno;
            KWX_LOG(ULX_LOG_ERROR, "Could not rename %s to %s (%s)", static_cast<const char*>(tempPath.utf8_str()),
                    static_cast<const char*>(target.utf8_str()), std::strerror(cause));
        }
    }
    // errno is set after the unlink, which may change it. The descriptor is left open for the
    // caller.
    if (!ok) {
        ::unlink(tempPath.utf8_str());
        errno = cause;
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folderOf(target).utf8_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so failing to open or sync the folder does not turn the
    // result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The name is not checked against the disk, so the caller should open it with O_EXCL and ask for
// another on EEXIST.
std::string kwxTempNameBeside(const std::string& target)
{
    const unsigned n = g_tempCounter.fetch_add(1, std::memory_order_relaxed);
    return target + ".tmp-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(n);
}

void kwxRemoveStaleTempsIn(const wxString& folder) { removeStaleTemps(folder, std::string()); }

// An empty path, as a failed kwxCreateTempBeside leaves it, is ignored.
void kwxDiscardTemp(const wxString& tempPath)
{
    if (!tempPath.empty())
        ::unlink(tempPath.utf8_str());
}

bool kwxAtomicWrite(const wxString& path, const void* data, std::size_t size)
{
    // Null data with size 0 is allowed and produces an empty file.
    if (data == nullptr && size > 0) {
        errno = EINVAL;
        return false;
    }
    wxString temp;
    const int fd = kwxCreateTempBeside(path, temp);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, static_cast<const unsigned char*>(data), size);
    int cause = 0;
    if (!ok) {
        cause = errno;
        KWX_LOG(ULX_LOG_ERROR, "Could not write %s (%s)", static_cast<const char*>(path.utf8_str()),
                std::strerror(cause));
        kwxDiscardTemp(temp);
    } else {
        // A failed commit has already removed the temporary, so only the write failure above
        // discards it.
        ok = kwxCommitTemp(fd, temp, path, static_cast<long long>(size));
        cause = ok ? 0 : errno;
    }
    ::close(fd);
    if (!ok)
        errno = cause;
    return ok;
}
