#pragma once
// The work of korvanti-render: a WAVE file through a bank program of the
// product engine into a 32-bit float WAVE file at the input's rate.
#include <string>

struct KvnRenderOptions
{
    bool quality = false;    // the double-precision engine at fourfold rate
    std::string bankPath;    // empty: the start-up bank of the shared directory
    int program = 2;         // the factory lead program
    int blockFrames = 256;   // frames handed to the engine per call
    std::string inputPath;
    std::string outputPath;
    bool progress = true;    // a progress line on long files
    bool help = false;       // --help: print the usage, render nothing
};

struct KvnRenderReport
{
    long long frames = 0;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0.0;    // wall-clock time of the processing
    double realTimeFactor = 0.0;
    std::string programSource; // where the program came from, for the user
};

constexpr int kvnMinBlockFrames = 1;
constexpr int kvnMaxBlockFrames = 65536;
// Inputs below this rate are refused: no program is meant for them.
constexpr int kvnMinSampleRate = 8000;

// Parses the command line; false with a one-line message on a mistake. With
// --help it answers true and sets options.help.
bool kvnParseRenderArguments(int argc, const char* const* argv, KvnRenderOptions& options, std::string& message);

const char* kvnRenderUsage();

// Renders; false with a message, and nothing written, on any failure. Only
// regular files are read; an output that is a character device or a FIFO is
// written into, one that is a link is followed (the file it names replaced).
bool kvnRenderFile(const KvnRenderOptions& options, KvnRenderReport& report, std::string& message);

// What the engine would show in a box, as one warning line of a tool without
// windows: the advice to open a dialog is left out. Empty when the line only
// repeats the previous warning about the same file (a second box about it).
class KvnToolWarnings
{
public:
    std::string line(const std::string& boxText);

private:
    std::string m_lastFile;
};

// "480000 frames, 131.5x real time"
std::string kvnFormatRenderSummary(const KvnRenderReport& report);
