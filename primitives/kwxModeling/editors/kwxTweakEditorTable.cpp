/*
 * Maps component types to the functions that open their dialogs, in one table shared by the
 * process. Registration fills it, opening looks a type up and runs what it finds, and the install
 * step registers the three families behind a single once flag.
 */
#include "kwxTweakEditorTable.h"

#include <map>
#include <mutex>

namespace {

std::map<int, kwxTweakEditorOpener>& table()
{
    // Built on first use, so it exists however early a registration comes.
    static std::map<int, kwxTweakEditorOpener> openers;
    return openers;
}

} // namespace

void kwxRegisterTweakEditor(int type, kwxTweakEditorOpener opener)
{
    table()[type] = std::move(opener);
}

bool kwxHasTweakEditor(int type)
{
    auto it = table().find(type);
    return it != table().end() && it->second;
}

bool kwxOpenTweakEditor(int type, kwxTweakEditorContext& context)
{
    auto it = table().find(type);
    if (it == table().end() || !it->second)
        return false;
    // A copy: an opener may register again while its dialog runs.
    kwxTweakEditorOpener opener = it->second;
    opener(context);
    return true;
}

void kwxInstallTweakEditors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kwxRegisterModelEditors();
        kwxRegisterMeasurementEditors();
        kwxRegisterCircuitPartEditors();
    });
}
