/*
 * Renders a WAVE file through one program of the engine. kvnParseRenderArguments fills the
 * options; kvnRenderFile then checks the paths, reads the input, creates the engine, fetches and
 * loads the program, processes block by block and writes the result after checking every sample.
 * EngineHolder ties the engine's life to that call, so each early return frees it. Failures travel
 * as false plus a message. KvnToolWarnings separately condenses the engine's message texts into
 * single lines.
 */
#include "kvnRender.h"

#include "II_miscNativeAccess.h"
#include "kvnProgramIO.h"
#include "kvnRig.h"
#include "kwxBankFile.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxPresetManager.h"
#include "kwxWaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files longer than this get a progress line.
constexpr double kProgressAfterSeconds = 30.0;
// Ten steps give one line per tenth of the file, which keeps a log short; the terminal version can
// afford a hundred because it overwrites its line.
constexpr int kProgressSteps = 10;
// On a terminal, files longer than this show one progress line updated in place.
constexpr double kTerminalProgressAfterSeconds = 5.0;
constexpr int kTerminalProgressSteps = 100;

// The engine precision comes from the command line, not from options.ini.
bool g_renderQuality = false;
// The reader is a plain function pointer and carries no context, hence the file-level
// g_renderQuality. Every other key gets the default the caller passes in.
bool renderOptionReader(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? g_renderQuality : defaultValue;
}

std::string utf8(const wxString& s)
{
    // The UTF-8 buffer is a temporary; the string copies it before it goes away.
    return std::string(s.utf8_str().data());
}

// Accepts only text that is a number to its last character: "12x" stops at x and is refused. The
// limits keep the result within int and also catch strtol's clamped value on overflow. On failure
// value is not changed.
bool parseInt(const char* text, int& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < -1000000000L || v > 1000000000L)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Creates the engine through the factory and frees it again at scope end.
class EngineHolder
{
public:
    explicit EngineHolder(bool quality)
    {
        // The flag is set before the reader is installed, since the reader is consulted during
        // creation. It is removed right after, so the choice of precision does not reach engine
        // options read later.
        g_renderQuality = quality;
        kwxSetEngineOptionReader(&renderOptionReader);
        createOurNativePlug(&wrapper);
        kwxSetEngineOptionReader(nullptr);
    }
    ~EngineHolder() { destroyOurNativePlug(&wrapper); }
    EngineHolder(const EngineHolder&) = delete;
    EngineHolder& operator=(const EngineHolder&) = delete;

    // Valid only while the holder lives; kvnRenderFile checks it for null to detect a failed
    // creation.
    II_miscNativeAccess* engine() const { return wrapper.getCurrentEngine(); }
    kwxFormatWrapperLive wrapper;
};

// Fetches the program's bytes from the bank the options name.
bool fetchProgram(II_miscNativeAccess& engine, const KvnRenderOptions& o, std::vector<char>& bytes, bool& builtIn,
                  std::string& source, std::string& message)
{
    // Three sources in order: the bank named in the options, the first bank the preset manager
    // finds, and a built-in factory program when there is no bank at all. In the last case builtIn
    // is true and bytes is not filled, so the caller has to build the program instead of applying
    // a block.
    builtIn = false;
    if (!o.bankPath.empty()) {
        BANK_FILE_HEADER header;
        kwxProgramList programs;
        if (!kwxBankFile::load(wxString::FromUTF8(o.bankPath.c_str()), &header, &programs)) {
            message = "cannot read the bank " + o.bankPath + " (missing, or not a bank file)";
            return false;
        }
        for (const GENERIC_NATIVE_PROGRAM& p : programs) {
            // An entry with the right id but no data is passed over, and ends up reported as not
            // in the bank.
            if (static_cast<int>(p.header.programId) == o.program && !p.data.empty()) {
                bytes = p.data;
                source = "program " + std::to_string(o.program) + " of " + o.bankPath;
                return true;
            }
        }
        message = "program " + std::to_string(o.program) + " is not in the bank " + o.bankPath;
        return false;
    }
    kwxPresetManager* manager = engine.getPresetManager();
    // The engine's manager is only borrowed; one created here must be released below, before
    // either return.
    const bool own = manager == nullptr;
    if (own)
        manager = createPresetManager(0);
    const int bank = manager->getFirstAvailableBankID();
    bool found = false;
    if (bank >= 0) {
        kwxSafeStorage<char> storage;
        BANK_FILE_PROGRAM_HEADER header;
        found = manager->getPresetContent(bank, o.program, &storage, &header);
        if (found) {
            // Takes the smaller of the header's length and the storage's size: 100 announced with
            // 80 stored copies 80. The max below turns a negative length into an empty range.
            const int length = std::min<int>(static_cast<int>(header.dataLength), storage.size);
            bytes.assign(storage.data, storage.data + std::max(length, 0));
            source = "program " + std::to_string(o.program) + " of " + utf8(BANK_FILE_NAME(bank));
        } else {
            message = "program " + std::to_string(o.program) + " is not in the bank " + utf8(BANK_FILE_NAME(bank));
        }
    }
    if (own)
        releasePresetManager(manager);
    // Once a bank exists its answer is final: a missing program is an error and does not fall
    // through to the factory programs.
    if (bank >= 0)
        return found;
    // No bank at all: the factory programs are built directly.
    if (kvnFactoryProgramName(o.program).empty()) {
        message = "program " + std::to_string(o.program) + " does not exist (no bank found, and it is not a factory program)";
        return false;
    }
    builtIn = true;
    source = "built-in factory program " + std::to_string(o.program) + " (no bank found)";
    return true;
}

void printProgress(long long done, long long total, int& lastStep, bool terminal)
{
    const int steps = terminal ? kTerminalProgressSteps : kProgressSteps;
    // Integer division, so a step counts only when fully reached: with ten steps and 2000000
    // frames, 999936 done is still step 4 and 1000192 is step 5, printed as 50%. The top step
    // needs done equal to total, so the early return below cannot swallow the terminal's closing
    // newline.
    const int step = static_cast<int>(done * steps / std::max(total, 1LL));
    if (step == lastStep)
        return;
    lastStep = step;
    std::fprintf(stderr, terminal ? "\rkorvanti-render: %3d%% (%lld of %lld frames)" : "korvanti-render: %3d%% (%lld of %lld frames)\n",
                 step * 100 / steps, done, total);
    if (terminal && done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

enum class PathKind
{
    missing,
    regular,
    stream, // a character device or a FIFO: written straight into
    other,  // a folder, a socket, a block device
};

PathKind kindOf(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link is judged by its target. Any failure counts as
    // missing, even a path that may not be searched; the reader or writer then reports the actual
    // problem.
    if (::stat(path.c_str(), &st) != 0)
        return PathKind::missing;
    if (S_ISREG(st.st_mode))
        return PathKind::regular;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return PathKind::stream;
    return PathKind::other;
}

// A character device or a FIFO is not replaced but written into: the file is
// made aside (through the safe writer) and its bytes copied in.
kwxWaveResult writeIntoStream(const std::string& path, const std::vector<std::vector<float>>& output, int rate)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "korvanti-render-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on pattern holds the real folder name, which
    // the clean-up at the end relies on.
    if (error || ::mkdtemp(pattern.data()) == nullptr)
        return kwxWaveResult{kwxWaveError::writeFailed, "cannot make a temporary folder"};
    const std::string aside = pattern + "/out.wav";
    kwxWaveResult result = kwxWriteFloatWaveFile(wxString::FromUTF8(aside.c_str()), output, rate);
    if (result) {
        std::vector<char> bytes;
        if (FILE* f = std::fopen(aside.c_str(), "rb")) {
            char piece[65536];
            std::size_t n = 0;
            while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
                bytes.insert(bytes.end(), piece, piece + n);
            std::fclose(f);
        }
        // Opened without O_CREAT or O_TRUNC, because the target already exists and is not a
        // regular file. Opening a FIFO waits here until some process reads from it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0 && !bytes.empty();
        // A write may take only part of the bytes, so the position moves on by what was accepted.
        // An interrupted call is repeated from the same position; any other error, or zero bytes,
        // ends the loop with ok false.
        for (std::size_t at = 0; ok && at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            at += ok ? static_cast<std::size_t>(n) : 0;
        }
        // close stands first in the expression so that the descriptor is closed even after a
        // failed write, and an error it reports counts as a failed write too.
        if (fd >= 0)
            ok = ::close(fd) == 0 && ok;
        if (!ok)
            result = kwxWaveResult{kwxWaveError::writeFailed, wxString::FromUTF8(("cannot write into " + path).c_str())};
    }
    // Reached after success and failure alike, so the temporary folder does not stay behind.
    fs::remove_all(pattern, error);
    return result;
}

} // namespace

// The first line must remain the complete synopsis: main cuts the text at its first newline to
// append it to command line errors.
const char* kvnRenderUsage()
{
    return "usage: korvanti-render [--quality] [--bank FILE] [--program N] [--block FRAMES] IN.wav OUT.wav\n"
           "  --quality       process in the quality engine (double precision, fourfold rate)\n"
           "  --bank FILE     take the program from this bank file (default: the start-up bank)\n"
           "  --program N     program id 0..127 (default 2, the factory lead program)\n"
           "  --block FRAMES  frames per processing call, 1..65536 (default 256)\n";
}

// Returns the box text as one line, or an empty string when it names the same file as the warning
// before it; the caller prints nothing for an empty result.
std::string KvnToolWarnings::line(const std::string& boxText)
{
    std::string text = boxText;
    // The engine's boxes send the player to the Options dialog; here is none.
    const std::size_t advice = text.find("Please try to open");
    if (advice != std::string::npos)
        text.erase(advice);
    std::string out;
    bool blank = false;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (space) {
            // A gap is only remembered here and written before the next visible character, so runs
            // shrink to one space and none remains at either end: "\n a \n b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    // The file a warning names: its first word that is a path.
    std::string file;
    // A path is a word that begins with a slash, so the slash inside "and/or" does not count. The
    // word ends at the next space, which also cuts a path that contains one.
    for (std::size_t at = out.find('/'); at != std::string::npos; at = out.find('/', at + 1))
        if (at == 0 || out[at - 1] == ' ') {
            file = out.substr(at, out.find(' ', at) - at);
            break;
        }
    // Compares with the previous warning only. A warning without a path is passed on and clears
    // m_lastFile, so the same file can be reported again after it.
    if (!file.empty() && file == m_lastFile)
        return std::string();
    m_lastFile = file;
    return out;
}

// Options and file names may be mixed in any order. Values are stored as they are met, so after a
// failure o may already hold the earlier ones.
bool kvnParseRenderArguments(int argc, const char* const* argv, KvnRenderOptions& o, std::string& message)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--quality") {
            o.quality = true;
        } else if (a == "--bank") {
            if (!hasValue) {
                message = "--bank needs a file";
                return false;
            }
            // The next argument is taken as it stands, even when it begins with a dash.
            o.bankPath = argv[++i];
        } else if (a == "--program") {
            // hasValue is tested first, so argv is not read past its end. The index moves over the
            // value only after it has been accepted.
            if (!hasValue || !parseInt(argv[i + 1], o.program) || o.program < 0 || o.program > 127) {
                message = "--program needs a number from 0 to 127";
                return false;
            }
            ++i;
        } else if (a == "--block") {
            if (!hasValue || !parseInt(argv[i + 1], o.blockFrames) || o.blockFrames < kvnMinBlockFrames ||
                o.blockFrames > kvnMaxBlockFrames) {
                message = "--block needs a number of frames from 1 to 65536";
                return false;
            }
            ++i;
        } else if (a == "--help" || a == "-h") {
            // Ends parsing at once: the rest of the line is not checked and the paths stay unset,
            // so the caller must test help before rendering. A mistake earlier on the line still
            // wins.
            o.help = true;
            return true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            message = "unknown option " + a;
            return false;
        } else {
            // A lone "-" lands here too, as an ordinary file name without special meaning.
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        message = "expected an input and an output file";
        return false;
    }
    o.inputPath = files[0];
    o.outputPath = files[1];
    return true;
}

bool kvnRenderFile(const KvnRenderOptions& o, KvnRenderReport& report, std::string& message)
{
    // Clears the figures of an earlier render, so a failed call does not leave them behind.
    report = KvnRenderReport();
    // A FIFO or a device would be opened more than once by the reader, and
    // could block for ever: only regular files are read.
    const PathKind inputKind = kindOf(o.inputPath);
    // A missing file is let through on purpose: the reader below fails on it and supplies the
    // message.
    if (inputKind != PathKind::regular && inputKind != PathKind::missing) {
        message = o.inputPath + ": not a regular file (a FIFO, a device or a folder); give a WAVE file";
        return false;
    }
    const PathKind outputKind = kindOf(o.outputPath);
    if (outputKind == PathKind::other) {
        message = o.outputPath + ": cannot be written (a folder, a socket or a block device)";
        return false;
    }
    kwxWaveContent<float> input;
    const kwxWaveResult read = kwxReadWaveFile(wxString::FromUTF8(o.inputPath.c_str()), input);
    if (!read) {
        message = o.inputPath + ": " + utf8(read.message);
        return false;
    }
    const int channels = input.channelCount();
    const long long frames = input.frames();
    // One or two channels only, because the pointer arrays handed to the wrapper hold two entries.
    if (channels < 1 || channels > 2 || frames < 1) {
        message = o.inputPath + ": no audio to process";
        return false;
    }
    if (input.sampleRate < kvnMinSampleRate) {
        message = o.inputPath + ": the sample rate " + std::to_string(input.sampleRate) + " Hz is below " +
                  std::to_string(kvnMinSampleRate) + " Hz";
        return false;
    }

    // Created only after the input has passed its checks, so a bad file costs no engine start-up.
    EngineHolder holder(o.quality);
    II_miscNativeAccess* engine = holder.engine();
    if (engine == nullptr) {
        message = "the engine could not be created";
        return false;
    }
    std::vector<char> program;
    bool builtIn = false;
    if (!fetchProgram(*engine, o, program, builtIn, report.programSource, message))
        return false;

    // Channel count and rate are set before prepareProcessing, and the program is loaded after it,
    // into an engine already prepared for this file.
    holder.wrapper.setChannels(channels);
    holder.wrapper.setExternalSampleRate(static_cast<float>(input.sampleRate));
    holder.wrapper.prepareProcessing();
    if (builtIn) {
        kvnBuildFactoryProgram(*engine, o.program);
    } else if (!kvnApplyProgram(*engine, program, message)) {
        message = report.programSource + ": " + message;
        return false;
    }

    // Exactly as long as the input: whatever would ring on after the last input frame is not
    // rendered.
    std::vector<std::vector<float>> output(static_cast<std::size_t>(channels),
                                           std::vector<float>(static_cast<std::size_t>(frames)));
    const bool terminal = o.progress && ::isatty(STDERR_FILENO) == 1;
    const double progressAfter = terminal ? kTerminalProgressAfterSeconds : kProgressAfterSeconds;
    // At 44100 Hz a terminal shows progress above 220500 frames, any other output above 1323000.
    const bool showProgress = o.progress && frames > static_cast<long long>(progressAfter * input.sampleRate);
    int lastStep = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long long done = 0; done < frames; done += o.blockFrames) {
        // The last block takes what is left: 1000 frames in blocks of 256 run as 256, 256, 256 and
        // 232.
        const int n = static_cast<int>(std::min<long long>(o.blockFrames, frames - done));
        // Pointers into the whole buffers, moved on by done, so no block is copied. For mono the
        // second entry is null.
        float* ins[2] = {input.channels[0].data() + done, channels > 1 ? input.channels[1].data() + done : nullptr};
        float* outs[2] = {output[0].data() + done, channels > 1 ? output[1].data() + done : nullptr};
        holder.wrapper.processReplacing32bit(ins, outs, n);
        if (showProgress)
            printProgress(done + n, frames, lastStep, terminal);
    }
    // Only the block loop is timed; reading, engine creation, program loading and writing lie
    // outside the real-time figure.
    const auto stop = std::chrono::steady_clock::now();
    holder.wrapper.unprepareProcessing();

    // The whole output is checked before the target is opened, so one NaN or infinity leaves an
    // existing file as it was.
    for (const std::vector<float>& ch : output)
        for (float v : ch)
            if (!std::isfinite(v)) {
                message = "processing produced a non-finite sample; nothing written";
                return false;
            }
    // The kind is looked up afresh, so what stands at the path after the render decides between
    // writing into a stream and writing a file.
    const kwxWaveResult written =
        kindOf(o.outputPath) == PathKind::stream
            ? writeIntoStream(o.outputPath, output, input.sampleRate)
            : kwxWriteFloatWaveFile(wxString::FromUTF8(o.outputPath.c_str()), output, input.sampleRate);
    if (!written) {
        message = o.outputPath + ": " + utf8(written.message);
        return false;
    }
    // Filled in only once the file is written; after a failure the numbers keep their defaults,
    // though programSource may already be set.
    report.frames = frames;
    report.sampleRate = input.sampleRate;
    report.channels = channels;
    report.seconds = std::chrono::duration<double>(stop - start).count();
    const double audioSeconds = static_cast<double>(frames) / input.sampleRate;
    // Sixty seconds of audio processed in two give 30; a measured time of zero gives 0 instead of
    // a division by zero.
    report.realTimeFactor = report.seconds > 0.0 ? audioSeconds / report.seconds : 0.0;
    return true;
}

std::string kvnFormatRenderSummary(const KvnRenderReport& report)
{
    char line[96];
    // For 2646000 frames at factor 30 the line reads "2646000 frames, 30.0x real time".
    std::snprintf(line, sizeof line, "%lld frames, %.1fx real time", report.frames, report.realTimeFactor);
    return line;
}
