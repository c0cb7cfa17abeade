// Host automation: the host's fixed list of automatable parameters mapped to
// the first module of the chain that has each one, its reads, and the user's
// changes carried back to the host framed by edit gestures. Host values may
// arrive on any host thread; each set and read holds the engine lock, and the
// panel refresh a set causes is only posted.
#include "kwxcGenericNative.h"

#include "kwxCrackers.h"
#include "kwxEngineLockHold.h"
#include "kwxFormatWrapper.h"
#include "kwxcModuleCore.h"
#include "ulxLog.h"

#include <climits>
#include <cmath>

namespace {
// floor(base + 0.01) in double precision, held inside the int range.
int wholeNumber(double base)
{
    const double n = std::floor(base + 0.01);
    if (!(n > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (n > static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(n);
}

const char* kindName(int kind)
{
    switch (kind) {
    case KWX_PARAM_KIND_FLOAT:
        return "bIsFloat";
    case KWX_PARAM_KIND_BOOL:
        return "bIsBool";
    case KWX_PARAM_KIND_INT:
        return "bIsInt";
    default:
        return "UNKNOWN TYPE";
    }
}
} // namespace

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::hostValueToChain(int id, float value, bool normalised)
{
    const AUTO_PARAMETER_INFO* info = paramInfo.get(id);
    const int kind = paramInfo.kind(id);
    if (info == nullptr)
        return false;
    for (Module* module : moduleChain) {
        bool taken = false;
        switch (kind) {
        case KWX_PARAM_KIND_FLOAT:
            taken = module->paramToCore(id, normalised ? info->fMin + (info->fMax - info->fMin) * value : value);
            break;
        case KWX_PARAM_KIND_BOOL: {
            // A switch already where the host puts it is left alone: a host
            // writing back what it read changes nothing, also where a
            // selector's "off" is an action of its own.
            const bool on = value > 0.5f;
            bool now = false;
            if (module->paramFromCore(id, now) && now == on)
                return true;
            taken = module->paramToCore(id, on);
            break;
        }
        case KWX_PARAM_KIND_INT: {
            const float base = normalised ? info->fMin + (info->fMax - info->fMin) * value : value;
            taken = module->paramToCore(id, wholeNumber(static_cast<double>(base)));
            break;
        }
        default:
            return false;
        }
        if (taken) {
            module->refreshGUI(); // posts to the GUI thread
            return true;
        }
    }
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::hostValueFromChain(int id, float& value, bool normalised)
{
    const AUTO_PARAMETER_INFO* info = paramInfo.get(id);
    if (info == nullptr)
        return false;
    const float span = info->fMax - info->fMin;
    for (Module* module : moduleChain) {
        switch (paramInfo.kind(id)) {
        case KWX_PARAM_KIND_FLOAT: {
            float v = 0.0f;
            if (module->paramFromCore(id, v)) {
                value = normalised ? (v - info->fMin) / span : v;
                return true;
            }
            break;
        }
        case KWX_PARAM_KIND_BOOL: {
            bool b = false;
            if (module->paramFromCore(id, b)) {
                value = b ? 1.0f : 0.0f;
                return true;
            }
            break;
        }
        case KWX_PARAM_KIND_INT: {
            int n = 0;
            if (module->paramFromCore(id, n)) {
                value = normalised ? (static_cast<float>(n) - info->fMin) / span : static_cast<float>(n);
                return true;
            }
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setPluginAutomationFloat_0_1(int index, float value)
{
    return hostAutomationToChain(index, value, true);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::setPluginAutomationFloat(int index, float value)
{
    return hostAutomationToChain(index, value, false);
}

// One host automation value, normalised (0..1) or in the parameter's units.
template <typename T, int Q>
bool kwxcGenericNative<T, Q>::hostAutomationToChain(int index, float value, bool normalised)
{
    if (callerIsAudioThread()) {
        // The audio thread never waits for a load or an edit: the value waits
        // for the next block instead.
        kwxEngineLockTry hold(engineLock);
        if (!hold.owned()) {
            if (isAutomationOn() && std::isfinite(value))
                deferHostAutomation(index, value, normalised);
            return true;
        }
        return applyHostAutomation(index, value, normalised);
    }
    return applyHostAutomation(index, value, normalised);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::applyHostAutomation(int index, float value, bool normalised)
{
    if (!isAutomationOn())
        return true;
    // The name is a string built on the heap: not on the audio thread.
    if (IsUlxLoggingEnabled())
        KWX_LOG(ULX_LOG_TEXTDUMP, "Incoming automation. Parameter %d, name %s, value %f", index,
                ulxLogOnRealtimeThread() ? "-"
                                         : static_cast<const char*>(getAutoParameterName(index).utf8_str()),
                static_cast<double>(value));
    if (!std::isfinite(value)) {
        KWX_LOG(ULX_LOG_ERROR, "Tried to feed invalid number through automation. iAutoParameterIndex %d", index);
        return false;
    }
    if (std::fpclassify(value) == FP_SUBNORMAL)
        value = 0.0f;

    kwxEngineLockHold hold(engineLock);
    AUTO_PARAMETER_INFO* info = paramInfo.automatableInfo(index);
    if (info == nullptr) {
        KWX_LOG(ULX_LOG_ERROR, "iAutoParameterIndex out of range");
        return false;
    }
    const int id = paramInfo.automatableId(index);
    info->fCachedValue = value;
    if (!normalised)
        KWX_LOG(ULX_LOG_VERBOSE, "%s", kindName(paramInfo.kind(id)));
    if (hostValueToChain(id, value, normalised))
        return true;
    KWX_LOG(ULX_LOG_WARNING, "Parameter currently not automatable. Caching instead... (%d, %f)",
            normalised ? id : index, static_cast<double>(value));
    return false;
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getHostAutomationFloat_0_1_Now(int index)
{
    if (!isAutomationOn())
        return 0.0f;
    kwxEngineLockHold hold(engineLock);
    const AUTO_PARAMETER_INFO* info = paramInfo.automatableInfo(index);
    if (info == nullptr) {
        KWX_LOG(ULX_LOG_ERROR, "iAutoParameterIndex out of range");
        return 0.0f;
    }
    const int id = paramInfo.automatableId(index);
    float value = 0.0f;
    // Hosts read every parameter many times a second: a read logs nothing.
    if (hostValueFromChain(id, value, true))
        return kwxSanitizeFloatSilent(value);
    // A parameter the host has not set yet holds its minimum in parameter
    // units; a normalised host is only ever answered inside 0..1.
    float cached = info->fCachedValue > info->fMin ? info->fCachedValue : info->fMin;
    if (!(cached >= 0.0f))
        cached = 0.0f;
    if (cached > 1.0f)
        cached = 1.0f;
    return cached;
}

template <typename T, int Q>
float kwxcGenericNative<T, Q>::getHostAutomationFloat_Now(int index)
{
    if (!isAutomationOn())
        return 0.0f;
    kwxEngineLockHold hold(engineLock);
    const AUTO_PARAMETER_INFO* info = paramInfo.automatableInfo(index);
    if (info == nullptr) {
        KWX_LOG(ULX_LOG_ERROR, "iAutoParameterIndex out of range");
        return 0.0f;
    }
    const int id = paramInfo.automatableId(index);
    const int kind = paramInfo.kind(id);
    float value = 0.0f;
    if (!hostValueFromChain(id, value, false))
        return info->fCachedValue;
    // A host that wrote 0.7 to a switch reads 0.7 back while the switch agrees.
    if (kind == KWX_PARAM_KIND_BOOL && (value > 0.5f) == (info->fCachedValue > 0.5f))
        value = info->fCachedValue;
    return kwxSanitizeFloatSilent(value);
}

// The record of a parameter the host can automate, when there is a host to
// tell; null otherwise (a parameter that is not automatable is logged).
template <typename T, int Q>
const AUTO_PARAMETER_INFO* kwxcGenericNative<T, Q>::automatableForHost(int id)
{
    const AUTO_PARAMETER_INFO* info = paramInfo.get(id);
    if (info == nullptr || info->iAutoParameterIndex < 0) {
        KWX_LOG(ULX_LOG_ERROR, "iStockParameterIndex %d not automatable. Please find cause of misunderstanding.", id);
        return nullptr;
    }
    return formatWrapper != nullptr ? info : nullptr;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::logAutomationToHost(int index, double value, double min, double max)
{
    if (IsUlxLoggingEnabled())
        KWX_LOG(ULX_LOG_TEXTDUMP, "Sending automation. Parameter %d, name %s, value %f. (Min = %f, Max = %f)", index,
                ulxLogOnRealtimeThread() ? "-"
                                         : static_cast<const char*>(getAutoParameterName(index).utf8_str()),
                value, min, max);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::automationToHost(int id, float value)
{
    if (!isAutomationOn())
        return true;
    const AUTO_PARAMETER_INFO* info = automatableForHost(id);
    if (info == nullptr)
        return false;
    const int index = info->iAutoParameterIndex;
    // The press opened no gesture yet: the first change of a drag opens it.
    if (m_iCurrentAutomatableParameter == -1) {
        m_iCurrentAutomatableParameter = index;
        formatWrapper->OnSendAutomationToHostBegin(index);
    }
    logAutomationToHost(index, value, info->fMin, info->fMax);
    formatWrapper->OnSendAutomationToHost(index, value, info->fMin, info->fMax);
    // A change outside a press (a knob coasting on after its release, a change event
    // handled after the release) closes its own gesture, so a host never keeps one open.
    if (!m_bEditGesturePressed) {
        formatWrapper->OnSendAutomationToHostEnd(index);
        m_iCurrentAutomatableParameter = -1;
    }
    return true;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::automationToHost(int id, bool value)
{
    if (!isAutomationOn())
        return true;
    const AUTO_PARAMETER_INFO* info = automatableForHost(id);
    if (info == nullptr)
        return false;
    const int index = info->iAutoParameterIndex;
    logAutomationToHost(index, value ? 1.0 : 0.0, 0.0, 1.0);
    formatWrapper->OnSendAutomationToHost(index, value);
    return true;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::automationToHost(int id, int value)
{
    if (!isAutomationOn())
        return true;
    const AUTO_PARAMETER_INFO* info = automatableForHost(id);
    if (info == nullptr)
        return false;
    const int index = info->iAutoParameterIndex;
    logAutomationToHost(index, value, 0.0, 1000000.0);
    // Ranges of the table are small whole numbers; truncation toward zero.
    formatWrapper->OnSendAutomationToHost(index, value, static_cast<int>(info->fMin), static_cast<int>(info->fMax));
    return true;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::beginEditGesture()
{
    if (!isAutomationOn() || formatWrapper == nullptr)
        return;
    if (m_iCurrentAutomatableParameter != -1)
        KWX_LOG(ULX_LOG_BUG, "m_iCurrentAutomatableParameter != -1, Forcing... Probably double click.");
    m_iCurrentAutomatableParameter = -1;
    m_bEditGesturePressed = true;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::endEditGesture()
{
    m_bEditGesturePressed = false;
    if (!isAutomationOn() || formatWrapper == nullptr || m_iCurrentAutomatableParameter == -1)
        return;
    formatWrapper->OnSendAutomationToHostEnd(m_iCurrentAutomatableParameter);
    m_iCurrentAutomatableParameter = -1;
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
