#pragma once
// Files far larger than anything the system writes, for the size limits of
// its readers: zero-filled ones written out, and sparse ones of any size that
// take no disk space. A stamp of a file tells whether a reader touched it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kwxtest {

// A file of size bytes that reads as zeros; written out when sparse is
// false, made with ftruncate (no data blocks) when it is true.
inline bool makeZeroFile(const std::string& path, long long size, bool sparse)
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    if (sparse) {
        ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    } else {
        const std::vector<char> zeros(1 << 20, 0);
        for (long long left = size; ok && left > 0;) {
            const size_t n = left < static_cast<long long>(zeros.size()) ? static_cast<size_t>(left) : zeros.size();
            ok = ::write(fd, zeros.data(), n) == static_cast<ssize_t>(n);
            left -= static_cast<long long>(n);
        }
    }
    return ::close(fd) == 0 && ok;
}

// What a reader would change by writing, replacing or truncating a file.
struct FileStamp
{
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    blkcnt_t blocks = 0;
    long long mtimeNs = 0;

    static FileStamp of(const std::string& path)
    {
        FileStamp s;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return s;
        s.exists = true;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.blocks = st.st_blocks;
        s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        return s;
    }
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && inode == o.inode && size == o.size && blocks == o.blocks && mtimeNs == o.mtimeNs;
    }
};

} // namespace kwxtest
