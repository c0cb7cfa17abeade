#pragma once
// The tube-stage editor without its window. Every control writes into the
// stage's record at once; the running stage is set up again from the record
// only by "Apply" (skip, enter the GUI section, setup, stop skipping, leave)
// and by the overview's re-prepare after the editor closes. The template list
// holds the templates of the stage's kind; a template replaces the record, or
// with "Only load internals" (the default) only the tube's constants.
#include <string>
#include <vector>

#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"
#include "kwxTubeSet.h"

class II_miscCoreAccess;
class II_kwxcTube;

class TweakModuleTubeV2Core : public kwxTweakEditorCore
{
public:
    // The record-bound sliders, in the order the dialog creates them.
    enum Slider {
        kVpp,
        kPlateLoad,
        kAttenuation,
        kPlateGridFeedback,
        kCathodeResistor,
        kCathodeCapacitor,
        kGridResistor,
        kCouplingFrequency,
        kClass,
        kBiasVolt,
        kClipLimit,
        kClipSoftness,
        kDynamicBias,
        kBiasShift,
        kTrebleBoost,
        kBiasAdjust,
        kExtraHeadroom,
        kSliderCount
    };
    static const kwxEditorSliderSpec kSliderSpecs[kSliderCount];
    static const kwxEditorSliderSpec kPlateLoadTriode;
    static const kwxEditorSliderSpec kPlateLoadPentode;
    static constexpr int kTemplates = 18;
    static constexpr int kCharacters = 16;
    static const char* const kCharacterNames[kCharacters];
    // Identifiers of the controls that are not record-bound sliders.
    static constexpr int kTemplateId = 10008;
    static constexpr int kOnlyInternalsId = 10021;
    static constexpr int kEditInternalsId = 10028;
    static constexpr int kCharacterId = 10002;
    static constexpr int kPlateFollowerId = 10016;
    static constexpr int kPushPullId = 10019;
    static constexpr int kSingleEndedId = 10011;
    static constexpr int kBypassId = 10013;
    static constexpr int kForceBiasId = 10124;
    static constexpr int kSineWaveId = 10004;
    static constexpr int kTransientId = 10027;
    static constexpr int kTransferId = 10031;
    static constexpr int kBodeId = 10115;
    static constexpr int kPictureId = 10118;
    static constexpr int kApplyId = 10018;
    static constexpr int kDoneId = 10030;
    static constexpr int kDisableId = 10125;
    static constexpr int kInternalsPageId = 10029;
    static constexpr const char* kOnlyInternalsTooltip =
        "When selecting a tube type above, only load\nits internal parameters, and do not reset the\n"
        "configuration parameters below.";
    static constexpr const char* kDisableTooltip = "Checking this option completely disables this tube component.";

    struct TemplateEntry
    {
        int number;       // the entry's client data: the template number
        const char* name; // shown as it stands
    };

    TweakModuleTubeV2Core();

    // Triode templates: 0, 1, 2, 4, 5, 6, 11, 12, 16, 17; every other number is a pentode.
    static bool isTriodeType(int type);
    static const char* templateName(int n); // null past the last template
    // "skins/tube_config_pf.jpg", "_se" or "_pp" by configuration; empty otherwise.
    static std::string configurationPicture(int configuration);
    // The captions: "??" when not valid, "N/A" below 0, "> 20 kHz" above 20000.
    static std::string bypassCaption(bool valid, float frequency, float db);
    static std::string millerCaption(bool valid, float frequency);

    void setStruct(TUBE_SET* record, II_miscCoreAccess* core, II_kwxcTube* stage, int count, int argument);
    // Loads every control from the record (also after a template or configuration change).
    void setStruct();
    // Word 7 from the Character choice.
    bool assimilateStruct();

    // Handlers. A template entry index of the current list; the Character row.
    void onTemplate(int entry);
    void onOnlyInternals(bool checked) { m_onlyInternals = checked; }
    void onCharacter(int row) { m_character = row; }
    void onPlateFollower();
    void onPushPull();
    void onSingleEnded();
    void onSlider(Slider s, float value);
    void onBypass(bool checked);
    void onForceBias(bool checked);
    void onDisable(bool checked);
    void apply();
    // After the internal-properties page has closed.
    void afterInternals();

    void sayBypassFreq(bool valid);
    void sayMillerFreq(bool valid);

    // What the controls show.
    const kwxEditorSlider& slider(Slider s) const { return m_sliders[s]; }
    bool feedbackSliderShown() const { return m_feedbackShown; }
    const std::vector<TemplateEntry>& templates() const { return m_templates; }
    int templateSelection() const { return m_templateSelection; } // -1: none
    bool onlyInternals() const { return m_onlyInternals; }
    int character() const { return m_character; }
    bool plateFollowerSelected() const { return m_configuration == 0; }
    bool pushPullSelected() const { return m_configuration == 2; }
    bool singleEndedSelected() const { return m_configuration == 3; }
    bool plateFollowerEnabled() const { return m_triode; }
    bool pentodeRadiosEnabled() const { return !m_triode; }
    bool bypassChecked() const { return m_bypass; }
    bool forceBiasChecked() const { return m_forceBias; }
    bool forceBiasEnabled() const { return !m_triode; }
    bool disableChecked() const { return m_disable; }
    bool applyEnabled() const { return m_count > 0; }
    const std::string& picture() const { return m_picture; }
    const std::string& bypassText() const { return m_bypassText; }
    bool bypassTextEnabled() const { return m_bypassValid; }
    const std::string& millerText() const { return m_millerText; }
    bool millerTextEnabled() const { return m_millerValid; }
    TUBE_SET* record() const { return m_record; }

    int tweakType() const override;
    // Done stores the Character choice; the close box keeps word 7.
    void end(kwxEditorEnd how) override;

private:
    void updateEnables();

    TUBE_SET* m_record = nullptr;
    II_kwxcTube* m_stage = nullptr;
    int m_count = 0;
    II_miscCoreAccess* m_core = nullptr;
    int m_argument = 0;
    std::vector<kwxEditorSlider> m_sliders;
    bool m_feedbackShown = true;
    std::vector<TemplateEntry> m_templates;
    int m_templateSelection = -1;
    bool m_onlyInternals = true;
    int m_character = 0;
    int m_configuration = -1; // the radio shown selected; -1 none
    bool m_triode = true;
    bool m_bypass = false;
    bool m_forceBias = false;
    bool m_disable = false;
    std::string m_picture = "skins/tube_config_pf.jpg";
    std::string m_bypassText = "...";
    std::string m_millerText = "...";
    bool m_bypassValid = true;
    bool m_millerValid = true;
};
