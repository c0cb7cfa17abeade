#include "kwxOptionsFile.h"

#include "kwxDirectories.h"
#include "kwxTextCodec.h"
#include "ulxLog.h"

#include <wx/filename.h>

#include <mutex>
#include <time.h>

namespace {

// The options file's bytes as last read, with the status of the file they
// came from: many options are read in a row (at a start, for every module
// put in the rack), and each read then only looks at the file's status. Any
// write, by this process or another, gives the file a new status. A file
// modified less than a second before it was read may change again within
// the same clock tick without a new status, so such a copy is not used again.
struct Snapshot
{
    wxString path;
    kwxTextFile::Identity identity;
    std::vector<unsigned char> bytes;
    bool reusable = false;
    bool refused = false; // too large: reads give the defaults without a word more
};

std::mutex g_snapshotLock;
Snapshot g_snapshot; // one per process

constexpr long long kSettledNs = 1000000000LL;

long long nowNs()
{
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// forWriting: a refused file is opened again, so that the object refuses
// the write with its own message.
bool openThroughSnapshot(kwxTextFile& file, const wxString& path, bool forWriting)
{
    std::lock_guard<std::mutex> lock(g_snapshotLock);
    kwxTextFile::Identity now;
    if ((g_snapshot.reusable || g_snapshot.refused) && g_snapshot.path == path &&
        kwxTextFile::Identity::of(path, now) && now == g_snapshot.identity) {
        if (!g_snapshot.refused)
            return file.OpenFromBytes(path, g_snapshot.bytes, g_snapshot.identity);
        if (!forWriting)
            return false;
    }
    g_snapshot = Snapshot();
    const long long readAt = nowNs();
    if (!file.Open(path)) {
        // Refusal depends on the size alone, which the identity holds.
        if (file.wasRefused() && file.identityRead().valid) {
            g_snapshot.path = path;
            g_snapshot.identity = file.identityRead();
            g_snapshot.refused = true;
        }
        return false;
    }
    const kwxTextFile::Identity& read = file.identityRead();
    if (read.valid && read.mtimeNs < readAt - kSettledNs) {
        g_snapshot.path = path;
        g_snapshot.identity = read;
        g_snapshot.bytes = file.bytesRead();
        g_snapshot.reusable = true;
    }
    return true;
}

} // namespace

wxString getOptionsFilePath() { return wxString::Format("%s/options.ini", g_resourceDirectory); }

kwxTextFile* openOptionsFile(bool forWriting)
{
    auto* file = new kwxTextFile();
    const wxString path = getOptionsFilePath();
    if (!forWriting) {
        if (wxFileName::FileExists(path))
            openThroughSnapshot(*file, path, false);
        return file;
    }
    file->encodingCode = kwxTextCodec::Utf16LE;
    if (!wxFileName::FileExists(path) || !openThroughSnapshot(*file, path, true)) {
        KWX_LOG(ULX_LOG_WARNING, "Could not open %s. Will try to create", static_cast<const char*>(path.utf8_str()));
        if (!file->CreateOnFirstWrite(path))
            KWX_LOG(ULX_LOG_ERROR, "Could not create %s", static_cast<const char*>(path.utf8_str()));
    }
    return file;
}

wxString getPref(kwxTextFile* file, const wxString& key, const wxString& defaultValue)
{
    if (file == nullptr)
        return defaultValue;
    return file->getFirstMatchingValue(key, defaultValue);
}

bool getPrefBool(kwxTextFile* file, const wxString& key, bool defaultValue)
{
    const wxString v = getPref(file, key, "nan");
    if (v == "nan")
        return defaultValue;
    return v.CmpNoCase("true") == 0 || v.CmpNoCase("yes") == 0 || v.CmpNoCase("on") == 0;
}

void closeOptionsFile(kwxTextFile* file) { delete file; }
