/*
 * Creates the skins folder and runs the picture writers in turn over one Writer, which encodes
 * each canvas, stores the bytes and lists what it stored. The order of the calls is the order of
 * the list that writeSkin returns. A folder or file that can't be written throws and ends the run,
 * leaving earlier files in place.
 */
#include "kvnSkinGen.h"
#include "kvnSkinInternal.h"
#include "kvnSkinEditors.h"
#include "kwxAtomicWrite.h"

#include <filesystem>
#include <stdexcept>

namespace kvnskin {

void Writer::put(const std::string& name, const std::vector<unsigned char>& bytes, int w, int h)
{
    const std::string path = folder + "/" + name;
    if (!kwxAtomicWrite(wxString::FromUTF8(path.c_str()), bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
    // Reached only after a successful write, so the list names no failed file.
    written.push_back({name, w, h});
}

void Writer::png(const std::string& name, const Canvas& c)
{
    put(name, c.png(), c.width(), c.height());
}

void Writer::jpeg(const std::string& name, const Canvas& c)
{
    put(name, c.jpeg(), c.width(), c.height());
}

void Writer::text(const std::string& name, const std::string& content)
{
    put(name, std::vector<unsigned char>(content.begin(), content.end()), 0, 0);
}

std::vector<SkinFile> writeSkin(const std::string& dataFolder)
{
    const std::string folder = dataFolder + "/skins";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create " + folder);
    Writer w(folder);
    writeControls(w);
    writeHeaderSkin(w);
    writePanels(w);
    writeMeasureGraph(w);
    writeCircuitPartPictures(w);
    writeModelEditorPictures(w);
    return w.files();
}

} // namespace kvnskin
