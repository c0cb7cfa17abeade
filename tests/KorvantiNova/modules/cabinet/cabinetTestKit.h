#pragma once
// Helpers shared by the cabinet, tuner and level tests.
#include "kwxDirectories.h"
#include "kwxWaveFile.h"

#include <cstdlib>
#include <random>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/string.h>

// A fresh, empty shared directory below the test binary's temporary folder,
// made current.
inline wxString kvnTestSharedDir()
{
    static int serial = 0;
    const char* dir = std::getenv("KORVANTI_SHARED_DIR");
    g_sharedDirectory = wxString::FromUTF8(dir != nullptr ? dir : "/tmp") + wxString::Format("/case%d", ++serial);
    wxFileName::Mkdir(g_sharedDirectory, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return g_sharedDirectory;
}

// Writes a float WAVE file (encoded when encoding != 0), creating folders.
inline bool kvnWriteWave(const wxString& path, const std::vector<float>& interleaved, int channels, int rate,
                         int encoding = 0)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const int frames = static_cast<int>(interleaved.size()) / channels;
    return static_cast<bool>(kwxWriteFloatWaveFile(path, interleaved.data(), frames, channels, rate, encoding));
}

inline std::vector<double> kvnNoise(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v)
        x = d(gen);
    return v;
}
