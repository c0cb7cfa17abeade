/*
 * Holds one process-wide pointer to the function that makes the learn dialog, null until one is
 * installed.
 */
#include "kwxMidiLearnDialog.h"

#include <atomic>

namespace {
std::atomic<kwxMidiLearnDialogFactory> g_factory{nullptr};
} // namespace

void kwxSetMidiLearnDialogFactory(kwxMidiLearnDialogFactory factory)
{
    g_factory.store(factory);
}

kwxMidiLearnDialogFactory kwxGetMidiLearnDialogFactory()
{
    return g_factory.load();
}
