#pragma once
// The loudspeaker cabinet: direct FIR convolution with a cabinet impulse
// response (optionally at half the engine rate), then speaker break-up and
// first-order bass and treble shelves. Amplifiers hand it their preferred
// cabinet through loadDefaultCabinet.
#include "PRESET_CONVOLVER.h"
#include "kwxcConvolver.h"
#include "kwxcGenfilter.h"
#include "kwxcModuleCore.h"
#include "speaker_dist.h"

#include <memory>
#include <mutex>

// Parameter identifiers of the cabinet.
constexpr int KVN_CAB_NAME = 116;
constexpr int KVN_CAB_HALF_RATE = 117;
constexpr int KVN_CAB_RELATIVE = 118;
constexpr int KVN_CAB_HI_RES = 119;
constexpr int KVN_CAB_BASS = 150;
constexpr int KVN_CAB_TREBLE = 152;
constexpr int KVN_CAB_STRESS_A = 173;
constexpr int KVN_CAB_STRESS_B = 174;

template <typename T, int Q>
class convolver : public kwxcModuleCore<T, Q>
{
public:
    static constexpr int kCategory = 3; // "Speakers"

    explicit convolver(II_miscModuleEngine* engine);
    ~convolver() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    const char* getName() override;
    int getCategory() override;
    int setupTweakableList(tweakModuleDialog* dialog) override;
    bool doesAcceptDefaultCabinets() override;
    void loadDefaultCabinet(const wxString& name) override;
    void OnPrepare() override;
    void OnUnprepare() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamples(kwxSafeStorage<T>* channels, int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    int OnGetPresetSize() override;
    char* OnGetPreset() override;
    // The impulse switches and name: the file is read and the FIR built before
    // the engine lock is taken, then swapped in under it.
    using kwxcModuleCore<T, Q>::paramToCore;
    bool paramToCore(int id, bool value) override;
    bool paramToCore(int id, const wxString& value) override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamToCore(int id, const wxString& s) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;
    bool OnParamFromCore(int id, wxString& s) override;
    int OnDefaultProcessingChannels() override;

    // (Re)creates the FIR convolver from the record's name and switches.
    void loadFile();
    void setBassTrebleFilters();

    // The FIR in use (null when none); for tests and the panel.
    const kwxcConvolver<T, Q>* getFir() const { return fir.get(); }
    bool isHalfRate() const { return halfRate; }
    // The 1:2 step of the half-rate mode: halfCount samples of buffer become
    // count (those of the matching sampleDown2 call) through the base's filter.
    void upSample(T* buffer, int halfCount, int count, int channel);

    PRESET_CONVOLVER preset;

private:
    // A FIR made for one set of impulse settings, not yet in use.
    struct PreparedFir
    {
        std::unique_ptr<kwxcConvolver<T, Q>> fir;
        bool damagedName = false; // the stored name is not text: play nothing
        bool renamed = false;     // found under a newer microphone name
        wxString newName;
        wxString path; // the file read
    };
    struct ImpulseSettings
    {
        unsigned char name[KVN_IMPULSE_NAME_BYTES];
        bool relative, hiRes, halfRate;
        bool operator==(const ImpulseSettings& o) const;
    };
    ImpulseSettings currentSettings() const;
    // tellAgain: report a failing file even when its failure was just told.
    PreparedFir buildFir(const ImpulseSettings& settings, bool tellAgain);
    // Puts the prepared FIR in use (engine lock held); answers the one it
    // displaced, to be freed once the lock is released.
    std::unique_ptr<kwxcConvolver<T, Q>> installFir(PreparedFir& prepared);
    // Builds for the settings after the change, then applies change and FIR under the lock.
    template <typename Change>
    bool changeImpulse(ImpulseSettings next, Change change);
    void setDefaults();

    std::unique_ptr<kwxcConvolver<T, Q>> fir; // RT: swapped only under the engine lock
    kwxcGenfilter<T, Q> bassShelf;            // RT
    kwxcGenfilter<T, Q> trebleShelf;          // RT
    speaker_dist<T, Q> speaker;               // RT
    bool halfRate = false;                    // RT: FIR runs at half rate
    // The file whose failure the player was last told; rebuilding for the
    // same settings (preset, preparation, rate) does not tell again.
    std::mutex toldLock;
    wxString toldPath;
};

extern template class convolver<float, 0>;
extern template class convolver<double, 1>;
