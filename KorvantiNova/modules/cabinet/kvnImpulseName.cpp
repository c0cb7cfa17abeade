/*
 * Moves impulse names between text and a fixed byte field, builds the path a name stands for, and
 * searches for a file under replaced microphone names. Reading checks the raw units first and
 * hands the field to kwxPref only once each unit before the terminating zero has passed. The
 * search walks the substitution table in row order, so an earlier row wins over a later one.
 */
#include "kvnImpulseName.h"

#include "kwxFile.h"
#include "kwxPref.h"

#include <cstdint>
#include <wx/filefn.h>

namespace {

constexpr int kMaxNameUnits = 256;

// Replace matches letter case, so "DYN10" and "LRG95" need rows of their own beside the lower-case
// spellings.
const KvnMicSubstitution kSubstitutions[KVN_MIC_SUBSTITUTIONS] = {
    {"dyn10", "dx10"}, {"DYN10", "dx10"}, {"dyn20", "dx20"}, {"rib30", "rx30"},
    {"cnd40", "cx40"}, {"dyn50", "dx50"}, {"cnd60", "cx60"}, {"lrg70", "lx70"},
    {"rib80", "rx80"}, {"dyn90", "dx90"}, {"LRG95", "lx95"}, {"lrg95", "lx95"},
};

} // namespace

void kvnStoreImpulseName(const wxString& text, unsigned char* field, int fieldBytes)
{
    kwxPref::string2storage(text, field, fieldBytes);
}

bool kvnReadImpulseName(const unsigned char* field, int fieldBytes, wxString& text)
{
    text.clear();
    if (field == nullptr || fieldBytes < 4)
        return true;
    const int units = fieldBytes / 4 < kMaxNameUnits ? fieldBytes / 4 : kMaxNameUnits;
    for (int i = 0; i < units; ++i) {
        const unsigned char* p = field + 4 * i;
        const std::uint32_t c = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
        if (c == 0)
            break;
        if (c > 0x10FFFFu || (c >= 0xD800u && c <= 0xDFFFu)) {
            text.clear();
            return false;
        }
    }
    text = kwxPref::storage2string(field, units * 4);
    return true;
}

wxString kvnImpulsePath(const wxString& sharedDirectory, const wxString& name, bool relative)
{
    return cleanUpPathSeparators(relative ? sharedDirectory + "/impulses/" + name : name);
}

const KvnMicSubstitution* kvnMicSubstitutions()
{
    return kSubstitutions;
}

int kvnFindSubstitutedImpulse(const wxString& path, wxString& candidate)
{
    for (int row = 0; row < KVN_MIC_SUBSTITUTIONS; ++row) {
        // Each row starts from the original path, so substitutions never pile up across rows.
        wxString trial = path;
        if (trial.Replace(kSubstitutions[row].from, kSubstitutions[row].to, true) == 0)
            continue;
        if (wxFileExists(trial)) {
            candidate = trial;
            return row;
        }
    }
    candidate.clear();
    return -1;
}
