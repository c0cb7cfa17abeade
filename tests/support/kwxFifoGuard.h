#pragma once
// Readers that must never block on a FIFO named where a file is expected.
// runBesideFifo runs a reader on its own thread with a deadline; a reader still
// waiting after it fails the test and is released by opening and closing the
// FIFO's writing end (its read then sees the end of the data).
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kwxtest {

inline bool makeFifo(const std::string& path)
{
    ::unlink(path.c_str());
    return ::mkfifo(path.c_str(), 0666) == 0;
}

template <class F>
auto runBesideFifo(const std::string& fifo, F&& reader) -> decltype(reader())
{
    auto result = std::async(std::launch::async, std::forward<F>(reader));
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading blocked on the FIFO " << fifo;
        while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
    return result.get();
}

} // namespace kwxtest
