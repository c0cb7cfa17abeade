#include "kwxDirectories.h"

#include "kwxAtomicWrite.h"
#include "kwxMessage.h"
#include "kwxRegularFile.h"
#include "ulxLog.h"

#include <wx/filename.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <dlfcn.h>
#include <algorithm>
#include <filesystem>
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

namespace {

// The file of the image holding this code: the program, or the plug-in's
// library; empty when it cannot be told.
wxString runningImagePath()
{
    std::string image;
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&kwxSetupBinaryRoot), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] == '/')
        image = info.dli_fname;
    std::error_code ec;
    if (image.empty()) {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            image = exe.string();
    }
    if (image.empty())
        return wxString();
    // A link to the program (/usr/local/bin/KorvantiLive) leads to its own tree.
    const std::filesystem::path real = std::filesystem::canonical(image, ec);
    return wxString::FromUTF8(ec ? image : real.string());
}

} // namespace

wxString kwxSetupBinaryRoot()
{
    const wxString image = runningImagePath();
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

std::vector<wxString> kwxDataFoldersBesideImage(const wxString& imagePath)
{
    std::vector<wxString> folders;
    wxString dir = imagePath;
    kwxShaveOffToSlash(dir);
    wxString prefix = dir;
    kwxShaveOffToSlash(prefix);
    if (dir.empty() || prefix.empty())
        return folders;
    folders.push_back(prefix + "/share/korvanti");
    // A VST folder sits one level deeper, in the prefix's lib.
    if (dir.AfterLast('/') == "vst") {
        kwxShaveOffToSlash(prefix);
        if (!prefix.empty())
            folders.push_back(prefix + "/share/korvanti");
    }
    return folders;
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
    // A folder counts as the data when it holds the skin's layout.
    for (const wxString& folder : kwxDataFoldersBesideImage(runningImagePath())) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(toPath(folder + "/skins/KorvantiNova.xrc"), ec))
            return folder;
    }
    return wxString::FromUTF8(KWX_INSTALL_DATA_DIR);
}

namespace {

// One copy still under its temporary name.
struct SeedCopy
{
    std::string temp;
    std::string target;
};

// Copies the regular file at from into a new temporary file beside target and
// starts its write-back without waiting for it: every copy is waited for once
// all are written. Answers false (nothing left behind) on any failure.
bool copyToTemp(const std::filesystem::path& from, const std::string& target, SeedCopy& copy)
{
    const int in = kwxOpenRegularFile(wxString::FromUTF8(from.string()));
    if (in < 0)
        return false;
    int out = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temp = kwxTempNameBeside(target);
        out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    ::close(in);
    if (ok)
        ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok) {
        if (out >= 0)
            ::unlink(temp.c_str());
        return false;
    }
    copy = SeedCopy{temp, target};
    return true;
}

// Gives a synced copy its name, unless something took that name meanwhile (a
// second process seeding the same folder, or the user): that one is kept.
bool nameCopy(const SeedCopy& copy)
{
    if (::renameat2(AT_FDCWD, copy.temp.c_str(), AT_FDCWD, copy.target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    bool named = false;
    if (errno == EINVAL || errno == ENOSYS) // no RENAME_NOREPLACE on this file system
        named = ::link(copy.temp.c_str(), copy.target.c_str()) == 0;
    ::unlink(copy.temp.c_str());
    return named;
}

// Waits until the file's data is on the disk; its metadata is not flushed.
bool waitForData(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int r = ::sync_file_range(fd, 0, 0,
                                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::close(fd);
    return r == 0;
}

// Only the seeded files' data reaches the disk before they take their names:
// a sync of the whole file system would wait for every other program's
// unwritten data, and so would a folder's fsync, whose journal commit waits
// for the data of every file in the transaction (another program's 400 MB
// being written back). No commit is forced: the journal commits in order, so
// a name that survives a crash comes with its copy's allocation, whose data
// was on the disk before the rename; a name lost in a crash is copied again
// by the next seeding.
bool syncCopies(const std::vector<SeedCopy>& copies)
{
    bool synced = true;
    for (const SeedCopy& copy : copies)
        synced = synced && waitForData(copy.temp);
    return synced;
}

// Seeding runs inside a host's instantiate call: one at a time per process,
// so two instances created together do not copy the tree twice.
std::mutex g_seedMutex;

} // namespace

int kwxSeedDirectory(const wxString& source, const wxString& destination)
{
    namespace fs = std::filesystem;
    std::lock_guard<std::mutex> serial(g_seedMutex);
    std::error_code ec;
    const fs::path dst = toPath(destination);
    fs::create_directories(dst, ec);
    if (ec || !fs::is_directory(dst, ec))
        return -1;
    const fs::path src = toPath(source);
    if (source.empty() || !fs::is_directory(src, ec))
        return 0;
    // Every missing file is first copied under a temporary name, then the
    // copies and their folders are synced, and only then does each copy take
    // its name: a name never shows a half-written file. A process killed on
    // the way leaves temporary files (which the next seeding removes, their
    // writer being gone) and missing names (which the next seeding copies).
    kwxRemoveStaleTempsIn(destination);
    std::vector<SeedCopy> copies;
    fs::recursive_directory_iterator it(src, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(src);
        const fs::path target = dst / rel;
        std::error_code e2;
        if (it->is_directory(e2)) {
            fs::create_directories(target, e2);
            kwxRemoveStaleTempsIn(wxString::FromUTF8(target.string()));
        } else if (it->is_regular_file(e2) && !fs::exists(fs::symlink_status(target, e2))) {
            fs::create_directories(target.parent_path(), e2);
            SeedCopy copy;
            if (copyToTemp(it->path(), target.string(), copy))
                copies.push_back(copy);
            else
                KWX_LOG(ULX_LOG_WARNING, "Could not seed %s", target.string().c_str());
        }
    }
    if (copies.empty())
        return 0;
    const bool synced = syncCopies(copies);
    int copied = 0;
    for (const SeedCopy& copy : copies) {
        if (!synced) {
            ::unlink(copy.temp.c_str());
            continue;
        }
        if (nameCopy(copy))
            ++copied;
    }
    if (!synced)
        KWX_LOG(ULX_LOG_ERROR, "Could not sync %s; nothing was seeded", static_cast<const char*>(destination.utf8_str()));
    if (copied > 0)
        KWX_LOG(ULX_LOG_STATUS, "Seeded %d files into %s", copied, static_cast<const char*>(destination.utf8_str()));
    return copied;
}
