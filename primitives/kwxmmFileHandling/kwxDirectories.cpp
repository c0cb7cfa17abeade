#include "kwxDirectories.h"

#include "kwxAtomicWrite.h"
#include "kwxMessage.h"
#include "ulxLog.h"

#include <wx/filename.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

#ifndef KWX_INSTALL_DATA_DIR
#define KWX_INSTALL_DATA_DIR "/usr/local/share/korvanti"
#endif

wxString g_binaryDirectory;
wxString g_binaryDirectorySame;
wxString g_sharedDirectory;
wxString g_resourceDirectory;
wxString g_userLocalData;

namespace {

bool isSeparator(wxUniChar c) { return c == '/' || c == '\\'; }

void dropOneTrailingSeparator(wxString& s)
{
    if (!s.empty() && isSeparator(s.Last()))
        s.RemoveLast();
}

// Another engine may read a root while a new one is set up: a value that does
// not change is left untouched.
void storeRoot(wxString& root, const wxString& value)
{
    if (root != value)
        root = value;
}

wxString envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? wxString::FromUTF8(v) : wxString();
}

wxString homeDirectory()
{
    wxString home = envValue("HOME");
    if (home.empty())
        home = wxFileName::GetHomeDir();
    return home;
}

std::filesystem::path toPath(const wxString& s) { return std::filesystem::path(std::string(s.utf8_str())); }

bool copyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    return kwxAtomicWrite(wxString::FromUTF8(to.string()), bytes.data(), bytes.size());
}

} // namespace

void kwxShaveOffToSlash(wxString& path)
{
    while (!path.empty()) {
        const bool sep = isSeparator(path.Last());
        path.RemoveLast();
        if (sep)
            return;
    }
}

void kwxComposeBinaryRoots(const wxString& imagePath, wxString& binaryDirectory, wxString& binaryDirectorySame)
{
    wxString dir = imagePath;
    for (int i = 0; i < 3 && !dir.empty(); ++i)
        kwxShaveOffToSlash(dir);
    wxString above = dir;
    kwxShaveOffToSlash(above);
    binaryDirectory = dir;
    binaryDirectorySame = above;
}

wxString kwxComposeSharedRoot(const wxString& sharedOverride, const wxString& xdgDataHome, const wxString& home,
                              const wxString& product, const wxString& maker)
{
    wxString root = sharedOverride;
    if (!root.empty()) {
        dropOneTrailingSeparator(root);
        return root.empty() ? wxString("/") : root;
    }
    // The XDG rules ignore a relative XDG_DATA_HOME.
    wxString base = xdgDataHome.StartsWith("/") ? xdgDataHome : home + "/.local/share";
    dropOneTrailingSeparator(base);
    return base + "/" + maker + "/" + product;
}

wxString kwxComposeResourceRoot(const wxString& base, const wxString& sub)
{
    if (base.empty())
        return wxString();
    wxString r = base;
    if (!sub.empty()) {
        if (!isSeparator(sub[0]))
            r += "/";
        r += sub;
    }
    dropOneTrailingSeparator(r);
    return r;
}

wxString kwxComposeUserLocal(const wxString& home, const wxString& sub)
{
    wxString r = home;
    if (r.empty() || r.Last() != '/')
        r += "/";
    r += "Library/Application Support/";
    r += sub;
    if (!r.empty() && r.Last() == '/')
        r.RemoveLast();
    return r;
}

wxString kwxSetupBinaryRoot()
{
    wxString image;
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&kwxSetupBinaryRoot), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] == '/')
        image = wxString::FromUTF8(info.dli_fname);
    if (image.empty()) {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            image = wxString::FromUTF8(exe.string());
    }
    if (image.empty())
        return wxString();
    wxString bin, same;
    kwxComposeBinaryRoots(image, bin, same);
    storeRoot(g_binaryDirectory, bin);
    storeRoot(g_binaryDirectorySame, same);
    return g_binaryDirectory;
}

wxString kwxSetupSharedRoot(const wxString& product, const wxString& maker)
{
    const wxString dir =
        kwxComposeSharedRoot(envValue("KORVANTI_SHARED_DIR"), envValue("XDG_DATA_HOME"), homeDirectory(), product, maker);
    storeRoot(g_sharedDirectory, dir);
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(toPath(dir), ec);
        if (!ec)
            kwxSeedDirectory(kwxInstalledDataDirectory(), dir);
    }
    if (dir.empty() || !wxFileName::DirExists(dir)) {
        KWX_LOG(ULX_LOG_ERROR, "Shared directory %s is missing and could not be created",
                static_cast<const char*>(dir.utf8_str()));
        kwxMessage(516, "Could not find directory \"%s\"\n%s may not be installed properly.",
                   static_cast<const char*>(dir.utf8_str()), static_cast<const char*>(product.utf8_str()));
    }
    return dir;
}

wxString kwxSetupResourceRootShared(const wxString& sub)
{
    if (g_sharedDirectory.empty())
        return wxString();
    storeRoot(g_resourceDirectory, kwxComposeResourceRoot(g_sharedDirectory, sub));
    return g_resourceDirectory;
}

wxString kwxSetupResourceRootLocal(const wxString& sub)
{
    if (g_binaryDirectory.empty())
        return wxString();
    storeRoot(g_resourceDirectory, kwxComposeResourceRoot(g_binaryDirectory + "/Contents/Resources", sub));
    return g_resourceDirectory;
}

wxString kwxDirectoryUserLocal(const wxString& sub)
{
    storeRoot(g_userLocalData, kwxComposeUserLocal(homeDirectory(), sub));
    return g_userLocalData;
}

namespace {
std::mutex g_installedDataMutex;
wxString g_installedDataOverride; // guarded by the mutex above
} // namespace

void kwxSetInstalledDataDirectory(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(g_installedDataMutex);
    g_installedDataOverride = folder.Clone();
}

wxString kwxInstalledDataDirectory()
{
    const wxString env = envValue("KORVANTI_DATA_DIR");
    if (!env.empty())
        return env;
    {
        std::lock_guard<std::mutex> lock(g_installedDataMutex);
        if (!g_installedDataOverride.empty())
            return g_installedDataOverride.Clone();
    }
    return wxString::FromUTF8(KWX_INSTALL_DATA_DIR);
}

int kwxSeedDirectory(const wxString& source, const wxString& destination)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dst = toPath(destination);
    fs::create_directories(dst, ec);
    if (ec || !fs::is_directory(dst, ec))
        return -1;
    const fs::path src = toPath(source);
    if (source.empty() || !fs::is_directory(src, ec))
        return 0;
    int copied = 0;
    fs::recursive_directory_iterator it(src, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(src);
        const fs::path target = dst / rel;
        std::error_code e2;
        if (it->is_directory(e2)) {
            fs::create_directories(target, e2);
        } else if (it->is_regular_file(e2) && !fs::exists(fs::symlink_status(target, e2))) {
            fs::create_directories(target.parent_path(), e2);
            if (copyFileSafely(it->path(), target))
                ++copied;
            else
                KWX_LOG(ULX_LOG_WARNING, "Could not seed %s", target.string().c_str());
        }
    }
    if (copied > 0)
        KWX_LOG(ULX_LOG_STATUS, "Seeded %d files into %s", copied, static_cast<const char*>(destination.utf8_str()));
    return copied;
}
