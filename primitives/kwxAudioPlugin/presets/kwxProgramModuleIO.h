#pragma once
// The two module steps of a program load and save, shared by both engines:
// taking one module's record for the program state block, and giving a newly
// created module the block a program holds for it.
#include "kwxProgramBlock.h"

template <typename T, int Q>
class kwxcModuleCore;

// The module's type name and its preset block of type 10 (call under the
// engine lock).
template <typename T, int Q>
kwxProgramModule kwxCollectProgramModule(kwxcModuleCore<T, Q>* module);

// Gives a module (created from record.name, not yet prepared) its block as
// the program's version. A block the module does not accept (from a newer
// program) leaves the module at its defaults: logged with the expected and
// the stored size, the user told that module number moduleNumber was reset.
// True when the block was applied.
template <typename T, int Q>
bool kwxApplyProgramModule(kwxcModuleCore<T, Q>* module, const kwxProgramModule& record, int version,
                           int moduleNumber);
