/*
 * Reads the engine's parameter table and turns it into port descriptions. The default of a port is
 * whatever value the engine holds at the time of the call, so the wanted program must be loaded
 * before the parameters are described.
 */
#include "kwxLv2Parameters.h"

#include "II_miscNativeAccess.h"
#include "kwxLv2Names.h"
#include "kwxParamKindTable.h"

#include <cmath>

const std::vector<std::string>& kwxLv2ReservedSymbols()
{
    static const std::vector<std::string> reserved = {"in", "out", "in_l", "in_r", "out_l", "out_r", "midi_in",
                                                      "program"};
    return reserved;
}

float kwxLv2CurrentValue(II_miscNativeAccess& engine, int index)
{
    const AUTO_PARAMETER_INFO* info = engine.getAutomatableParameterInfo(index);
    if (info == nullptr)
        return 0.0f;
    float v = engine.getHostAutomationFloat_Now(index);
    // The test for a finite number is needed on its own, as NaN passes both range comparisons.
    if (!std::isfinite(v) || v < info->fMin || v > info->fMax)
        v = info->fMin;
    if (info->iKind == KWX_PARAM_KIND_BOOL)
        return v > 0.5f ? 1.0f : 0.0f;
    // The small addition rescues whole numbers stored slightly low: 6.995 becomes 7 and not 6,
    // while 6.1 still gives 6.
    if (info->iKind == KWX_PARAM_KIND_INT)
        return std::floor(v + 0.01f);
    return v;
}

std::vector<kwxLv2Parameter> kwxLv2DescribeParameters(II_miscNativeAccess& engine)
{
    std::vector<kwxLv2Parameter> out;
    const int n = engine.getAutomatableParameters();
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        const AUTO_PARAMETER_INFO* info = engine.getAutomatableParameterInfo(i);
        // A parameter without info keeps its place with empty fields, so that positions in the
        // list stay the engine's indices; its symbol then starts from "param".
        kwxLv2Parameter p;
        if (info != nullptr) {
            p.latin1Name = info->szName != nullptr ? info->szName : "";
            p.minimum = info->fMin;
            p.maximum = info->fMax;
            p.kind = info->iKind;
        }
        p.name = kwxLatin1ToUtf8(p.latin1Name.c_str());
        p.defaultValue = kwxLv2CurrentValue(engine, i);
        names.push_back(p.latin1Name);
        out.push_back(p);
    }
    const std::vector<std::string> symbols = kwxLv2UniqueSymbols(names, kwxLv2ReservedSymbols());
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)].symbol = symbols[static_cast<std::size_t>(i)];
    return out;
}
