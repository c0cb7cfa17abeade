// The per-module processor times of the benchmark file, read at start-up.
#include "kwxcGenericNative.h"

#include "kwxDirectories.h"
#include "kwxTextFile.h"
#include "ulxLog.h"

#include <memory>

template <typename T, int Q>
void kwxcGenericNative<T, Q>::LoadBenchmarkFile()
{
    if (moduleStock.empty())
        return;
    const wxString path = g_resourceDirectory + "/performance.ini";
    if (!wxFileExists(path))
        return;
    auto file = std::make_unique<kwxTextFile>();
    if (!file->Open(path))
        return;
    std::vector<std::string> identifiers;
    for (const MODULE_CORE_INFO& entry : moduleStock)
        identifiers.emplace_back(entry.strName.utf8_str());
    benchmarkTable.load(
        [&](const std::string& key, std::string& value) {
            const wxString k = wxString::FromUTF8(key.c_str());
            if (file->getLineIndexOfFirstMatchingValue(k) < 0)
                return false;
            value = std::string(file->getFirstMatchingValue(k, wxString()).utf8_str());
            return true;
        },
        identifiers);
}

template class kwxcGenericNative<float, 0>;
template class kwxcGenericNative<double, 1>;
