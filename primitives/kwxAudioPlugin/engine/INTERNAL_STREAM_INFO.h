#pragma once
// One signal path of the engine: the main path (whose buffers borrow the
// engine's block buffers for the length of a block) or one splitter path
// (which owns its buffers).
#include "kwxSafeStorage.h"

template <typename T, int Q>
struct INTERNAL_STREAM_INFO
{
    int frames = 0;               // frames the buffers hold (splitter paths: capacity)
    kwxSafeStorage<T> buffers[2]; // one per channel
    int channels = 0;             // channels the path carries now, 1 or 2
};
