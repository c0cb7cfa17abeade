#pragma once
// The product rack on the real engine for the editing tests, the benchmark
// and the screenshots: an engine that records the chain and MIDI calls the
// panels make (and carries them out), with the merge type added to its stock
// so that chains with splitters can be built.
#include "kwxWindowGrab.h"
#include "KvgGUI.h"
#include "KvnNative_lxpr.h"
#include "kwxGenericGUI.h"
#include "kwxModulePanel.h"
#include "kwxTestControlEngine.h"
#include "kwxTextFile.h"
#include "utl_splitter_merge.h"

#include <memory>
#include <utility>
#include <vector>
#include <wx/app.h>
#include <wx/frame.h>

namespace kvnedit {

class RecordingEngine : public KvnNative_lxpr<float, 0>
{
public:
    explicit RecordingEngine(kwxFormatWrapper* wrapper) : KvnNative_lxpr<float, 0>(wrapper) {}

    bool moveModule(int from, int to) override
    {
        moves.emplace_back(from, to);
        return KvnNative_lxpr<float, 0>::moveModule(from, to);
    }
    bool hasModuleTweakAbility() override { return tweakAbility; }
    bool openModuleTweak(kwxModulePanel*) override
    {
        ++tweaksOpened;
        return true;
    }
    bool dialogMidiMap(wxWindow*, int module, int paramId) override
    {
        midiDialogs.emplace_back(module, paramId);
        return true;
    }
    void createNewMidiMap(int module, int paramId, int status, int dataByte) override
    {
        midiClears.emplace_back(module, paramId);
        KvnNative_lxpr<float, 0>::createNewMidiMap(module, paramId, status, dataByte);
    }
    // The merge type, so that the chain can hold a splitter.
    int addMergeType()
    {
        kwxAppendModuleType(this->moduleStock, "utl_splitter_merge", 6, &utl_splitter_merge<float, 0>::allocator,
                            &utl_splitter_merge<double, 1>::allocator);
        return static_cast<int>(this->moduleStock.size()) - 1;
    }
    int stockIndex(const char* name)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", name);
        return findFirstFromStock(buffer);
    }
    II_miscCoreAccess* core(int index) { return this->getModuleChain()[static_cast<std::size_t>(index)]; }

    bool tweakAbility = true;
    int tweaksOpened = 0;
    std::vector<std::pair<int, int>> moves;
    std::vector<std::pair<int, int>> midiDialogs;
    std::vector<std::pair<int, int>> midiClears;
};

class EditRack
{
public:
    explicit EditRack(int units, const wxSize& frameSize = wxSize(800, 1100))
    {
        engine = std::make_unique<RecordingEngine>(&wrapper);
        engine->postCtor(-1, -1);
        mergeIndex = engine->addMergeType();
        kwxTextFile* options = engine->openOptionsFile(true);
        engine->setPref(options, "unit_height", static_cast<unsigned int>(units));
        engine->closeOptionsFile(options);
        engine->getGUISize();
        engine->setNullPreset();
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), frameSize);
        frame->Show();
        gui = static_cast<KvgGUI*>(engine->createGUI(frame));
        // Under a window manager the frame is mapped a little later: a press
        // before that could not take the pointer.
        kwxSettleWindow(frame);
    }
    ~EditRack()
    {
        engine->OnDestroyGUI();
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        engine.reset();
    }
    EditRack(const EditRack&) = delete;
    EditRack& operator=(const EditRack&) = delete;

    // Appends stock modules by name (the merge name brings its two splitters).
    void chain(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            engine->insertModuleLast(std::string(name) == "utl_splitter_merge" ? mergeIndex
                                                                                 : engine->stockIndex(name));
        gui->refreshModuleConfiguration(true);
    }
    kwxModulePanel* panel(int index) { return engine->getModuleGUI(index, gui); }

    kwxtest::RecordingWrapper wrapper;
    std::unique_ptr<RecordingEngine> engine;
    wxFrame* frame = nullptr;
    KvgGUI* gui = nullptr;
    int mergeIndex = -1;
};

} // namespace kvnedit
