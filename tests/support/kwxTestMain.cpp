// Test entry: every test binary works in a private shared directory so that
// nothing a test writes ever touches the user's data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvanti-test-XXXXXX").string();
    char* dir = mkdtemp(tmpl.data());
    if (dir != nullptr)
        setenv("KORVANTI_SHARED_DIR", dir, 1);
    const int result = RUN_ALL_TESTS();
    if (dir != nullptr && std::getenv("KWX_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return result;
}
