#pragma once
// A host may cancel its audio thread at any instruction: JACK does so when it
// closes a client whose cycle is late. Code written for C++ cannot be
// unwound from anywhere (a destructor or a noexcept function ends the
// process instead), so the audio entries run their block with cancellation
// held off; a cancellation that came meanwhile acts once the block is done,
// in the entry's own frame, which unwinds cleanly into the host.
#include <pthread.h>

#include <utility>

template <typename Block>
void kwxRunUncancelled(Block&& block)
{
    // Deferred as well as disabled: glibc acts on a cancel signal already
    // sent to an asynchronous thread without looking at its state.
    int type = PTHREAD_CANCEL_DEFERRED, state = PTHREAD_CANCEL_ENABLE;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    std::forward<Block>(block)();
    pthread_setcancelstate(state, nullptr);
    pthread_setcanceltype(type, nullptr);
}
