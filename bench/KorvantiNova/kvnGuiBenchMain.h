#pragma once
// What the GUI benchmarks share: the toolkit started under a display, a
// private shared directory and the seeded data around Google Benchmark's run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "kvnGuiRack.h"
#include "kwxBuildPath.h"
#include "kwxGuiThreadPost.h"

namespace kvnbench {

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// The whole main of a GUI benchmark program called name; registerMore, when
// given, registers benchmarks that need the running toolkit.
inline int runGuiBenchmarks(int argc, char** argv, const char* name, void (*registerMore)() = nullptr)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "%s needs a display (xvfb-run)\n", name);
        return 0;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvanti-bench-XXXXXX").string();
    const bool folder = mkdtemp(tmpl.data()) != nullptr;
    if (folder)
        setenv("KORVANTI_SHARED_DIR", tmpl.c_str(), 1);
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit())
        return 1;
    kwxMarkGuiThread();
    kvngui::seedData(KVN_TEST_DATA_DIR);
    if (registerMore != nullptr)
        registerMore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    if (folder) {
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
    }
    return 0;
}

} // namespace kvnbench
