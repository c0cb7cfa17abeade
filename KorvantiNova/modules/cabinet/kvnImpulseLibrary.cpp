/*
 * Finds impulse files on disk below a library folder and turns their paths into text. Listing
 * walks the tree for .ewav and .wav files, converts the paths and sorts them, while resolving
 * takes one name apart and matches it folder by folder without regard to letter case. Both reach
 * the file system through byte strings, pass over symbolic links met below the folder, and give
 * paths relative to it. The functions share no state.
 */
#include "kvnImpulseLibrary.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

// Device and inode together identify a folder, since inode numbers are unique only within one
// device; the ordering is there for std::set.
struct FolderId
{
    dev_t device;
    ino_t inode;
    bool operator<(const FolderId& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};

// suffix must be in lower case, since only the name is folded, and only for A to Z. Something must
// stand before the suffix: "Room.WAV" matches ".wav", but a file called just ".wav" does not.
bool endsWithNoCase(const std::string& name, const char* suffix)
{
    const std::size_t n = std::char_traits<char>::length(suffix);
    if (name.size() <= n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char a = name[name.size() - n + i];
        const char b = suffix[i];
        if ((a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) != b)
            return false;
    }
    return true;
}

// Walks the tree without recursion (deep trees cannot exhaust the stack).
void walk(const std::string& root, std::vector<std::string>& ewav, std::vector<std::string>& wav)
{
    std::set<FolderId> seen;
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        const std::string rel = std::move(pending.back());
        pending.pop_back();
        const std::string dirPath = rel.empty() ? root : root + "/" + rel;
        struct stat st;
        if (lstat(dirPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // A folder reached a second time, for instance through another mount, is skipped, so that
        // the walk ends and lists its files once.
        if (!seen.insert(FolderId{st.st_dev, st.st_ino}).second)
            continue;
        DIR* dir = opendir(dirPath.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string childRel = rel.empty() ? name : rel + "/" + name;
            const std::string childPath = dirPath + "/" + name;
            struct stat cs;
            if (lstat(childPath.c_str(), &cs) != 0 || S_ISLNK(cs.st_mode))
                continue;
            if (S_ISDIR(cs.st_mode))
                pending.push_back(childRel);
            else if (S_ISREG(cs.st_mode)) {
                if (endsWithNoCase(name, ".ewav"))
                    ewav.push_back(childRel);
                else if (endsWithNoCase(name, ".wav"))
                    wav.push_back(childRel);
            }
        }
        closedir(dir);
    }
}

// Names equal but for case fall back to an exact comparison, so their order does not depend on the
// order readdir gave them.
void sortPaths(std::vector<wxString>& paths)
{
    std::sort(paths.begin(), paths.end(), [](const wxString& a, const wxString& b) {
        const int c = a.CmpNoCase(b);
        return c != 0 ? c < 0 : a.Cmp(b) < 0;
    });
}

std::vector<wxString> toText(const std::vector<std::string>& raw)
{
    std::vector<wxString> out;
    out.reserve(raw.size());
    for (const std::string& s : raw) {
        wxString w = wxString::FromUTF8(s.c_str());
        if (w.empty() && !s.empty())
            w = wxString(s.c_str(), wxConvFile); // not UTF-8: the file system's own encoding
        out.push_back(w);
    }
    return out;
}

std::string toFs(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return b.data() != nullptr ? std::string(b.data()) : std::string();
}

} // namespace

// "Clean/Room.ewav" becomes "Clean | Room", while "Clean/Room.wav" keeps its ending.
wxString kvnImpulseDisplayText(const wxString& path)
{
    wxString text = path;
    text.Replace("/", " | ");
    text.Replace("\\", " | ");
    text.Replace(".ewav", "");
    return text;
}

std::vector<KvnImpulseEntry> kvnListImpulseLibrary(const wxString& root)
{
    std::string base = toFs(root);
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    std::vector<std::string> ewavRaw, wavRaw;
    if (!base.empty())
        walk(base, ewavRaw, wavRaw);
    std::vector<KvnImpulseEntry> out;
    // The .ewav files come before the .wav files, each group sorted by itself.
    for (auto* raw : {&ewavRaw, &wavRaw}) {
        std::vector<wxString> paths = toText(*raw);
        sortPaths(paths);
        for (const wxString& p : paths)
            out.push_back({kvnImpulseDisplayText(p), p});
    }
    return out;
}

// found stays empty unless the whole path matches. With Clean/Room.wav on disk, the name
// "clean/room.WAV" sets it to "Clean/Room.wav".
bool kvnResolveImpulseIgnoringCase(const wxString& root, const wxString& name, wxString& found)
{
    found.clear();
    wxString rel = name;
    rel.Replace("\\", "/");
    std::vector<std::string> parts;
    {
        const std::string relFs = toFs(rel);
        std::size_t start = 0;
        // Empty parts and "." drop out, so "a//./b" gives the two parts a and b.
        while (start <= relFs.size()) {
            std::size_t end = relFs.find('/', start);
            if (end == std::string::npos)
                end = relFs.size();
            const std::string part = relFs.substr(start, end - start);
            start = end + 1;
            if (part == "..")
                return false; // the library only
            if (!part.empty() && part != ".")
                parts.push_back(part);
        }
    }
    if (parts.empty())
        return false;
    std::string dirPath = toFs(root);
    std::string result;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        const bool last = k + 1 == parts.size();
        // Exact spelling first, else the first name that differs only in case.
        std::vector<std::string> candidates{part};
        if (DIR* dir = opendir(dirPath.c_str())) {
            const wxString wanted = wxString::FromUTF8(part.c_str());
            std::vector<std::string> others;
            while (const dirent* e = readdir(dir)) {
                const std::string n = e->d_name;
                if (n != part && n != "." && n != ".." && wxString::FromUTF8(n.c_str()).CmpNoCase(wanted) == 0)
                    others.push_back(n);
            }
            closedir(dir);
            // readdir has no fixed order; sorting makes the choice among several case variants the
            // same each time.
            std::sort(others.begin(), others.end());
            candidates.insert(candidates.end(), others.begin(), others.end());
        } else {
            return false;
        }
        std::string match;
        // The first candidate of the right kind wins and is not reconsidered: if the file is
        // missing in "Clean", a sibling folder "clean" is not searched.
        for (const std::string& c : candidates) {
            struct stat st;
            if (lstat((dirPath + "/" + c).c_str(), &st) != 0 || S_ISLNK(st.st_mode))
                continue;
            if (last ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode)) {
                match = c;
                break;
            }
        }
        if (match.empty())
            return false;
        dirPath += "/" + match;
        result += result.empty() ? match : "/" + match;
    }
    found = wxString::FromUTF8(result.c_str());
    return true;
}

bool kvnImpulseNameFits(const wxString& name)
{
    // A name of exactly the limit still fits.
    return name.length() <= static_cast<std::size_t>(KVN_IMPULSE_NAME_MAX_UNITS);
}
