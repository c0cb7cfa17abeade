// A VST library the Ardour check puts in front of the one it tests: the host
// loads this one, which hands every call on to the library that
// KWX_VST_TAP_LIBRARY names. With KWX_VST_TAP_DIR naming a folder, every
// effSetChunk first leaves the bytes the host handed over there, as
// setchunk-N.bin in call order.
#include "kwxVst24Abi.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

kwxVstDispatcher g_dispatcher = nullptr; // the tested library's, shared by its records
int g_calls = 0;

void keep(const void* data, std::intptr_t size)
{
    const char* dir = std::getenv("KWX_VST_TAP_DIR");
    if (dir == nullptr || *dir == '\0')
        return;
    const std::string path = std::string(dir) + "/setchunk-" + std::to_string(++g_calls) + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "korvanti-vst-chunk-tap: %s cannot be written\n", path.c_str());
        return;
    }
    if (data != nullptr && size > 0)
        std::fwrite(data, 1, static_cast<std::size_t>(size), f);
    std::fclose(f);
}

std::intptr_t tap(kwxVstEffectRecord* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                  void* ptr, float opt)
{
    if (opcode == kwxVstEffSetChunk)
        keep(ptr, value);
    return g_dispatcher(effect, opcode, index, value, ptr, opt);
}

} // namespace

extern "C" __attribute__((visibility("default"))) kwxVstEffectRecord* VSTPluginMain(kwxVstHostCallback host)
{
    using Entry = kwxVstEffectRecord* (*)(kwxVstHostCallback);
    static Entry entry = [] {
        const char* path = std::getenv("KWX_VST_TAP_LIBRARY");
        if (path == nullptr) {
            std::fprintf(stderr, "korvanti-vst-chunk-tap: KWX_VST_TAP_LIBRARY is not set\n");
            return Entry(nullptr);
        }
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "korvanti-vst-chunk-tap: %s\n", dlerror());
            return Entry(nullptr);
        }
        return reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    }();
    if (entry == nullptr)
        return nullptr;
    kwxVstEffectRecord* effect = entry(host);
    if (effect == nullptr)
        return nullptr;
    g_dispatcher = effect->dispatcher;
    effect->dispatcher = &tap;
    return effect;
}
