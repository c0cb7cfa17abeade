#include "kwxTweakEditorTable.h"

void kwxRegisterMeasurementEditors()
{
}
