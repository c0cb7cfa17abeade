/*
 * Appends overview entries to a tweak list. Each public function reaches append, which fills the
 * fields common to all kinds, and then sets pointers, counts or positions through the returned
 * reference. The entries hold the addresses they are given, so the records and gain arrays must
 * stay alive as long as the entries are used.
 */
#include "kwxEditorTweaks.h"

#include "TweakModuleMikingCore.h"
#include "TweakModuleSpeakersCore.h"

namespace {
TWEAK_PARAM& append(kwxTweakList& list, int type, const char* label, const std::string& picture)
{
    // The reference points into list.entries, so callers finish filling the entry before another
    // one is added.
    TWEAK_PARAM& e = list.entries.emplace_back();
    e.type = type;
    e.column = list.tweakColumn;
    // A null label becomes an empty one, since a string must not be assigned from a null pointer.
    e.label = label != nullptr ? label : "";
    e.picture = picture;
    return e;
}

// The arrays arrive as void pointers, so the type is the only record of whether they hold floats
// or doubles. It has to match the overload that was called.
TWEAK_PARAM& appendLevel(kwxTweakList& list, int type, float32le* level, void* gain, void* compensation, int channels,
                         const char* label)
{
    TWEAK_PARAM& e = append(list, type, label, "tweak_db.png");
    e.record = level;
    e.processor = gain;
    e.record2 = compensation;
    e.instances = channels;
    return e;
}
} // namespace

void kwxAddLevelTweak(kwxTweakList& list, float32le* level, float* gain, float* compensation, int channels,
                      const char* label)
{
    appendLevel(list, kwxTweakList::kLevelFloat, level, gain, compensation, channels, label);
}

void kwxAddLevelTweak(kwxTweakList& list, float32le* level, double* gain, double* compensation, int channels,
                      const char* label)
{
    appendLevel(list, kwxTweakList::kLevelDouble, level, gain, compensation, channels, label);
}

void kwxAddCabinetTweak(kwxTweakList& list, CABINETBOX_SET* cabinet, const char* label, int argument, int x, int y)
{
    TWEAK_PARAM& e = append(list, kwxTweakList::kCabinetBox, label, "tweak_cabinet_box.png");
    e.record = cabinet;
    e.argument = argument;
    e.x = x;
    e.y = y;
}

void kwxAddSpeakersTweak(kwxTweakList& list, CABINETBOX_SET* cabinet, SPEAKER_MODEL_SET* model, const char* label,
                         int argument, int x, int y)
{
    // pictureName needs a real record, so a null cabinet gets an empty picture name. The name is
    // worked out once, from the record as it stands now; nothing here renews it if the record
    // changes later.
    const std::string picture = cabinet != nullptr ? TweakModuleSpeakersCore::pictureName(*cabinet) : "";
    TWEAK_PARAM& e = append(list, kwxTweakList::kSpeakers, label, picture);
    e.record = cabinet;
    e.record2 = model;
    e.argument = argument;
    e.x = x;
    e.y = y;
}

void kwxAddMikingTweak(kwxTweakList& list, MIKING_SET* miking, int argument, int x, int y)
{
    const std::string picture = miking != nullptr ? TweakModuleMikingCore::pictureName(*miking) : "";
    TWEAK_PARAM& e = append(list, kwxTweakList::kMicrophone, "Microphone", picture);
    e.record = miking;
    e.argument = argument;
    e.x = x;
    e.y = y;
}
