// Draws the product's skin into a data folder:
//   skingen <data folder>                  writes <data folder>/skins/... and a stamp
//   skingen --sheets <skins folder> <out>  composes review sheets skin-*.png
//   skingen --icon <size> <file.png>       draws the desktop icon
// Every image is drawn here; the same build writes the same bytes.
#include "kvnSkinGen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::strcmp(argv[1], "--sheets") == 0) {
            for (const std::string& s : kvnskin::writeSheets(argv[2], argv[3]))
                std::printf("%s\n", s.c_str());
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "--icon") == 0) {
            const int size = std::atoi(argv[2]);
            if (size < 16 || size > 1024) {
                std::fprintf(stderr, "skingen: icon size %s is not 16 to 1024\n", argv[2]);
                return 2;
            }
            const std::vector<unsigned char> png = kvnskin::drawAppIcon(size);
            std::ofstream out(argv[3], std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            return out ? 0 : 1;
        }
        if (argc != 2) {
            std::fprintf(stderr, "usage: skingen <data folder>\n       skingen --sheets <skins folder> <output folder>\n"
                                 "       skingen --icon <size> <file.png>\n");
            return 2;
        }
        const std::vector<kvnskin::SkinFile> files = kvnskin::writeSkin(argv[1]);
        std::ofstream stamp(std::string(argv[1]) + "/skins/skingen.stamp");
        stamp << files.size() << " skin files\n";
        return stamp ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skingen: %s\n", e.what());
        return 1;
    }
}
