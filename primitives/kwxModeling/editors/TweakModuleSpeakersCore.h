#pragma once
// The speakers editor without its window: the speaker type (SPEAKER_MODEL_SET
// field 1, its list position) and the count of speakers (CABINETBOX_SET field
// 4: 1, 2 or 4). Both are written when the dialog ends, by Done or by the
// close box alike; a stored value that matches no entry selects nothing and is
// then kept.
#include <string>

#include "kwxEditorProtocol.h"
#include "kwxEditorRecords.h"

class TweakModuleSpeakersCore : public kwxTweakEditorCore
{
public:
    static constexpr int kTypeCount = 9;
    static const char* const kTypeNames[kTypeCount];
    static constexpr int kCountEntries = 3;
    static const char* const kCountNames[kCountEntries];
    static const int kCounts[kCountEntries]; // 1, 2, 4
    static constexpr int kTypeChoiceId = 10081;
    static constexpr int kCountChoiceId = 10025;
    static constexpr int kDoneId = 10027;

    void setStruct(CABINETBOX_SET* cabinet, SPEAKER_MODEL_SET* model);
    void onTypeChoice(int position);  // -1 clears
    void onCountChoice(int position); // -1 clears
    bool assimilateStruct();

    int typeSelection() const { return m_type; }
    int countSelection() const { return m_count; }

    // The overview picture for a cabinet's speaker count: its name in the
    // skins folder, and its path under the resource directory.
    static std::string pictureName(const CABINETBOX_SET& cabinet);
    static std::string pictureFile(const std::string& resourceDir, const CABINETBOX_SET& cabinet);

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // both ways assimilate

private:
    CABINETBOX_SET* m_cabinet = nullptr;
    SPEAKER_MODEL_SET* m_model = nullptr;
    int m_type = -1;
    int m_count = -1;
};
