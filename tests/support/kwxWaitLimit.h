#pragma once
// The shared limit of every wait for a state in the tests, the test hosts and
// the tools they run: KWX_WAIT_SECONDS, default 60 s (room for a sanitizer
// build on two busy cores). The shell's waits read the same variable
// (kwx-wait.sh). Header only, so that a test host without the toolkit and a
// benchmark that links nothing of the tests' support have it too.
#include <cstdlib>

inline int kwxWaitLimitMs()
{
    const char* env = std::getenv("KWX_WAIT_SECONDS");
    const int seconds = env != nullptr ? std::atoi(env) : 0;
    return (seconds > 0 ? seconds : 60) * 1000;
}
