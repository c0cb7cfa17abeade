// Put into a test's JACK server and its clients with LD_PRELOAD (by
// run-with-jack.sh): a client's socket goes into the test's own folder
// (KWX_JACK_SOCKET_DIR) instead of /dev/shm.
//
// JACK names a client's socket after the client alone (/dev/shm/jack_NAME_UID_0),
// whichever server it joins, and makes it anew on each open. Two tests that open
// clients of one name on their own servers at once (two KorvantiLive, two jalv)
// then take each other's socket, and one open fails ("Cannot open ... client").
// The server's own socket (named after the server, JACK_DEFAULT_SERVER) stays
// where every client looks for it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static const char kShm[] = "/dev/shm/jack_";

// Whether the end of a name is "_DIGITS_DIGITS", as a JACK socket's is
// (its shared memory and semaphores are named otherwise).
static int socketName(const char* name)
{
    const char* end = name + strlen(name);
    for (int part = 0; part < 2; ++part) {
        const char* p = end;
        while (p > name && p[-1] >= '0' && p[-1] <= '9')
            --p;
        if (p == end || p == name || p[-1] != '_')
            return 0;
        end = p - 1;
    }
    return end > name;
}

// The path a JACK client's socket takes in the test's folder, into out; 0 when
// the path is none of those (left as it is).
static int moved(const char* path, char* out, size_t size)
{
    const char* dir = getenv("KWX_JACK_SOCKET_DIR");
    if (path == NULL || dir == NULL || *dir == 0 || strncmp(path, kShm, sizeof kShm - 1) != 0)
        return 0;
    const char* name = path + sizeof kShm - 1;
    if (strchr(name, '/') != NULL || !socketName(name))
        return 0;
    const char* server = getenv("JACK_DEFAULT_SERVER");
    const size_t n = server != NULL ? strlen(server) : 0;
    if (n > 0 && strncmp(name, server, n) == 0 && name[n] == '_')
        return 0;
    const int length = snprintf(out, size, "%s/jack_%s", dir, name);
    return length > 0 && (size_t)length < size;
}

// A copy of a Unix socket address with its path moved, or the address as given.
static const struct sockaddr* address(const struct sockaddr* addr, socklen_t* len, struct sockaddr_un* copy)
{
    if (addr == NULL || addr->sa_family != AF_UNIX || *len > sizeof *copy)
        return addr;
    struct sockaddr_un given;
    memset(&given, 0, sizeof given);
    memcpy(&given, addr, *len);
    given.sun_path[sizeof given.sun_path - 1] = 0;
    memset(copy, 0, sizeof *copy);
    copy->sun_family = AF_UNIX;
    if (!moved(given.sun_path, copy->sun_path, sizeof copy->sun_path))
        return addr;
    *len = (socklen_t)(offsetof(struct sockaddr_un, sun_path) + strlen(copy->sun_path) + 1);
    return (const struct sockaddr*)copy;
}

typedef int (*SocketCall)(int, const struct sockaddr*, socklen_t);

// The call named (bind or connect) on the address with its path moved.
static int onMoved(const char* name, SocketCall* next, int fd, const struct sockaddr* addr, socklen_t len)
{
    if (*next == NULL)
        *next = (SocketCall)dlsym(RTLD_NEXT, name);
    struct sockaddr_un copy;
    const struct sockaddr* a = address(addr, &len, &copy);
    return (*next)(fd, a, len);
}

int bind(int fd, const struct sockaddr* addr, socklen_t len)
{
    static SocketCall next;
    return onMoved("bind", &next, fd, addr, len);
}

int connect(int fd, const struct sockaddr* addr, socklen_t len)
{
    static SocketCall next;
    return onMoved("connect", &next, fd, addr, len);
}

int unlink(const char* path)
{
    static int (*next)(const char*);
    if (next == NULL)
        next = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
    char other[sizeof((struct sockaddr_un*)0)->sun_path];
    return next(moved(path, other, sizeof other) ? other : path);
}
