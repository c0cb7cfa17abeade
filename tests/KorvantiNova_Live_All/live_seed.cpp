// korvanti-live-seed: writes a KorvantiLive preferences file as a user's
// choice in the audio device dialog would leave it, with the digest of the
// device list PortAudio sees now (so the program takes the devices as they
// stand and opens no dialog).
//
//   korvanti-live-seed FILE system SELECTOR    JACK's "system" device, both sides
//   korvanti-live-seed FILE raw TECH IN OUT    the given technology and device words
#include "kwxFormatWrapperLive.h"
#include "kwxLiveAudio.h"
#include "kwxPref.h"
#include "../support/kwxWaitLimit.h"

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: korvanti-live-seed FILE system SELECTOR | FILE raw TECH IN OUT\n");
        return 1;
    }
    const std::string mode = argv[2];
    kwxFormatWrapperLive wrapper; // no engine: no stream is opened here
    kwxPortAudioApi api{"korvanti-live-seed"};
    kwxPref prefs;
    prefs.associateWithFile(wxString::FromUTF8(argv[1]));
    int tech = 0, in = kLiveNoDevice, out = kLiveNoDevice;
    bool found = true;
    // A busy JACK server may refuse a client for a while: JACK's "system" is
    // asked for again, up to the shared limit, before the tool gives up.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kwxWaitLimitMs());
    for (;;) {
        kwxLiveAudio audio(api, prefs, wrapper);
        audio.setDeviceDialog([&] {});
        audio.prepareAudioSubSystem(); // stores the digest of the list
        for (const kwxLiveDeviceRow& row : audio.deviceRows())
            std::printf("device %d %s (API %d, %d in, %d out)\n", row.index, row.name.c_str(), row.hostApiType,
                        row.maxInputChannels, row.maxOutputChannels);
        if (mode == "system") {
            found = false;
            for (const kwxLiveDeviceRow& row : audio.deviceRows())
                if (row.hostApiType == kLiveTechJack && row.name == "system") {
                    tech = kLiveTechJack;
                    in = out = kwxLiveDeviceWord(row.index, std::atoi(argv[3]));
                    found = true;
                }
        } else if (mode == "raw" && argc >= 6) {
            tech = std::atoi(argv[3]);
            in = std::atoi(argv[4]);
            out = std::atoi(argv[5]);
        } else {
            return 1;
        }
        audio.unprepareAudioSubSystem();
        if (found || std::chrono::steady_clock::now() >= giveUpAt)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // how often to ask again
    }
    if (!found) {
        std::fprintf(stderr, "korvanti-live-seed: gave up waiting for JACK's system device\n");
        return 2;
    }
    prefs.setInt(kLiveKeyTech, tech);
    prefs.setInt(kLiveKeyDeviceIn, in);
    prefs.setInt(kLiveKeyDeviceOut, out);
    prefs.setInt(kLiveKeySampleRate, 48000);
    return prefs.saveToFile() ? 0 : 3;
}
