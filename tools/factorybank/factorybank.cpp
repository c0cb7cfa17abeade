// Writes the factory bank into a data folder:
//   factorybank <data folder>
// giving <data folder>/banks/0.bank. The real engine builds every program in
// a private shared directory (seeded from the data folder, so cabinets find
// their impulses); the finished bank file is then copied into the data folder.
#include "II_miscNativeAccess.h"
#include "kvnFactoryBank.h"
#include "kvnRig.h"
#include "kwxAtomicWrite.h"
#include "kwxBankFile.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"
#include "kwxPresetManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <wx/filename.h>

namespace {

constexpr int kFactoryBankId = 0;
constexpr float kRate = 48000.0f;

bool realTimeEngine(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? false : defaultValue;
}

int generate(const std::string& dataFolder, const std::string& sharedFolder)
{
    kwxFormatWrapperLive wrapper;
    kwxSetEngineOptionReader(&realTimeEngine);
    createOurNativePlug(&wrapper);
    kwxSetEngineOptionReader(nullptr);
    II_miscNativeAccess* engine = wrapper.getCurrentEngine();
    if (engine == nullptr) {
        std::fprintf(stderr, "factorybank: no engine\n");
        destroyOurNativePlug(&wrapper);
        return 1;
    }
    wrapper.setChannels(2);
    wrapper.setExternalSampleRate(kRate);
    wrapper.prepareProcessing();

    // The manager writes below <shared>/banks but does not create that folder.
    wxFileName::Mkdir(wxString::FromUTF8(sharedFolder.c_str()) + "/banks", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The engine's manager keeps bank 0 as the factory bank; this tool is what
    // writes it, through a manager of its own with every bank writable.
    kwxPresetManager manager(0);
    std::string message;
    bool ok = kvnWriteFactoryBank(*engine, manager, kFactoryBankId, message);
    kwxSafeStorage<char> content;
    if (ok && !manager.getBankContent(kFactoryBankId, &content)) {
        ok = false;
        message = "cannot read the bank back";
    }
    wrapper.unprepareProcessing();
    destroyOurNativePlug(&wrapper);
    if (!ok) {
        std::fprintf(stderr, "factorybank: %s\n", message.c_str());
        return 1;
    }

    const wxString folder = wxString::FromUTF8(dataFolder.c_str()) + "/banks";
    const wxString target = folder + "/0.bank";
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) ||
        !kwxAtomicWrite(target, content.data, static_cast<std::size_t>(content.size))) {
        std::fprintf(stderr, "factorybank: cannot write %s\n", static_cast<const char*>(target.utf8_str()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: factorybank <data folder>\n");
        return 2;
    }
    std::string work = (std::filesystem::temp_directory_path() / "korvanti-factorybank-XXXXXX").string();
    if (mkdtemp(work.data()) == nullptr) {
        std::fprintf(stderr, "factorybank: cannot create a work folder\n");
        return 1;
    }
    setenv("KORVANTI_SHARED_DIR", work.c_str(), 1);
    setenv("KORVANTI_DATA_DIR", argv[1], 1);
    const int result = generate(argv[1], work);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return result;
}
