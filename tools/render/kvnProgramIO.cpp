/*
 * Moves program state blocks between byte vectors and an engine. Both directions try the engine's
 * own call first and fall back to kwxProgramState: capturing fills it from the module chain and
 * serialises it, applying parses it and rebuilds the chain. The templated helpers need the
 * concrete engine type, so the public functions try the float and the double engine by
 * dynamic_cast and fail for any other.
 */
#include "kvnProgramIO.h"

#include "II_miscNativeAccess.h"
#include "kvnRig.h"
#include "kwxProgramBlock.h"
#include "kwxProgramModuleIO.h"
#include "kwxcGenericNative.h"
#include "kwxcModuleCore.h"

namespace {

// Parameter ids through which applyTyped sets the two chain levels that captureTyped reads with
// getChainHeaderLevelDb.
constexpr int kOutputLevelId = 28;
constexpr int kInputLevelId = 202;

template <typename T, int Q>
bool captureTyped(kwxcGenericNative<T, Q>& engine, kwxProgramState& state)
{
    state.inputLevelDb = static_cast<float>(engine.getChainHeaderLevelDb(true));
    state.outputLevelDb = static_cast<float>(engine.getChainHeaderLevelDb(false));
    state.monoProcessing = engine.isMonoProcessing();
    if (kwxAutoParamList* map = engine.getAutoParamList())
        state.automationMap.assign(map->begin(), map->end());
    for (auto* module : engine.getModuleChain())
        state.modules.push_back(kwxCollectProgramModule<T, Q>(module));
    return true;
}

template <typename T, int Q>
void applyTyped(kwxcGenericNative<T, Q>& engine, const kwxProgramState& state, std::vector<std::string>* skipped)
{
    // Processing is held off until dontSkipProcessing at the end, so the chain is cleared and
    // refilled while it is not in use. An early return added in between would leave the engine
    // skipping.
    engine.doSkipProcessing(true, false);
    kvnClearChain(engine);
    engine.paramToCoreDefault(kInputLevelId, state.inputLevelDb);
    engine.paramToCoreDefault(kOutputLevelId, state.outputLevelDb);
    int number = 1;
    for (const kwxProgramModule& record : state.modules) {
        II_miscCoreAccess* added = kvnAppendModule(engine, record.name.c_str());
        // Null when nothing was appended or when the module has another sample type. Such a record
        // uses up no number: with the second of three left out, the others are applied as 1 and 2.
        auto* module = dynamic_cast<kwxcModuleCore<T, Q>*>(added);
        if (module == nullptr) {
            if (skipped != nullptr)
                skipped->push_back(record.name);
            continue;
        }
        kwxApplyProgramModule<T, Q>(module, record, state.version, number++);
    }
    // The modules were prepared before their blocks arrived: prepare them again.
    engine.unprepareProcessing();
    engine.prepareProcessing();
    engine.dontSkipProcessing();
}

} // namespace

bool kvnCaptureProgram(II_miscNativeAccess& engine, std::vector<char>& bytes)
{
    bytes.clear();
    char* block = nullptr;
    int length = 0;
    if (engine.getPreset(&block, &length) && block != nullptr && length > 0) {
        bytes.assign(block, block + length);
        // The block getPreset hands out belongs to this function and is freed once copied.
        delete[] block;
        return true;
    }
    // Covers a block that came with a failure or a zero length; deleting null does nothing.
    delete[] block;
    kwxProgramState state;
    bool ok = false;
    if (auto* e = dynamic_cast<kwxcGenericNative<float, 0>*>(&engine))
        ok = captureTyped(*e, state);
    else if (auto* e = dynamic_cast<kwxcGenericNative<double, 1>*>(&engine))
        ok = captureTyped(*e, state);
    if (!ok)
        return false;
    char* written = kwxProgramBlock::write(state, &length);
    if (written == nullptr)
        return false;
    bytes.assign(written, written + length);
    delete[] written;
    return true;
}

bool kvnApplyProgram(II_miscNativeAccess& engine, const std::vector<char>& bytes, std::string& message,
                     std::vector<std::string>* skipped)
{
    // Parsed before the engine is touched, both to refuse bad bytes and to have the state ready
    // for the fallback below.
    kwxProgramState state;
    const kwxProgramBlock::Result r =
        kwxProgramBlock::read(bytes.data(), static_cast<int>(bytes.size()), state);
    if (!kwxProgramBlock::succeeded(r)) {
        message = std::string("not a readable program: ") + kwxProgramBlock::describe(r);
        return false;
    }
    // The engine takes a null block as the empty program.
    std::vector<char> copy(bytes);
    // Works on a writable copy, so the caller's bytes stay as they were. On success the function
    // ends here and skipped is left untouched.
    if (engine.setPreset(copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()), false))
        return true;
    if (auto* e = dynamic_cast<kwxcGenericNative<float, 0>*>(&engine)) {
        applyTyped(*e, state, skipped);
        return true;
    }
    if (auto* e = dynamic_cast<kwxcGenericNative<double, 1>*>(&engine)) {
        applyTyped(*e, state, skipped);
        return true;
    }
    message = "the engine cannot load programs";
    return false;
}
