// The DSP library of the bundle brings no GUI toolkit into a host's process:
// headless hosts have no display, and a GTK 2 host cannot take GTK 3.
#include "kwxLv2Ids.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(Lv2DspLibrary, LoadsNeitherGtkNorTheToolkitsGuiLibrary)
{
    void* dsp = dlopen(KWX_TEST_LV2_PATH "/korvanti.lv2/" KWX_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(dsp, nullptr) << dlerror();
    EXPECT_NE(dlsym(dsp, "lv2_descriptor"), nullptr);
    for (const char* gui : {"libgtk-3.so.0", "libgdk-3.so.0", "libwx_gtk3u_core-3.2.so.0", "libX11.so.6"})
        EXPECT_EQ(dlopen(gui, RTLD_LAZY | RTLD_NOLOAD), nullptr) << gui;
}
