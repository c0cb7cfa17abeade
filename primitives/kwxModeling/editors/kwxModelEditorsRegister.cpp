#include "kwxTweakEditorTable.h"

void kwxRegisterModelEditors()
{
}
