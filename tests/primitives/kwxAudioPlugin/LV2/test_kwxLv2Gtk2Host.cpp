// A GTK 2 host, as a GTK 2 audio workstation is: GTK 2 loaded and started
// before the bundle. The bundle's library (which links GTK 3) loads and
// processes there, and its UI refuses with a log line instead of starting
// GTK 3, which would abort the host.
#include "kwxBuildPath.h"
#include "kwxLv2LilvHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using namespace kwxlv2test;

namespace {

std::string gtk2Library()
{
    // The first path that exists wins. An empty result tells the test to skip itself.
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0",
                             "/usr/lib/aarch64-linux-gnu/libgtk-x11-2.0.so.0", "/usr/lib/libgtk-x11-2.0.so.0"}) {
        struct stat st{};
        if (stat(path, &st) == 0)
            return path;
    }
    return {};
}

// Feeds 20 blocks of 256 frames, 5120 in all, of the same sine to both inputs and returns the
// summed squares of the first output. A NaN or infinity gives -1, so the callers' check for more
// than 0 fails on silence and on broken output alike.
double runTone(Instance& plugin)
{
    double energy = 0.0;
    for (int block = 0; block < 20; ++block) {
        // The phase runs on across blocks: block 1 starts at sample 256, where block 0 ended, so
        // block edges add no clicks.
        for (int i = 0; i < 256; ++i)
            plugin.in[0][static_cast<std::size_t>(i)] = plugin.in[1][static_cast<std::size_t>(i)] =
                0.25f * std::sin(0.05f * static_cast<float>(block * 256 + i));
        plugin.run(256);
        for (float v : plugin.out[0]) {
            if (!std::isfinite(v))
                return -1.0;
            energy += static_cast<double>(v) * v;
        }
    }
    return energy;
}

} // namespace

TEST(Lv2Gtk2Host, TheLibraryLoadsAndProcessesAndItsUiRefusesCleanly)
{
    const char* d = std::getenv("DISPLAY");
    if (d == nullptr || *d == '\0')
        GTEST_SKIP() << "no X display";
    const std::string gtk2 = gtk2Library();
    if (gtk2.empty())
        GTEST_SKIP() << "the GTK 2 library (libgtk2.0-0) is not installed";
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/kwx-lv2-gtk2-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The folder and its options are in place before the plug-in is created, so that its log is on
    // from the start and lands where the end of the test reads it.
    setenv("KORVANTI_SHARED_DIR", folder, 1);
    std::ofstream(std::string(folder) + "/options.ini") << "[options]\nlog = true\n";

    // The host's own toolkit first, as the host's main() does.
    void* gtk = dlopen(gtk2.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(gtk, nullptr) << dlerror();
    using InitCheck = int (*)(int*, char***);
    // Looked up by name, so the test needs neither the GTK 2 headers nor a link to the library.
    // This variant returns false when it cannot open the display, where gtk_init would end the
    // process.
    const auto initCheck = reinterpret_cast<InitCheck>(dlsym(gtk, "gtk_init_check"));
    ASSERT_NE(initCheck, nullptr);
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(initCheck(&argc, &argv));

    World world;
    ASSERT_NE(world.library, nullptr) << dlerror();
    // Held by pointer so that the instance can be freed at a chosen point, before the log is read.
    auto plugin = std::make_unique<Instance>(world, world.stereo, 256);
    ASSERT_TRUE(plugin->valid());
    EXPECT_GT(runTone(*plugin), 0.0);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
    // The UI gets only the window's id, so the server must have handled the creation request
    // before another connection may use it.
    XSync(display, False);
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(world.library, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    const LV2UI_Descriptor* ui = entry(0);
    ASSERT_NE(ui, nullptr);
    // Data access hands the UI the plug-in's own extension_data function, taken from the
    // descriptor that lilv loaded.
    LV2_Extension_Data_Feature dataAccess{lilv_instance_get_descriptor(plugin->instance)->extension_data};
    const LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(plugin->instance)};
    const LV2_Feature dataFeature{LV2_DATA_ACCESS_URI, &dataAccess};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    // LV2 feature arrays end with a null pointer.
    const LV2_Feature* features[] = {&instanceFeature, &dataFeature, &parentFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    // The second attempt shows that a refusal is repeatable and leaves no half-started toolkit for
    // the next call to trip over.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ui->instantiate(ui, KWX_LV2_STEREO_URI, kwxTestBundle().c_str(), nullptr, nullptr,
                                  &widget, features),
                  nullptr);
        EXPECT_EQ(widget, nullptr);
    }
    // Still processing after the refusals, then freed.
    EXPECT_GT(runTone(*plugin), 0.0);
    plugin.reset();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);

    std::ifstream in(std::string(folder) + "/Session.htm");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two separate messages are expected, one about the toolkit and one about the window, so both
    // refusals must have reached the log.
    EXPECT_NE(log.find("No toolkit for the UI: GTK 2 is loaded in this process"), std::string::npos);
    EXPECT_NE(log.find("No plug-in window: GTK 2 is loaded in this process"), std::string::npos);
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}
