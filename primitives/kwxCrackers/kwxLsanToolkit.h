#pragma once
// Leak reports that belong to the toolkit's libraries, not to us: fontconfig
// keeps its font caches and the accessibility bridge its D-Bus connection for
// the life of the process, and GLib keeps a few per-process tables. With the
// fast unwinder their stacks end inside those libraries, so they are named
// by library (none of them calls back into our code) or, for GLib, by its
// allocator, the only frame left. PortMIDI keeps the default device names it
// reads when it starts (allocated in find_default_device, never freed). Included once per program (each test
// binary, KorvantiLive) in builds with AddressSanitizer; LeakSanitizer asks
// for the list at exit.
#if defined(KWX_SANITIZER_BUILD) && !defined(KWX_TSAN_BUILD)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:g_malloc\n"
           "leak:find_default_device\n";
}
#endif
