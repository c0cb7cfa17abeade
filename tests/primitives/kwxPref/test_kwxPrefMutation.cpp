// Thousands of corrupted variants of a valid preferences file go through the
// loader and the getters: no crash, no read out of bounds, no block beyond the file.
#include "kwxPref.h"
#include "kwxTestFiles.h"

#include <gtest/gtest.h>

using namespace kwxtest;

TEST(kwxPrefMutation, CorruptedPreferenceFiles)
{
    const wxString path = testPath("mutation-pref", "preferences.dat");
    {
        kwxPref p(path);
        p.setInt("audio samplerate", 48000);
        p.setString("audio configuration md5", "0123456789abcdef");
        p.setBool("midi", true);
        p.setF32("gain", 0.5f);
        p.setF64("latency", 0.01);
        p.setI64("big", 1LL << 40);
        p.setColor("colour", kwxPrefColor(1, 2, 3));
    }
    const Bytes valid = readBytes(path);
    Mutator mutator(1080u);
    LogCapture log;
    for (int v = 0; v < 2500; ++v) {
        const Bytes bytes = mutator.mutate(valid);
        writeBytes(path, bytes);
        LargestAllocation::start();
        {
            kwxPref p(path);
            p.getInt("audio samplerate", 0);
            p.getString("audio configuration md5", "");
            p.getBool("midi", false);
            p.getF32("gain", 0.0f);
            p.getF64("latency", 0.0);
            p.getI64("big", 0);
            p.getColor("colour");
            p.associateWithFile(wxString()); // keep the variant as it is
        }
        const size_t largest = LargestAllocation::stop();
        log.records.clear();
        if (LargestAllocation::available()) {
            ASSERT_LE(largest, bytes.size() + 65536) << "variant " << v;
        }
    }
}
