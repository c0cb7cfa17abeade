// Costs of the preset paths: writing and checking a program block, reading a
// full bank, the manager's cache rebuild and a program fetch.
#include "kwxBankFile.h"
#include "kwxDirectories.h"
#include "kwxPresetManager.h"
#include "kwxProgramBlock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A program of a typical rack: 12 modules of 256-byte blocks, 40 map entries.
kwxProgramState typicalProgram()
{
    kwxProgramState s;
    // i % 12 keeps the first field within the twelve modules added below: entry 39 becomes {3,
    // 139, -1, -1}.
    for (int i = 0; i < 40; ++i)
        s.automationMap.push_back({i % 12, 100 + i, -1, -1});
    for (int i = 0; i < 12; ++i) {
        kwxProgramModule m;
        m.name = "module_" + std::to_string(i);
        // The twelve blocks come to 3,072 bytes, and each is filled with its own index so that no
        // two modules hold the same data.
        m.block.assign(256, static_cast<char>(i));
        s.modules.push_back(m);
    }
    return s;
}

// Writes the typical program once and copies its bytes into 128 entries, which then differ only in
// id and name.
std::vector<char> fullBank()
{
    int length = 0;
    std::unique_ptr<char[]> program(kwxProgramBlock::write(typicalProgram(), &length));
    kwxProgramList programs;
    for (int i = 0; i < 128; ++i) {
        GENERIC_NATIVE_PROGRAM p;
        // Clears what is not assigned below, so that the serialized header holds no leftover
        // memory.
        std::memset(&p.header, 0, sizeof p.header);
        p.header.programId = i;
        string2storage(wxString::Format("Program %d", i), p.header.name);
        p.data.assign(program.get(), program.get() + length);
        programs.push_back(p);
    }
    return kwxBankFile::serialize(kwxBankFile::makeHeader(0, "Full"), &programs);
}

// A shared directory with eight full banks, removed at exit.
struct BankFolder
{
    std::string root;
    BankFolder()
    {
        // The process id in the name keeps two runs at the same time from writing to, or removing,
        // each other's folder.
        root = (std::filesystem::temp_directory_path() / ("kwx-bench-presets-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root + "/banks");
        // Set before the banks are saved and before a benchmark builds its manager.
        g_sharedDirectory = wxString::FromUTF8(root);
        const std::vector<char> bank = fullBank();
        for (int id = 0; id < 8; ++id) {
            BANK_FILE_HEADER h;
            kwxProgramList programs;
            // All eight files get the same content; the id enters only through the file name.
            kwxBankFile::parse(bank.data(), bank.size(), "bench", &h, &programs);
            kwxBankFile::save(BANK_FILE_NAME(id), h, &programs);
        }
    }
    ~BankFolder() { std::filesystem::remove_all(root); }
};

// Built at the first call and shared by the benchmarks that need files. Each of them calls it
// before building a manager and outside the timed loop, so that writing the banks is not measured.
BankFolder& folder()
{
    static BankFolder f;
    return f;
}

void BM_ProgramWrite(benchmark::State& state)
{
    const kwxProgramState s = typicalProgram();
    for (auto _ : state) {
        int length = 0;
        // Releasing the block falls inside the loop, so the figure covers its allocation and its
        // freeing.
        std::unique_ptr<char[]> block(kwxProgramBlock::write(s, &length));
        benchmark::DoNotOptimize(block.get());
    }
}
BENCHMARK(BM_ProgramWrite);

void BM_ProgramRead(benchmark::State& state)
{
    int length = 0;
    std::unique_ptr<char[]> block(kwxProgramBlock::write(typicalProgram(), &length));
    for (auto _ : state) {
        // A new state each time, so that no call finds entries or capacity left by the one before.
        kwxProgramState out;
        benchmark::DoNotOptimize(kwxProgramBlock::read(block.get(), length, out));
    }
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ProgramRead);

void BM_BankParse128(benchmark::State& state)
{
    const std::vector<char> bank = fullBank();
    for (auto _ : state) {
        BANK_FILE_HEADER h;
        kwxProgramList programs;
        benchmark::DoNotOptimize(kwxBankFile::parse(bank.data(), bank.size(), "bench", &h, &programs));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bank.size()));
}
BENCHMARK(BM_BankParse128);

// Construction probes all 256 bank names and reads eight full banks' headers.
void BM_CacheRebuild(benchmark::State& state)
{
    folder();
    for (auto _ : state) {
        kwxPresetManager m(0);
        benchmark::DoNotOptimize(m.getPresetsInBank(0));
    }
}
BENCHMARK(BM_CacheRebuild)->Unit(benchmark::kMicrosecond);

void BM_FetchLastProgram(benchmark::State& state)
{
    folder();
    // Built once, outside the loop: the cache rebuild has its own benchmark above.
    kwxPresetManager m(0);
    for (auto _ : state) {
        kwxSafeStorage<char> s;
        // Bank 7 and program 127 are the last ones that the folder holds, with ids counted from 0.
        benchmark::DoNotOptimize(m.getPresetContent(7, 127, &s, nullptr));
    }
}
BENCHMARK(BM_FetchLastProgram)->Unit(benchmark::kMicrosecond);

void BM_QueryNames(benchmark::State& state)
{
    folder();
    kwxPresetManager m(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.getCachedPresetNames(7));
}
BENCHMARK(BM_QueryNames)->Unit(benchmark::kMicrosecond);

} // namespace
