/*
 * Moves one module's settings between a live module and a plain record. Collecting copies the name
 * and the preset bytes out, so the block no longer depends on the module. Applying first asks the
 * module whether it takes a block of this size at this version, then either sets it or resets the
 * module and reports that.
 */
#include "kwxProgramModuleIO.h"

#include "kwxMessage.h"
#include <wx/defs.h>
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <memory>

template <typename T, int Q>
kwxProgramModule kwxCollectProgramModule(kwxcModuleCore<T, Q>* module)
{
    kwxProgramModule out;
    if (module == nullptr)
        return out;
    const char* name = module->getName();
    out.name = name != nullptr ? name : "";
    const int size = module->getPresetSize(kwxProgramBlock::kVersionWritten);
    // getPreset hands over an array that is freed here with delete[]. Its length comes only from
    // the getPresetSize call above, so both calls must name the same version.
    std::unique_ptr<char[]> block(module->getPreset(kwxProgramBlock::kVersionWritten));
    if (block != nullptr && size > 0)
        out.block.assign(block.get(), block.get() + size);
    out.storedBlockSize = static_cast<int>(out.block.size());
    return out;
}

template <typename T, int Q>
bool kwxApplyProgramModule(kwxcModuleCore<T, Q>* module, const kwxProgramModule& record, int version,
                           int moduleNumber)
{
    if (module == nullptr)
        return false;
    const int size = static_cast<int>(record.block.size());
    if (module->acceptsPresetWithSize(size, version)) {
        // setPreset only reads; the copy keeps the record const.
        std::vector<char> bytes(record.block);
        bytes.push_back(0); // never a null pointer, even for an empty block
        module->setPreset(bytes.data(), size, version);
        return true;
    }
    // The size logged is the record's own block-size field, which can be larger than the byte
    // count tested above.
    KWX_LOG(ULX_LOG_BUG, "Preset may be newer than program. Module %d expected %d bytes. Got %d bytes", moduleNumber,
            module->getPresetSize(version), record.storedBlockSize);
    kwxMessage(wxOK,
               "Preset information may belong to a newer version of this program.\nThe settings for module number %d "
               "have been reset to default values.",
               moduleNumber);
    module->resetPreset();
    return false;
}

// The templates are defined in this file, so another pair of T and Q needs its own lines here to
// link.
template kwxProgramModule kwxCollectProgramModule<float, 0>(kwxcModuleCore<float, 0>*);
template kwxProgramModule kwxCollectProgramModule<double, 1>(kwxcModuleCore<double, 1>*);
template bool kwxApplyProgramModule<float, 0>(kwxcModuleCore<float, 0>*, const kwxProgramModule&, int, int);
template bool kwxApplyProgramModule<double, 1>(kwxcModuleCore<double, 1>*, const kwxProgramModule&, int, int);
