// Test entry: every test binary works in a private shared directory so that
// nothing a test writes ever touches the user's data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A death test's child is this program run again, and it ends without
// returning from main: it works in its parent's folder, which the parent removes.
bool deathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const bool child = deathTestChild(argc, argv) && std::getenv("KORVANTI_SHARED_DIR") != nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    // The shared directory is a folder inside one of the run's own: what the
    // product writes beside it (the docs folder of a module snapshot) stays
    // this run's too, never the system temporary folder's.
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvanti-test-XXXXXX").string();
    char* dir = child ? nullptr : mkdtemp(tmpl.data());
    if (dir != nullptr) {
        const std::filesystem::path shared = std::filesystem::path(dir) / "shared";
        std::error_code ec;
        std::filesystem::create_directory(shared, ec);
        setenv("KORVANTI_SHARED_DIR", (ec ? std::filesystem::path(dir) : shared).c_str(), 1);
    }
    const int result = RUN_ALL_TESTS();
    if (dir != nullptr && std::getenv("KWX_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return result;
}
