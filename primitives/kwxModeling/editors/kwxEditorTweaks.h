#pragma once
// The overview entries of the components these editors serve that no module
// adds yet: a level, a cabinet size, speakers and a microphone. Tests and
// future modules add them to a module's tweak list like the other forms.
#include "kwxEditorRecords.h"
#include "kwxTweakList.h"

// Type 20 (float arrays) or 23 (double arrays): the level record, the gain
// array as the processor, the compensation array as the second record, the
// channel count as the instances; picture tweak_db.png.
void kwxAddLevelTweak(kwxTweakList& list, float32le* level, float* gain, float* compensation, int channels,
                      const char* label);
void kwxAddLevelTweak(kwxTweakList& list, float32le* level, double* gain, double* compensation, int channels,
                      const char* label);
// Type 10, picture tweak_cabinet_box.png.
void kwxAddCabinetTweak(kwxTweakList& list, CABINETBOX_SET* cabinet, const char* label, int argument, int x, int y);
// Type 12, the cabinet and the speaker model; the picture for the speaker count.
void kwxAddSpeakersTweak(kwxTweakList& list, CABINETBOX_SET* cabinet, SPEAKER_MODEL_SET* model, const char* label,
                         int argument, int x, int y);
// Type 13, labelled "Microphone"; the picture of the microphone, or none.
void kwxAddMikingTweak(kwxTweakList& list, MIKING_SET* miking, int argument, int x, int y);
