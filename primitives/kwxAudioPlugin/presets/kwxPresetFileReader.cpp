/*
 * Gives access to one regular file of bounded size. open takes the length from the descriptor it
 * has just opened, and read and seek then move the file offset and m_position together, which
 * keeps remaining() right. After a failed open the object is closed with length zero, so read
 * returns 0 and seek returns false.
 */
#include "kwxPresetFileReader.h"

#include "kwxRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

kwxPresetFileReader::~kwxPresetFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool kwxPresetFileReader::exists(const wxString& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.utf8_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool kwxPresetFileReader::open(const wxString& path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = kwxOpenRegularFile(path);
    m_length = 0;
    m_position = 0;
    struct stat st;
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || st.st_size > kMaxFileBytes)) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0)
        m_length = static_cast<long long>(st.st_size);
    return m_fd >= 0;
}

long long kwxPresetFileReader::read(void* out, long long n)
{
    if (m_fd < 0 || n <= 0)
        return 0;
    long long got = 0;
    // One call may deliver less than asked, so this repeats until n bytes, the end or an error; an
    // interrupted call is retried.
    while (got < n) {
        const ssize_t r = ::read(m_fd, static_cast<char*>(out) + got, static_cast<size_t>(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    m_position += got;
    return got;
}

bool kwxPresetFileReader::seek(long long position)
{
    // The end of the file itself is a valid position.
    if (m_fd < 0 || position < 0 || position > m_length)
        return false;
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position))
        return false;
    m_position = position;
    return true;
}
