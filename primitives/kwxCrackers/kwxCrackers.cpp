/*
 * Wraps the silent sanitiser and logs each replacement, telling a denormal (result 0) from a
 * non-finite value (result 0.5).
 */
#include "kwxCrackers.h"
#include "ulxLog.h"

float kwxSanitizeFloat(float x)
{
    const float r = kwxSanitizeFloatSilent(x);
    if (x == 0.0f || std::bit_cast<std::uint32_t>(r) == std::bit_cast<std::uint32_t>(x))
        return r;
    if (r == 0.0f)
        ulxLogAllFields("kwxCrackers", __LINE__, ULX_LOG_BUG, "Number was denormal");
    else
        ulxLogAllFields("kwxCrackers", __LINE__, ULX_LOG_BUG, "Number was not finite");
    return r;
}
