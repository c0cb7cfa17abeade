/*
 * Translates between the values stored in two records and positions in two lists, with -1 meaning
 * no selection. setStruct finds the positions, the two choice handlers replace them, and
 * assimilateStruct writes them back. The record pointers are kept, so the records must stay alive
 * until the last write.
 */
#include "TweakModuleSpeakersCore.h"

#include "kwxTweakList.h"

const char* const TweakModuleSpeakersCore::kTypeNames[kTypeCount] = {
    "None",
    "Model A 12\"",
    "Model A Light 12\"",
    "Model B Vintage 12\"",
    "Model C 12\"",
    "Model D 12\"",
    "Model E 12\"",
    "Model F Vintage 15\"",
    "Model G 10\"",
};
const char* const TweakModuleSpeakersCore::kCountNames[kCountEntries] = {"1 speaker", "2 speakers", "4 speakers"};
// Runs parallel to kCountNames: the same index gives the text and the number stored.
const int TweakModuleSpeakersCore::kCounts[kCountEntries] = {1, 2, 4};

void TweakModuleSpeakersCore::setStruct(CABINETBOX_SET* cabinet, SPEAKER_MODEL_SET* model)
{
    m_cabinet = cabinet;
    m_model = model;
    m_count = -1;
    if (cabinet != nullptr)
        for (int i = 0; i < kCountEntries; ++i)
            if (kCounts[i] == cabinet->speakers)
                m_count = i;
    m_type = -1;
    if (model != nullptr && model->model >= 0 && model->model < kTypeCount)
        m_type = model->model;
}

void TweakModuleSpeakersCore::onTypeChoice(int position)
{
    // Range checking here keeps m_type a valid list position or -1.
    m_type = position >= 0 && position < kTypeCount ? position : -1;
}

void TweakModuleSpeakersCore::onCountChoice(int position)
{
    m_count = position >= 0 && position < kCountEntries ? position : -1;
}

bool TweakModuleSpeakersCore::assimilateStruct()
{
    // Each record is written on its own, so a null or unmatched one does not hold back the other.
    // Count position 2 stores 4.
    if (m_cabinet != nullptr && m_count >= 0)
        m_cabinet->speakers = kCounts[m_count];
    if (m_model != nullptr && m_type >= 0)
        m_model->model = m_type;
    return true;
}

std::string TweakModuleSpeakersCore::pictureName(const CABINETBOX_SET& cabinet)
{
    // Uses the record's stored count, not the pending selection: 2 gives "tweak_speakers_2.png".
    return "tweak_speakers_" + std::to_string(int(cabinet.speakers)) + ".png";
}

std::string TweakModuleSpeakersCore::pictureFile(const std::string& resourceDir, const CABINETBOX_SET& cabinet)
{
    return resourceDir + "/skins/" + pictureName(cabinet);
}

int TweakModuleSpeakersCore::tweakType() const
{
    return kwxTweakList::kSpeakers;
}

void TweakModuleSpeakersCore::end(kwxEditorEnd)
{
    assimilateStruct();
}
