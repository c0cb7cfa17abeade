/*
 * Answers the screen height from an installed function, loading the pointer once so that the one
 * tested is the one called.
 */
#include "kwxEngineScreen.h"

#include <atomic>

namespace {
std::atomic<kwxScreenHeightSource> g_source{nullptr};
} // namespace

void kwxSetScreenHeightSource(kwxScreenHeightSource source)
{
    g_source.store(source);
}

int kwxScreenHeight()
{
    const kwxScreenHeightSource source = g_source.load();
    return source != nullptr ? source() : KWX_DEFAULT_SCREEN_HEIGHT;
}
