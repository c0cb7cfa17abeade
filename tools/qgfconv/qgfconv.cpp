// qgfconv: turns skin pictures into ".qgf" skin images.
//     qgfconv INPUT.png OUTPUT.qgf
#include "kvnQgfWriter.h"

#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qgfconv INPUT-IMAGE OUTPUT.qgf\n");
        return 2;
    }
    wxInitializer init;
    if (!kvnConvertToQgf(wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2]))) {
        std::fprintf(stderr, "qgfconv: could not convert %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
