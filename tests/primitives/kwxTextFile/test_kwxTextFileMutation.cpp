// Thousands of corrupted variants of a valid ini file go through the reader
// and every lookup: no crash, no read out of bounds, no block beyond the file.
#include "kwxTestFiles.h"
#include "kwxTextFile.h"

#include <gtest/gtest.h>

using namespace kwxtest;

TEST(kwxTextFileMutation, CorruptedIniFiles)
{
    const char* text = "[options]\r\nqualitymode = true\r\nauto select cabs = yes\n[other]\nvalue = \"quoted\"\rlast = 12";
    const Bytes plain(text, text + std::strlen(text));
    Bytes utf16a = {0xFF, 0xFE};
    for (unsigned char c : plain)
        utf16a.insert(utf16a.end(), {c, 0});
    Bytes utf8a = {0xEF, 0xBB, 0xBF};
    utf8a.insert(utf8a.end(), plain.begin(), plain.end());
    const Bytes utf16 = utf16a, utf8 = utf8a;
    const wxString path = testPath("mutation-ini", "options.ini");
    int seedIndex = 0;
    LogCapture log;
    for (const Bytes* valid : {&plain, &utf16, &utf8}) {
        Mutator mutator(777u + static_cast<std::uint32_t>(seedIndex++));
        for (int v = 0; v < 1200; ++v) {
            const Bytes bytes = mutator.mutate(*valid);
            writeBytes(path, bytes);
            LargestAllocation::start();
            {
                kwxTextFile f;
                f.Open(path);
                wxString value;
                int number = 0;
                f.getFirstMatchingValue("qualitymode", "nan");
                f.getFirstMatchingValue("last", number);
                f.readIniEntry("other", "value", value, true);
                f.readIniEntry("", "auto select cabs", value, false);
                f.getContent();
            }
            const size_t largest = LargestAllocation::stop();
            log.records.clear();
            if (LargestAllocation::available()) {
                // Decoded text takes four bytes per byte read (wide characters).
                ASSERT_LE(largest, 8 * bytes.size() + 65536) << "variant " << v;
            }
        }
    }
}
