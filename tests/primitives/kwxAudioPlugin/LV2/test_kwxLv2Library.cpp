// The bundle's one library holds the UI too, but a host that only runs the
// plug-in starts no toolkit: headless hosts have no display, and a GTK 2 host
// cannot have GTK 3 started in its process.
#include "kwxLv2LilvHost.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <cmath>
#include <string>
#include <dlfcn.h>

using namespace kwxlv2test;

TEST(Lv2Library, APluginRunWithoutItsUiStartsNoToolkit)
{
    World world;
    ASSERT_NE(world.library, nullptr) << dlerror();
    EXPECT_NE(dlsym(world.library, "lv2_descriptor"), nullptr);
    EXPECT_NE(dlsym(world.library, "lv2ui_descriptor"), nullptr);
    {
        Instance plugin(world, world.stereo, 256);
        ASSERT_TRUE(plugin.valid());
        for (int i = 0; i < 256; ++i)
            plugin.in[0][static_cast<std::size_t>(i)] = plugin.in[1][static_cast<std::size_t>(i)] =
                0.25f * std::sin(0.05f * static_cast<float>(i));
        double energy = 0.0;
        for (int block = 0; block < 40; ++block) {
            plugin.run(256);
            for (float v : plugin.out[0]) {
                ASSERT_TRUE(std::isfinite(v));
                energy += static_cast<double>(v) * v;
            }
        }
        EXPECT_GT(energy, 0.0);
    }
    // No application object, and GDK never opened a display.
    EXPECT_EQ(wxAppConsole::GetInstance(), nullptr);
    void* gdk = dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(gdk, nullptr) << "the library links the toolkit";
    using DisplayFn = void* (*)();
    const auto defaultDisplay = reinterpret_cast<DisplayFn>(dlsym(gdk, "gdk_display_get_default"));
    ASSERT_NE(defaultDisplay, nullptr);
    EXPECT_EQ(defaultDisplay(), nullptr);
    dlclose(gdk);
}

// lilv finds the X11 UI of both plug-ins in the plug-ins' own library.
TEST(Lv2Library, LilvSeesTheUiInThePluginsLibrary)
{
    World world;
    for (const LilvPlugin* p : {world.stereo, world.mono}) {
        ASSERT_NE(p, nullptr);
        const std::string library = lilv_node_as_uri(lilv_plugin_get_library_uri(p));
        EXPECT_EQ(library.substr(library.rfind('/') + 1), KWX_LV2_BINARY);
        LilvUIs* uis = lilv_plugin_get_uis(p);
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), KWX_LV2_UI_URI);
        EXPECT_EQ(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), library);
        LilvNode* x11 = world.uri("http://lv2plug.in/ns/extensions/ui#X11UI");
        EXPECT_TRUE(lilv_ui_is_a(ui, x11));
        lilv_node_free(x11);
        lilv_uis_free(uis);
    }
}
