#include "kwxLiveState.h"

#include "II_miscNativeAccess.h"
#include "kwxAtomicWrite.h"
#include "kwxFile.h"
#include "ulxLog.h"

#include <wx/filefn.h>

#include <memory>

wxString kwxLiveStatePath(const wxString& folder) { return folder + "/" + kLiveStateFile; }

bool kwxLiveSaveState(II_miscNativeAccess& engine, const wxString& path)
{
    char* block = nullptr;
    int size = 0;
    if (!engine.getPreset(&block, &size)) {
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
    if (bank >= 0 && engine.selectBank(bank) && program >= 0)
        selected = engine.loadProgram(program);
    return engine.setPreset(reinterpret_cast<char*>(block.get()), size, selected);
}
