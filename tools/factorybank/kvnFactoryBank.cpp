/*
 * Fills one preset bank with the factory programs: each is built in the engine, captured as bytes
 * and saved under its own index. Every step depends on the one before, so the first failure ends
 * the run with a message, and programs stored by then stay in the bank. The engine is only a
 * workspace, whose chain is cleared once the last program is stored.
 */
#include "kvnFactoryBank.h"

#include "II_miscNativeAccess.h"
#include "kvnProgramIO.h"
#include "kvnRig.h"
#include "kwxPresetManager.h"

#include <vector>

bool kvnWriteFactoryBank(II_miscNativeAccess& engine, kwxPresetManager& manager, int bankId, std::string& message)
{
    // Start from an empty bank: deleting the only bank empties it in place.
    if (manager.checkBankID(bankId)) {
        for (const CACHED_NAMES& p : manager.getCachedPresetNames(bankId))
            manager.savePresetToBank(wxString(), bankId, wxString(), p.id, nullptr, 0);
    } else if (manager.newBank() != bankId || !manager.checkBankID(bankId)) {
        message = "cannot create bank " + std::to_string(bankId);
        return false;
    }
    for (int id = 0; id < kvnFactoryProgramCount; ++id) {
        kvnBuildFactoryProgram(engine, id);
        std::vector<char> bytes;
        // An empty capture counts as a failure, since saving size 0 is what the clearing loop
        // above does.
        if (!kvnCaptureProgram(engine, bytes) || bytes.empty()) {
            message = "cannot capture program " + std::to_string(id);
            return false;
        }
        const wxString name = wxString::FromUTF8(kvnFactoryProgramName(id).c_str());
        const int stored = manager.savePresetToBank(wxString::FromUTF8(kvnFactoryBankName), bankId, name, id,
                                                    bytes.data(), static_cast<int>(bytes.size()));
        // The manager answers the slot it used; any other number would break the rule that program
        // id sits at index id.
        if (stored != id) {
            message = "cannot store program " + std::to_string(id);
            return false;
        }
    }
    kvnClearChain(engine);
    return true;
}
