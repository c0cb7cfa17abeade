/*
 * Checks the preferences file's head and carries the engine's state block to and from disk. Saving
 * takes a block from the engine and writes it in one atomic step; restoring checks existence and
 * size, reads the whole file, selects the bank and program, then applies the block. A failure is
 * answered with false or a message text, never by changing the file that was there.
 */
#include "kwxLiveState.h"

#include "II_miscNativeAccess.h"
#include "kwxAtomicWrite.h"
#include "kwxFile.h"
#include "kwxPref.h"
#include "kwxRegularFile.h"
#include "ulxLog.h"

#include <wx/filefn.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

wxString kwxLivePrefsProblem(const wxString& path)
{
    struct stat st;
    // Only ENOENT counts as a first start. lstat does not follow links, so a link to a missing
    // target still goes through the check below, as does a path that fails for another reason.
    if (::lstat(path.fn_str(), &st) != 0 && errno == ENOENT)
        return wxString();
    bool readable = false;
    if (kwxIsRegularFile(path)) {
        kwxFile file(path, kwxFile::kwxRead);
        unsigned char head[kwxPref::kHeadSize] = {};
        int32le version;
        // A file shorter than the head gives a short read and stays unreadable, so the comparisons
        // below see only a complete head.
        if (file.IsOpened() && file.Read(head, kwxPref::kHeadSize) == kwxPref::kHeadSize) {
            // The version sits at bytes 8 to 11; memcpy into the little-endian type avoids an
            // unaligned access.
            std::memcpy(&version, head + 8, 4);
            readable = std::memcmp(head, kwxPref::kMagic, sizeof kwxPref::kMagic) == 0 &&
                       static_cast<std::int32_t>(version) == kwxPref::kVersion;
        }
    }
    if (readable)
        return wxString();
    return wxString::Format("The preferences file\n%s\ncould not be read. KorvantiLive starts with its default "
                            "settings and leaves that file as it is; remove it to keep the settings you make now.",
                            path);
}

wxString kwxLiveStatePath(const wxString& folder) { return folder + "/" + kLiveStateFile; }

bool kwxLiveSaveState(II_miscNativeAccess& engine, const wxString& path)
{
    char* block = nullptr;
    int size = 0;
    if (!engine.getPreset(&block, &size)) {
        // The block belongs to the caller even when getPreset fails; deleting a null pointer does
        // nothing.
        delete[] block;
        return false;
    }
    std::unique_ptr<char[]> owned(block);
    if (owned == nullptr || size <= 0)
        return false;
    if (!kwxAtomicWrite(path, owned.get(), static_cast<std::size_t>(size))) {
        KWX_LOG(ULX_LOG_ERROR, "Could not write %s", path.utf8_string().c_str());
        return false;
    }
    return true;
}

bool kwxLiveRestoreState(II_miscNativeAccess& engine, const wxString& path, int bank, int program)
{
    if (!wxFileExists(path))
        return false;
    kwxFile file(path, kwxFile::kwxRead);
    if (!file.IsOpened())
        return false;
    // Tested before getAsBlock, so an oversized file never costs its size in memory. Exactly
    // 16777216 bytes still passes.
    if (const long long length = file.Length(); length > kLiveStateMaxBytes) {
        KWX_LOG(ULX_LOG_WARNING, "State file %s is %lld bytes, more than the %lld any saved state takes; keeping the "
                                 "created state", path.utf8_string().c_str(), length, kLiveStateMaxBytes);
        return false;
    }
    int size = 0;
    std::unique_ptr<unsigned char[]> block(file.getAsBlock(size));
    file.Close();
    if (block == nullptr || size <= 0) {
        KWX_LOG(ULX_LOG_WARNING, "State file %s is empty or unreadable; keeping the created state",
                path.utf8_string().c_str());
        return false;
    }
    // The program is loaded first only to select it; the block then gives
    // back the chain as it was at exit, tweaks included.
    bool selected = false;
    // The order of the tests matters: bank -1 skips everything, while a valid bank with program -1
    // is selected alone and leaves selected false.
    if (bank >= 0 && engine.selectBank(bank) && program >= 0)
        selected = engine.loadProgram(program);
    // The block is applied even when no program could be selected; selected tells the engine which
    // case it is. The buffer is freed on return.
    return engine.setPreset(reinterpret_cast<char*>(block.get()), size, selected);
}
