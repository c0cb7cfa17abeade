/*
 * Builds the factory programs on a live engine by emptying its chain, setting the chain's output
 * level, appending modules in signal order and setting parameters on each. Control enters through
 * kvnBuildFactoryProgram, which picks one builder by id. The builders add modules through
 * kvnAppendModule, which checks the stock and then hands back the new last module through
 * kvnModuleAt. A missing module type comes back as a null pointer that the setters ignore, so a
 * builder runs to its end with whatever the stock offers. No state is kept here; the engine holds
 * the chain.
 */
#include "kvnRig.h"

#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "MODULE_CORE_INFO.h"
#include "kwxcGenericNative.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <vector>

namespace {

// Parameter identifiers shared by the module types (the system-wide numbering).
constexpr int kGlowcrestClean = 4, kGlowcrestBright = 19;
constexpr int kMix = 141, kChorusSpeed = 143, kDepth = 144;
constexpr int kFirstGain = 106, kSecondGain = 107;
constexpr int kMaster = 23;
constexpr int kZephronUltra = 180, kZephronCrunch = 181, kZephronClean = 182;
constexpr int kAmpReverb = 162; // Glowcrest spring reverb amount; the studio reverb's wet level
constexpr int kReverbLength = 24;
constexpr int kAmpBass = 244, kAmpMiddle = 245, kAmpTreble = 246, kAmpPresence = 247;
constexpr int kDelayTime = 190, kFeedback = 142;
constexpr int kPedalGain = 234, kPedalTone = 240;
constexpr int kCompression = 110;
constexpr int kChainOutputLevel = 28;

// Ignores a null module, which lets the builders pass on the result of kvnAppendModule or
// appendAmp unchecked.
void setF(II_miscCoreAccess* m, int id, float v)
{
    if (m != nullptr)
        m->paramToCore(id, v);
}

// Kept apart from setF so that a switch reaches paramToCore as a bool and not as a float.
void setB(II_miscCoreAccess* m, int id, bool v)
{
    if (m != nullptr)
        m->paramToCore(id, v);
}

// The amplifier of a rig: the Glowcrest when the stock has it, else the Zephron.
struct Amp
{
    II_miscCoreAccess* core = nullptr;
    // Tells which amplifier's parameter ids apply; it means something only while core is not null.
    bool glowcrest = false;
};

// Tries the preferred amplifier, then the other one, and records which was really added. With
// preferGlowcrest true and only the Zephron in stock, the first append gives null, the second
// succeeds and glowcrest ends up false. With neither in stock core stays null.
Amp appendAmp(II_miscNativeAccess& engine, bool preferGlowcrest)
{
    Amp amp;
    const char* first = preferGlowcrest ? "amp_tarvexGlowcrest" : "amp_tarvexZephron";
    const char* second = preferGlowcrest ? "amp_tarvexZephron" : "amp_tarvexGlowcrest";
    amp.core = kvnAppendModule(engine, first);
    amp.glowcrest = preferGlowcrest;
    if (amp.core == nullptr) {
        amp.core = kvnAppendModule(engine, second);
        amp.glowcrest = !preferGlowcrest;
    }
    return amp;
}

// The cabinet after the amplifier, loaded with the amplifier's own choice.
II_miscCoreAccess* appendCabinet(II_miscNativeAccess& engine, const Amp& amp)
{
    II_miscCoreAccess* cab = kvnAppendModule(engine, "convolver");
    if (cab != nullptr && amp.core != nullptr) {
        const wxString name = amp.core->prefersDefaultCabinet();
        // Loads nothing unless the amplifier names a cabinet and the convolver takes such names;
        // the module then stays in the chain as it was created.
        if (!name.empty() && cab->doesAcceptDefaultCabinets())
            cab->loadDefaultCabinet(name);
    }
    return cab;
}

// The chain header's output level: the rigs differ widely in loudness.
void outputLevel(II_miscNativeAccess& engine, float dB)
{
    // This goes to the engine and not to a module, and kvnClearChain does not touch it. Each
    // builder therefore sets it, even to 0 dB, so that the -9 dB of the lead rig does not carry
    // over to the next program.
    engine.paramToCoreDefault(kChainOutputLevel, dB);
}

void tone(II_miscCoreAccess* amp, float bass, float middle, float treble)
{
    setF(amp, kAmpBass, bass);
    setF(amp, kAmpMiddle, middle);
    setF(amp, kAmpTreble, treble);
}

template <typename T, int Q>
const typename kwxcGenericNative<T, Q>::ModuleChain* chainOf(II_miscNativeAccess& engine)
{
    // The cast tests the engine's real type, so a null result means another precision and the
    // caller can try the next one.
    auto* e = dynamic_cast<kwxcGenericNative<T, Q>*>(&engine);
    return e != nullptr ? &e->getModuleChain() : nullptr;
}

} // namespace

std::string kvnFactoryProgramName(int programId)
{
    switch (programId) {
    case kvnProgramClean: return "Clean";
    case kvnProgramCrunch: return "Crunch";
    case kvnProgramLead: return "Lead";
    case kvnProgramHighGain: return "High gain";
    case kvnProgramEveryModule: return "Every module";
    case kvnProgramEmpty: return "Empty";
    default: return std::string();
    }
}

// True says only that the id is known. Module types missing from the stock shorten the rig but do
// not turn the result false.
bool kvnBuildFactoryProgram(II_miscNativeAccess& engine, int programId)
{
    switch (programId) {
    case kvnProgramClean: buildCleanRig(engine); return true;
    case kvnProgramCrunch: buildCrunchRig(engine); return true;
    case kvnProgramLead: buildLeadRig(engine); return true;
    case kvnProgramHighGain: buildHighGainRig(engine); return true;
    case kvnProgramEveryModule: buildEveryModuleRig(engine); return true;
    case kvnProgramEmpty:
        kvnClearChain(engine);
        outputLevel(engine, 0.0f);
        return true;
    default: return false;
    }
}

void buildCleanRig(II_miscNativeAccess& engine)
{
    kvnClearChain(engine);
    outputLevel(engine, 0.0f);
    II_miscCoreAccess* comp = kvnAppendModule(engine, "compressor_simple");
    setF(comp, kCompression, 4.0f);
    const Amp amp = appendAmp(engine, false);
    // The two amplifiers select their channels through different ids, so the switch has to follow
    // the amplifier actually added, not the one asked for.
    if (amp.glowcrest) {
        setB(amp.core, kGlowcrestClean, true);
        setB(amp.core, kGlowcrestBright, true);
    } else {
        setB(amp.core, kZephronClean, true);
    }
    setF(amp.core, kFirstGain, 3.0f);
    tone(amp.core, 5.0f, 5.0f, 6.0f);
    appendCabinet(engine, amp);
    II_miscCoreAccess* chorus = kvnAppendModule(engine, "chorus");
    setF(chorus, kMix, 35.0f);
    setF(chorus, kChorusSpeed, 3.0f);
    II_miscCoreAccess* reverb = kvnAppendModule(engine, "reverb_2");
    setF(reverb, kAmpReverb, 20.0f);
}

void buildCrunchRig(II_miscNativeAccess& engine)
{
    kvnClearChain(engine);
    outputLevel(engine, 0.0f);
    const Amp amp = appendAmp(engine, false);
    if (amp.glowcrest)
        setB(amp.core, kGlowcrestClean, false);
    else
        setB(amp.core, kZephronCrunch, true);
    setF(amp.core, kFirstGain, 6.0f);
    setF(amp.core, kSecondGain, 5.0f);
    tone(amp.core, 5.0f, 6.0f, 5.5f);
    appendCabinet(engine, amp);
    II_miscCoreAccess* delay = kvnAppendModule(engine, "delay2");
    setF(delay, kMix, 15.0f);
    II_miscCoreAccess* reverb = kvnAppendModule(engine, "reverb_2");
    setF(reverb, kAmpReverb, 12.0f);
}

void buildLeadRig(II_miscNativeAccess& engine)
{
    kvnClearChain(engine);
    outputLevel(engine, -9.0f);
    const Amp amp = appendAmp(engine, true);
    if (amp.glowcrest) {
        setB(amp.core, kGlowcrestClean, false);
        // The same id is set again below on the reverb_2 module with its own value; the two do not
        // clash because each call addresses one module.
        setF(amp.core, kAmpReverb, 15.0f); // the amplifier's own spring reverb
        setF(amp.core, kAmpPresence, 6.0f);
    } else {
        setB(amp.core, kZephronUltra, true);
    }
    setF(amp.core, kFirstGain, 8.0f);
    setF(amp.core, kSecondGain, 7.0f);
    tone(amp.core, 5.0f, 7.0f, 6.0f);
    appendCabinet(engine, amp);
    II_miscCoreAccess* chorus = kvnAppendModule(engine, "chorus");
    setF(chorus, kMix, 25.0f);
    setF(chorus, kDepth, 4.0f);
    II_miscCoreAccess* delay = kvnAppendModule(engine, "delay2");
    setF(delay, kMix, 25.0f);
    setF(delay, kFeedback, 4.0f);
    II_miscCoreAccess* reverb = kvnAppendModule(engine, "reverb_2");
    setF(reverb, kAmpReverb, 20.0f);
    setF(reverb, kReverbLength, 1800.0f);
}

void buildHighGainRig(II_miscNativeAccess& engine)
{
    kvnClearChain(engine);
    outputLevel(engine, -6.0f);
    II_miscCoreAccess* comp = kvnAppendModule(engine, "compressor_simple");
    setF(comp, kCompression, 3.0f);
    // The pedal comes before the amplifier, so its output drives the amplifier's gain stages.
    II_miscCoreAccess* pedal = kvnAppendModule(engine, "ped_overdrive");
    setF(pedal, kPedalGain, 2.0f);
    setF(pedal, kPedalTone, 6.0f);
    const Amp amp = appendAmp(engine, false);
    if (amp.glowcrest)
        setB(amp.core, kGlowcrestClean, false);
    else
        setB(amp.core, kZephronUltra, true);
    setF(amp.core, kFirstGain, 10.0f);
    setF(amp.core, kSecondGain, 9.0f);
    setF(amp.core, kMaster, 6.0f);
    tone(amp.core, 6.0f, 4.0f, 6.5f);
    appendCabinet(engine, amp);
    II_miscCoreAccess* reverb = kvnAppendModule(engine, "reverb_2");
    setF(reverb, kAmpReverb, 10.0f);
}

void buildEveryModuleRig(II_miscNativeAccess& engine)
{
    kvnClearChain(engine);
    outputLevel(engine, 0.0f);
    kwxModuleCoreInfoList* stock = engine.getAvailableCores();
    if (stock == nullptr)
        return;
    II_miscCoreAccess* amp = nullptr;
    for (const MODULE_CORE_INFO& entry : *stock) {
        // Skipped here because kvnAppendModule would log a warning for each unavailable type.
        if (!entry.bAvailable)
            continue;
        const wxScopedCharBuffer name = entry.strName.utf8_str();
        II_miscCoreAccess* m = kvnAppendModule(engine, name.data());
        // The first module that names a default cabinet serves as the amplifier for the rest of
        // the loop; later amplifiers do not replace it.
        if (m != nullptr && amp == nullptr && !m->prefersDefaultCabinet().empty())
            amp = m;
        if (m != nullptr && amp != nullptr && m->doesAcceptDefaultCabinets())
            m->loadDefaultCabinet(amp->prefersDefaultCabinet());
    }
}

void kvnClearChain(II_miscNativeAccess& engine)
{
    // Deletes from the end, so the positions still to be visited do not shift. With three modules
    // it removes positions 2, 1 and 0.
    for (int n = engine.getCurrentModuleNumber(); n > 0; --n) {
        II_miscCoreAccess* m = kvnModuleAt(engine, n - 1);
        // A position that yields no module ends the loop, as happens when the engine has neither
        // known precision.
        if (m == nullptr)
            break;
        engine.deleteModule(m);
    }
}

bool kvnStockHas(II_miscNativeAccess& engine, const char* identifier)
{
    // A null identifier becomes an empty name, since building a std::string from null is
    // undefined.
    std::string name(identifier != nullptr ? identifier : "");
    const int index = engine.findFirstFromStock(name.data());
    kwxModuleCoreInfoList* stock = engine.getAvailableCores();
    // The sign is tested before the cast: -1 as std::size_t would be a huge index.
    return index >= 0 && stock != nullptr && static_cast<std::size_t>(index) < stock->size() &&
           (*stock)[static_cast<std::size_t>(index)].bAvailable;
}

II_miscCoreAccess* kvnAppendModule(II_miscNativeAccess& engine, const char* identifier)
{
    if (!kvnStockHas(engine, identifier)) {
        KWX_LOG(ULX_LOG_WARNING, "Rig: module type %s is not available; left out", identifier);
        return nullptr;
    }
    std::string name(identifier);
    const int before = engine.getCurrentModuleNumber();
    engine.insertModuleLast(engine.findFirstFromStock(name.data()));
    // Success is judged by the chain having grown by exactly one. With three modules before, the
    // count must now be 4, and the new module sits at position 3, which is the old count.
    if (engine.getCurrentModuleNumber() != before + 1)
        return nullptr;
    return kvnModuleAt(engine, before);
}

// Looks for the single-precision chain first, then the double-precision one. A position at or past
// the end gives null, as does an engine of any other type.
II_miscCoreAccess* kvnModuleAt(II_miscNativeAccess& engine, int position)
{
    if (position < 0)
        return nullptr;
    const std::size_t p = static_cast<std::size_t>(position);
    if (const auto* chain = chainOf<float, 0>(engine))
        return p < chain->size() ? (*chain)[p] : nullptr;
    if (const auto* chain = chainOf<double, 1>(engine))
        return p < chain->size() ? (*chain)[p] : nullptr;
    return nullptr;
}

// Positions without a module are skipped, so the list can be shorter than the engine's module
// count.
std::vector<std::string> kvnChainNames(II_miscNativeAccess& engine)
{
    std::vector<std::string> names;
    for (int i = 0; i < engine.getCurrentModuleNumber(); ++i)
        if (II_miscCoreAccess* m = kvnModuleAt(engine, i))
            names.emplace_back(m->getName());
    return names;
}
