#include "kwxTweakEditorTable.h"

void kwxRegisterCircuitPartEditors()
{
}
