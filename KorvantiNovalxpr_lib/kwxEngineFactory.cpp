/*
 * Builds one engine per wrapper and tears it down again. Creation sets the message title and
 * directories first, then constructs the engine, stores it in slot 0 of its precision, runs
 * postCtor and selects it. Destruction empties both slots, so the same wrapper can be given an
 * engine again.
 */
#include "kwxEngineFactory.h"

#include "KvnNative_lxpr.h"
#include "kwxDirectories.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapper.h"
#include "kwxMessage.h"
#include "ulxLog.h"

void createOurNativePlug(kwxFormatWrapper* wrapper)
{
    if (wrapper == nullptr)
        return;
    // A wrapper that has its engine keeps it: a second one would leak the first.
    if (wrapper->m_pEngineFloat[0] != nullptr || wrapper->m_pEngineDouble[0] != nullptr) {
        KWX_LOG(ULX_LOG_WARNING, "createOurNativePlug: the wrapper already holds an engine");
        return;
    }
    g_kwxMessageTitle = "Korvanti LXpr";
    kwxSetupBinaryRoot();
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    const bool quality = kwxReadQualityModeOption();
    if (quality) {
        auto* engine = new KvnNative_lxpr<double, 1>(wrapper);
        // The slot is filled before postCtor runs, so code reached from there already finds the
        // engine in the wrapper.
        wrapper->m_pEngineDouble[0] = engine;
        engine->postCtor(-1, -1);
        wrapper->selectEngine(0, kwxFormatWrapper::kKindDouble);
    } else {
        auto* engine = new KvnNative_lxpr<float, 0>(wrapper);
        wrapper->m_pEngineFloat[0] = engine;
        engine->postCtor(-1, -1);
        KWX_SCOPE("selectEngine");
        wrapper->selectEngine(0, kwxFormatWrapper::kKindFloat);
    }
}

void destroyOurNativePlug(kwxFormatWrapper* wrapper)
{
    if (wrapper == nullptr)
        return;
    // The slots hold the interface; the engines are deleted through their class.
    if (wrapper->m_pEngineFloat[0] != nullptr) {
        // The cast must name the exact type created for this slot: float with 0 here, double with
        // 1 below.
        delete static_cast<KvnNative_lxpr<float, 0>*>(wrapper->m_pEngineFloat[0]);
        wrapper->m_pEngineFloat[0] = nullptr;
    }
    if (wrapper->m_pEngineDouble[0] != nullptr) {
        delete static_cast<KvnNative_lxpr<double, 1>*>(wrapper->m_pEngineDouble[0]);
        wrapper->m_pEngineDouble[0] = nullptr;
    }
    wrapper->m_pCurrentEngine = nullptr;
}
