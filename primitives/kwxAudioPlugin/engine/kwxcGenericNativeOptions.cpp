// The engine's reach into the shared options file, and the two operations
// that turn options into engine state: the session log start and the option
// refresh. No option is cached: every call opens, uses and closes the file.
#include "kwxcGenericNative.h"

#include "kwxDirectories.h"
#include "kwxEngineOptions.h"
#include "kwxEngineScreen.h"
#include "kwxOptionsFile.h"
#include "ulxLog.h"

#include <cstdint>
#include <wx/log.h>

namespace {
constexpr int kUnitPixels = 64;        // GUI height of one module unit
constexpr int kScreenMarginPixels = 200; // menu bars and window frame
constexpr int kMinUnits = 2;
constexpr int kMaxUnits = 16;
} // namespace

template <typename T, int Q>
kwxTextFile* kwxcGenericNative<T, Q>::openOptionsFile(bool create)
{
    return ::openOptionsFile(create);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::closeOptionsFile(kwxTextFile* file)
{
    ::closeOptionsFile(file);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::storePref(kwxTextFile* file, const wxString& key, const wxString& value)
{
    if (file == nullptr || !file->writeIniEntry("options", key, value, false)) {
        KWX_LOG(ULX_LOG_ERROR, "Could not write option %s", static_cast<const char*>(key.utf8_str()));
        return false;
    }
    return true;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::storePrefBool(const wxString& key, bool value)
{
    kwxTextFile* file = openOptionsFile(true);
    const bool ok = storePref(file, key, wxString(value ? "true" : "false"));
    closeOptionsFile(file);
    return ok;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPref(kwxTextFile* file, const wxString& key, const wxString& value)
{
    storePref(file, key, value);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPrefBool(kwxTextFile* file, const wxString& key, bool value)
{
    setPref(file, key, wxString(value ? "true" : "false"));
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPrefBool(const wxString& key, bool value)
{
    storePrefBool(key, value);
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::setPref(kwxTextFile* file, const wxString& key, unsigned int value)
{
    // Written unsigned, so values above 2^31 read back unchanged.
    setPref(file, key, wxString::Format("%u", value));
}

template <typename T, int Q>
wxString kwxcGenericNative<T, Q>::getPref(kwxTextFile* file, const wxString& key, const wxString& def)
{
    return ::getPref(file, key, def);
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getPrefBool(kwxTextFile* file, const wxString& key, bool def)
{
    const wxString text = getPref(file, key, wxString("nan"));
    if (text == "nan")
        return def;
    return text.CmpNoCase("true") == 0 || text.CmpNoCase("yes") == 0 || text.CmpNoCase("on") == 0;
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::getPrefBool(const wxString& key, bool def)
{
    kwxTextFile* file = openOptionsFile(false);
    const bool value = getPrefBool(file, key, def);
    closeOptionsFile(file);
    return value;
}

template <typename T, int Q>
unsigned int kwxcGenericNative<T, Q>::getPref(kwxTextFile* file, const wxString& key, unsigned int def)
{
    const wxString text = getPref(file, key, wxString("nan"));
    if (text == "nan")
        return def;
    // The leading decimal digits in 32-bit unsigned arithmetic; none reads as 0.
    std::uint32_t value = 0;
    for (wxUniChar ch : text) {
        if (ch < '0' || ch > '9')
            break;
        value = value * 10u + static_cast<std::uint32_t>(ch - '0');
    }
    return value;
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::startLogging()
{
    if (isPBLogRunning())
        return;
    const bool log = getPrefBool(wxString("log"), false);
    const bool logOnce = getPrefBool(wxString("log once"), false);
    if (logOnce && !storePrefBool(wxString("log once"), false)) {
        // The log still starts; the option stays set for the next process.
        KWX_LOG(ULX_LOG_ERROR, "Could not reset option %s", "log once");
    }
    if (log || logOnce) {
        const wxString path = g_resourceDirectory + "/Session.htm";
        if (!ulxLogStart("Mirelog", static_cast<const char*>(path.utf8_str())))
            ulxLogDisable();
        else
            wxLog::SetVerbose(true);
    } else {
        ulxLogDisable();
    }
}

template <typename T, int Q>
bool kwxcGenericNative<T, Q>::isAutomationOn() const
{
    return isAutomationFeatureAvailable() && automationEnabled.load();
}

template <typename T, int Q>
void kwxcGenericNative<T, Q>::applyAllOptions()
{
    // Options are read without the engine lock: callers never hold it here.
    if (isAutomationFeatureAvailable()) {
        kwxTextFile* file = openOptionsFile(false);
        const unsigned enable = getPref(file, wxString("enable automation"), 1u);
        closeOptionsFile(file);
        automationEnabled.store(enable == 1u);
    } else {
        automationEnabled.store(false);
    }

    g_bOldStyleVSThostMouseProcessing.store(getPrefBool(wxString("vst_host_old_style"), false));

    kwxTextFile* file = openOptionsFile(false);
    const unsigned stored = getPref(file, wxString("unit_height"), 0u);
    closeOptionsFile(file);
    // Held in range before narrowing, so a huge stored value cannot wrap.
    long long units = stored;
    if (units == 0)
        units = (static_cast<long long>(kwxScreenHeight()) - kScreenMarginPixels) / kUnitPixels;
    if (units < kMinUnits)
        units = kMinUnits;
    if (units > kMaxUnits)
        units = kMaxUnits;
    configuredUnitHeight.store(static_cast<int>(units));
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
