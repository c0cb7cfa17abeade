/*
 * Saves and loads an engine's program with a chain of simple modules whose records a test can fill
 * and compare. OnGetPreset copies levels, automation map and module records into a kwxProgramState
 * and has kwxProgramBlock write it; OnSetPreset reads a block into such a state and rebuilds the
 * chain from it. Both hold the engine lock while they touch the chain, and pause processing
 * outside that lock. StoreModule supplies the records, and makeStore creates it in two sizes for
 * the module stock.
 */
#pragma once
// An engine whose program load and save run through the program state block
// unit, written the way the engine's own OnGetPreset and OnSetPreset are
// meant to use it, over a stock of modules with real records.
#include "MODULE_CORE_CATEGORIES.h"
#include "kwxEngineLockHold.h"
#include "kwxProgramBlock.h"
#include "kwxProgramModuleIO.h"
#include "kwxcGenericNative.h"
#include "kwxcModuleCore.h"

#include <cstring>
#include <string>
#include <vector>
#include <wx/gdicmn.h>

namespace kwxtest {

// A module whose record is recordSize bytes the test can set.
template <typename T, int Q>
class StoreModule : public kwxcModuleCore<T, Q>
{
public:
    // The name pointer is kept, not copied, so it must outlive the module; makeStore passes string
    // literals.
    StoreModule(II_miscModuleEngine* engine, const char* name, int recordSize)
        : kwxcModuleCore<T, Q>(engine), m_name(name), record(static_cast<std::size_t>(recordSize), 0)
    {
    }
    const char* getName() override { return m_name; }
    int getCategory() override { return 6; }
    kwxModulePanel* OnGetGUI(kwxGenericGUI*, wxPoint&) override { return nullptr; }
    bool OnSetPreset(char* data, int size) override
    {
        // Clearing first means a short record leaves no old bytes behind: 3 bytes into an 8-byte
        // record give those 3 and five zeros. Longer data is cut to the record's size.
        std::fill(record.begin(), record.end(), 0);
        if (data != nullptr && size > 0)
            std::memcpy(record.data(), data, std::min<std::size_t>(static_cast<std::size_t>(size), record.size()));
        return true;
    }
    int OnGetPresetSize() override { return static_cast<int>(record.size()); }
    // The module keeps no pointer to the new array, so freeing it falls to the caller; its length
    // is what OnGetPresetSize returns.
    char* OnGetPreset() override
    {
        char* out = new char[record.size()];
        std::memcpy(out, record.data(), record.size());
        return out;
    }
    void fadeInStreamIfNeeded(kwxSafeStorage<T>*, int, int, bool) override {}

    const char* m_name;
    std::vector<char> record;
};

// The size picks the name, which has to match the name LoadModuleCoreList registers for that size.
template <typename T, int Q, int Size>
kwxcModuleCore<T, Q>* makeStore(II_miscModuleEngine* engine)
{
    return new StoreModule<T, Q>(engine, Size == 8 ? "store_a" : "store_b", Size);
}

template <typename T, int Q>
class ProgramEngine : public kwxcGenericNative<T, Q>
{
public:
    using Base = kwxcGenericNative<T, Q>;
    using Module = typename Base::Module;

    // Called in this class's constructor body, where virtual calls already reach the overrides
    // below.
    ProgramEngine() : Base(nullptr) { this->postCtor(-1, -1); }
    // The modules go while this class's overrides are still in place, before the base destructor
    // runs.
    ~ProgramEngine() override { this->deleteCurrentModules(this->automationMap, this->moduleChain); }

    wxSize getGUISize() override { return wxSize(750, 128); }
    wxString getAboutCopyrights() override { return wxString(); }
    wxString getAboutCredits() override { return wxString(); }
    wxString getHelpFile() override { return wxString(); }
    void OnOpenAbout(wxWindow*) override {}
    wxString OnGetProgramFileSuffix() override { return wxString("Kvgprogram"); }
    kwxGenericGUI* OnCreateGUI(wxWindow*) override { return nullptr; }
    void OnDestroyGUI() override {}
    void OnRefreshGUI() override {}
    const char* getEditionFileformatTag() override { return "QZ2a"; }
    bool isAcceptableEditionFileformatTag(const char* tag) override { return kwxProgramBlock::isAcceptableTag(tag); }
    void LoadModuleCoreCategories() override { this->moduleCategories.emplace_back(6, wxString("Tools"), 13); }
    void LoadModuleCoreList() override
    {
        kwxAppendModuleType(this->moduleStock, "store_a", 6, &makeStore<float, 0, 8>, &makeStore<double, 1, 8>);
        kwxAppendModuleType(this->moduleStock, "store_b", 6, &makeStore<float, 0, 12>, &makeStore<double, 1, 12>);
    }

    // The writer: everything is collected under the lock, the block is
    // assembled in one allocation after it.
    bool OnGetPreset(char** block, int* size, bool skip) override
    {
        if (skip)
            this->doSkipProcessing(false, false);
        kwxProgramState state;
        {
            kwxEngineLockHold hold(this->engineLock);
            this->verifyParamMap(this->automationMap, this->moduleChain);
            state.inputLevelDb = static_cast<float>(this->inputLevelDb);
            state.outputLevelDb = static_cast<float>(this->outputLevelDb);
            state.monoProcessing = this->monoProcessing;
            state.automationMap.assign(this->automationMap.begin(), this->automationMap.end());
            // Records are collected in chain order, the order in which OnSetPreset appends them
            // again.
            for (Module* m : this->moduleChain)
                state.modules.push_back(kwxCollectProgramModule(m));
        }
        *block = kwxProgramBlock::write(state, size, getEditionFileformatTag());
        // Runs even if the write gave a null block, so the pause is always ended.
        if (skip)
            this->dontSkipProcessing();
        return *block != nullptr;
    }

    // The reader: the whole block is checked before the chain is touched.
    bool OnSetPreset(char* data, int length, bool) override
    {
        kwxProgramState state;
        const kwxProgramBlock::Result r = kwxProgramBlock::read(
            data, length, state, [this](const char* tag) { return isAcceptableEditionFileformatTag(tag); });
        // A refused block returns before processing is paused, leaving chain, map and levels as
        // they were.
        if (!kwxProgramBlock::succeeded(r))
            return false;
        this->doSkipProcessing(true, false);
        {
            kwxEngineLockHold hold(this->engineLock);
            // This call works on the map as well, so the loaded map is assigned only after the old
            // modules are gone.
            this->deleteCurrentModules(this->automationMap, this->moduleChain);
            this->setChainHeaderLevelDb(state.inputLevelDb, true, true);
            this->setChainHeaderLevelDb(state.outputLevelDb, false, true);
            this->monoProcessing = false;
            this->automationMap.assign(state.automationMap.begin(), state.automationMap.end());
            bool skipped = false;
            // Counts created modules only: with records A, unknown, B, module A gets 1 and B gets
            // 2.
            int number = 1;
            for (const kwxProgramModule& record : state.modules) {
                Module* m = this->createNewModule(record.name.c_str());
                if (m == nullptr) {
                    skipped = true;
                    continue;
                }
                // The module gets its record and is prepared before it joins the chain.
                kwxApplyProgramModule(m, record, state.version, number);
                m->prepare();
                this->moduleChain.push_back(m);
                ++number;
            }
            if (state.modules.empty())
                this->prepareProcessing();
            // The loaded map was made for a chain that included the skipped modules, so it is
            // dropped and enumerated afresh from the modules that exist.
            if (skipped) {
                this->clearParamMap(this->automationMap, this->moduleChain, -1);
                this->enumerateParamMap(this->automationMap, this->moduleChain, -1);
                this->verifyParamMap(this->automationMap, this->moduleChain);
            }
            this->refreshModuleConfiguration(false);
        }
        this->dontSkipProcessing();
        return true;
    }

    // The position counts from 0 and at() throws beyond the chain. The cast is unchecked and
    // relies on the stock holding only StoreModule types.
    StoreModule<T, Q>* store(int position)
    {
        return static_cast<StoreModule<T, Q>*>(this->getModuleChain().at(static_cast<std::size_t>(position)));
    }
    // Each name is followed by a space, the last one too: "store_a store_b ".
    std::string names()
    {
        std::string s;
        for (auto* m : this->getModuleChain())
            s += std::string(m->getName()) + " ";
        return s;
    }
    kwxAutoParamList& map() { return this->automationMap; }
};

} // namespace kwxtest
