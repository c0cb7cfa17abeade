/*
 * Finds the build root once, by climbing from the running program's real location, and joins the
 * paths asked for onto it, keeping each distinct result for reuse.
 */
#include "kwxBuildPath.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace {
std::string findBuildRoot()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute())
        return {};
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_regular_file(dir / "CMakeCache.txt", ec))
            return dir.string();
        // The parent of "/" is "/" again, so without this the climb would never end.
        if (dir == dir.root_path())
            break;
    }
    return {};
}
} // namespace

const char* kwxBuildPath(const char* relative)
{
    static const std::string root = findBuildRoot();
    static std::mutex lock;
    // A set's nodes never move, so the strings handed out stay valid.
    static std::set<std::string> interned;
    std::string path = relative != nullptr ? relative : "";
    if (!root.empty()) {
        // With the root /w/build, "../src/" becomes /w/src/, and the slash left at the end is then
        // dropped.
        path = (std::filesystem::path(root) / path).lexically_normal().string();
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
    }
    const std::lock_guard<std::mutex> guard(lock);
    return interned.insert(std::move(path)).first->c_str();
}
