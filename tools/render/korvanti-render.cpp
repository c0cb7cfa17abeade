// korvanti-render [--quality] [--bank FILE] [--program N] [--block FRAMES] IN.wav OUT.wav
// Processes a WAVE file through a bank program of the product engine and
// writes 32-bit float WAVE at the input's rate. Exit 0 on success (and for
// --help, which prints the usage on standard output), 1 when the input, the
// bank or the program cannot be used (nothing is written then), 2 for a
// mistake on the command line. Every error is one line on standard error;
// what the engine would tell a user in a box (an impulse it cannot load) is a
// warning line there too, and rendering goes on.
#include "kvnRender.h"
#include "kwxBuildPath.h"
#include "kwxMessage.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {
// Every error is one line.
std::string oneLine(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}
} // namespace

int main(int argc, char** argv)
{
#ifdef KVN_BUILD_DATA_DIR
    // Run from the build tree: seed the shared directory from the build's data.
    // Outside one the path comes back relative, and a data folder in the
    // working folder is no build's.
    const char* buildData = KVN_BUILD_DATA_DIR;
    struct stat st;
    if (std::getenv("KORVANTI_DATA_DIR") == nullptr && buildData[0] == '/' && stat(buildData, &st) == 0
        && S_ISDIR(st.st_mode))
        setenv("KORVANTI_DATA_DIR", buildData, 0);
#endif
    KvnRenderOptions options;
    std::string message;
    if (!kvnParseRenderArguments(argc, argv, options, message)) {
        std::string usage = kvnRenderUsage();
        usage = usage.substr(0, usage.find('\n'));
        std::fprintf(stderr, "korvanti-render: %s (%s)\n", oneLine(message).c_str(), usage.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kvnRenderUsage(), stdout);
        return 0;
    }
    kwxSetMessageSink([](const kwxMessageRecord& record) {
        static std::mutex guard;
        static KvnToolWarnings warnings;
        const std::lock_guard<std::mutex> hold(guard);
        const std::string line = warnings.line(record.text);
        if (!line.empty())
            std::fprintf(stderr, "korvanti-render: warning: %s\n", line.c_str());
    });
    KvnRenderReport report;
    if (!kvnRenderFile(options, report, message)) {
        std::fprintf(stderr, "korvanti-render: %s\n", oneLine(message).c_str());
        return 1;
    }
    std::fprintf(stderr, "korvanti-render: %s, %d Hz, %d channel%s: %s\n", options.outputPath.c_str(),
                 report.sampleRate, report.channels, report.channels == 1 ? "" : "s", report.programSource.c_str());
    std::printf("%s\n", kvnFormatRenderSummary(report).c_str());
    return 0;
}
