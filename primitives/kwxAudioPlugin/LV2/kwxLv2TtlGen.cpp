// kwx-lv2-ttlgen OUTDIR DATADIR
// Writes the bundle's manifest.ttl, korvanti.ttl and presets.ttl into OUTDIR
// from an engine started on the data tree DATADIR (the factory bank and the
// impulse library), in a private shared directory that is removed afterwards.
#include "II_miscNativeAccess.h"
#include "kwxAtomicWrite.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxLv2Turtle.h"
#include "kwxPresetManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The real-time engine describes the plug-in, whatever an options file says.
bool floatEngine(const char* key, bool defaultValue)
{
    // Every key but this one gets the default its caller passed, so no stored option reaches the
    // generated files.
    return std::strcmp(key, "qualitymode") == 0 ? false : defaultValue;
}

// Reads the engine's selected bank slot by slot and leaves out empty or unreadable slots. A
// program keeps its slot index as its number, so numbers can have gaps: with slot 1 empty, slots 0
// and 2 become programs 0 and 2.
std::vector<kwxLv2Program> bankPrograms(II_miscNativeAccess& engine)
{
    std::vector<kwxLv2Program> programs;
    kwxPresetManager* manager = engine.getPresetManager();
    const int bank = engine.getCurrentlySelectedBank();
    const int n = engine.getProgramsInBank();
    for (int i = 0; manager != nullptr && i < n; ++i) {
        const char* name = engine.getProgramNameIndexed(i);
        if (name == nullptr || std::strcmp(name, "<EMPTY>") == 0)
            continue;
        kwxSafeStorage<char> storage;
        BANK_FILE_PROGRAM_HEADER header;
        if (!manager->getPresetContent(bank, i, &storage, &header))
            continue;
        // The length comes from the header and bounds the copy below: a value above storage.size
        // would read past the loaded content.
        const int length = header.dataLength.getNative();
        if (length <= 0 || length > storage.size)
            continue;
        kwxLv2Program p;
        p.number = i;
        p.name = name;
        p.chunk.assign(storage.data, storage.data + length);
        programs.push_back(std::move(p));
    }
    return programs;
}

bool writeText(const std::string& path, const std::string& text)
{
    if (kwxAtomicWrite(wxString::FromUTF8(path.c_str()), text.data(), text.size()))
        return true;
    std::fprintf(stderr, "kwx-lv2-ttlgen: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwx-lv2-ttlgen OUTDIR DATADIR\n");
        return 2;
    }
    const std::string out = argv[1];
    setenv("KORVANTI_DATA_DIR", argv[2], 1);
    // mkdtemp replaces the six X in place, so the path must be a writable string and holds the
    // real directory name afterwards.
    std::string shared = (std::filesystem::temp_directory_path() / "korvanti-lv2gen-XXXXXX").string();
    if (mkdtemp(shared.data()) == nullptr) {
        std::fprintf(stderr, "kwx-lv2-ttlgen: cannot make a private shared directory\n");
        return 1;
    }
    setenv("KORVANTI_SHARED_DIR", shared.c_str(), 1);

    // Stays 1 unless all three files were written; the usage error above returns 2.
    int result = 1;
    {
        // The wrapper lives in its own scope, so that it and the engine are gone before the shared
        // directory is removed.
        kwxFormatWrapperLive wrapper;
        kwxSetEngineOptionReader(&floatEngine);
        createOurNativePlug(&wrapper);
        kwxSetEngineOptionReader(nullptr);
        if (II_miscNativeAccess* engine = wrapper.getCurrentEngine(); engine != nullptr) {
            const std::vector<kwxLv2Parameter> parameters = kwxLv2DescribeParameters(*engine);
            const std::vector<kwxLv2Program> programs = bankPrograms(*engine);
            std::error_code ec;
            std::filesystem::create_directories(out, ec);
            // An empty bank counts as a failure. The writes stop at the first one that fails, and
            // files written before it stay in place.
            if (programs.empty())
                std::fprintf(stderr, "kwx-lv2-ttlgen: the factory bank has no programs\n");
            else if (writeText(out + "/manifest.ttl", kwxLv2ManifestTtl(programs)) &&
                     writeText(out + "/korvanti.ttl", kwxLv2PluginsTtl(parameters)) &&
                     writeText(out + "/presets.ttl", kwxLv2PresetsTtl(programs)))
                result = 0;
        } else {
            std::fprintf(stderr, "kwx-lv2-ttlgen: the engine could not be created\n");
        }
        destroyOurNativePlug(&wrapper);
    }
    // With an error code remove_all does not throw, so leftovers in the temporary directory leave
    // the exit code as it is.
    std::error_code ec;
    std::filesystem::remove_all(shared, ec);
    return result;
}
