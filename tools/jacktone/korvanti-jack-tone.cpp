// korvanti-jack-tone: a small JACK test client. It plays a sine into the
// given input ports, records the given output ports and prints one report
// line per recorded port (see kvnToneAnalysis.h).
//
//   korvanti-jack-tone [--server NAME] [--name CLIENT] [--freq HZ] [--level AMP]
//                      [--settle SECONDS] [--seconds SECONDS] [--harmonics N]
//                      [--attempts N] [--play PORT]... [--record PORT]...
//                      [--midi PORT]... [--cc CHANNEL:NUMBER:VALUE]... [--after FILE]
//
// The controller changes (channel 1-16) go out once on a MIDI port connected
// to the given MIDI inputs, once every connection has reached the server's
// running graph; without a port to record, the client ends once they are
// sent. A cycle an xrun hit may not have reached the clients after this one,
// so the changes (absolute values: sending one twice does no harm) go out
// again, at most N times in all.
// Recording starts after the settle time, once every connection is made
// (and, with --after, the settle time starts once FILE exists: a caller says
// when what it measures is in place, at most two minutes on). A
// recording that an xrun hit (the server reports one when a cycle could not
// be completed in time) measures the machine's load, not what is played
// through: it is made again, at most N times in all (default 4). The first
// report line says how many xruns hit and how many recordings it took.
// Exit status: 0 measured, 1 bad arguments, 2 no server or a port that cannot
// be connected, 3 the recording or a send did not finish in time, 4 an xrun
// hit every recording, or followed every send (callers skip rather than fail).
#include "kvnToneAnalysis.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options
{
    std::string server;
    std::string name = "korvanti-jack-tone";
    double frequency = 1000.0;
    double level = 0.5;
    double settle = 0.5;
    double seconds = 1.0;
    int harmonics = 5;
    int attempts = 4;
    std::vector<std::string> play;
    std::vector<std::string> record;
    std::vector<std::string> midi;
    std::vector<std::array<unsigned char, 3>> controls;
    std::string after;
};

struct Client
{
    jack_port_t* tone = nullptr;
    jack_port_t* midiOut = nullptr;
    std::vector<std::array<unsigned char, 3>> controls;
    std::atomic<bool> sendControls{false};
    std::atomic<bool> controlsSent{false};
    std::atomic<int> xrunsAtSend{0}; // xruns when the controller changes went out
    std::vector<jack_port_t*> inputs;
    std::vector<std::vector<float>> recorded;
    double phase = 0.0;
    double step = 0.0;
    float level = 0.5f;
    std::atomic<bool> recording{false};
    std::atomic<size_t> settleLeft{0};
    std::atomic<size_t> frames{0};
    size_t wanted = 0;
    std::atomic<int> xruns{0}; // reported by the server
    std::atomic<int> xrunsAtStart{0}; // xruns when the first frame was recorded
    std::atomic<unsigned> cycles{0};
};

int xrun(void* arg)
{
    static_cast<Client*>(arg)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int process(jack_nframes_t n, void* arg)
{
    auto* c = static_cast<Client*>(arg);
    c->cycles.fetch_add(1, std::memory_order_release);
    auto* out = static_cast<float*>(jack_port_get_buffer(c->tone, n));
    for (jack_nframes_t i = 0; i < n; ++i) {
        out[i] = c->level * static_cast<float>(std::sin(c->phase));
        c->phase += c->step;
        if (c->phase > 2.0 * M_PI)
            c->phase -= 2.0 * M_PI;
    }
    if (c->midiOut != nullptr) {
        void* midi = jack_port_get_buffer(c->midiOut, n);
        jack_midi_clear_buffer(midi);
        if (c->sendControls.load(std::memory_order_acquire) && !c->controlsSent.load(std::memory_order_relaxed)) {
            for (const auto& event : c->controls)
                jack_midi_event_write(midi, 0, event.data(), event.size());
            c->xrunsAtSend.store(c->xruns.load(std::memory_order_relaxed), std::memory_order_relaxed);
            c->controlsSent.store(true, std::memory_order_release);
        }
    }
    if (!c->recording.load(std::memory_order_acquire))
        return 0;
    jack_nframes_t start = 0;
    size_t settle = c->settleLeft.load(std::memory_order_relaxed);
    if (settle > 0) {
        const size_t skip = settle < n ? settle : n;
        c->settleLeft.store(settle - skip, std::memory_order_relaxed);
        start = static_cast<jack_nframes_t>(skip);
    }
    size_t have = c->frames.load(std::memory_order_relaxed);
    if (have == 0 && start < n)
        c->xrunsAtStart.store(c->xruns.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const size_t take = std::min<size_t>(n - start, c->wanted - have);
    for (size_t p = 0; p < c->inputs.size(); ++p) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(c->inputs[p], n));
        std::memcpy(c->recorded[p].data() + have, in + start, take * sizeof(float));
    }
    c->frames.store(have + take, std::memory_order_release);
    return 0;
}

void usage()
{
    std::fprintf(stderr, "usage: korvanti-jack-tone [--server NAME] [--name CLIENT] [--freq HZ] [--level AMP]\n"
                         "       [--settle SECONDS] [--seconds SECONDS] [--harmonics N]\n"
                         "       [--attempts N] [--play PORT]... [--record PORT]...\n"
                         "       [--midi PORT]... [--cc CHANNEL:NUMBER:VALUE]... [--after FILE]\n");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (a == "--server")
            o.server = v;
        else if (a == "--name")
            o.name = v;
        else if (a == "--freq")
            o.frequency = std::atof(v);
        else if (a == "--level")
            o.level = std::atof(v);
        else if (a == "--settle")
            o.settle = std::atof(v);
        else if (a == "--seconds")
            o.seconds = std::atof(v);
        else if (a == "--harmonics")
            o.harmonics = std::atoi(v);
        else if (a == "--attempts")
            o.attempts = std::atoi(v);
        else if (a == "--play")
            o.play.push_back(v);
        else if (a == "--record")
            o.record.push_back(v);
        else if (a == "--midi")
            o.midi.push_back(v);
        else if (a == "--after")
            o.after = v;
        else if (a == "--cc") {
            int channel = 0, number = 0, value = 0;
            char end = 0;
            if (std::sscanf(v, "%d:%d:%d%c", &channel, &number, &value, &end) != 3 || channel < 1 ||
                channel > 16 || number < 0 || number > 127 || value < 0 || value > 127)
                return false;
            o.controls.push_back({static_cast<unsigned char>(0xB0 | (channel - 1)),
                                  static_cast<unsigned char>(number), static_cast<unsigned char>(value)});
        }
        else
            return false;
    }
    return o.frequency > 0.0 && o.seconds > 0.0 && o.settle >= 0.0 && o.harmonics >= 0 && o.harmonics <= 64 &&
           o.attempts >= 1 && o.attempts <= 100;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 1;
    }
    jack_status_t status{};
    const char* serverEnv = std::getenv("JACK_DEFAULT_SERVER");
    const std::string server = !o.server.empty() ? o.server : (serverEnv != nullptr ? serverEnv : "");
    // A busy server may turn a client away at its first try: three tries.
    jack_client_t* jack = nullptr;
    for (int attempt = 1; attempt <= 3 && jack == nullptr; ++attempt) {
        if (attempt > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the pace of the tries
        jack = server.empty() ? jack_client_open(o.name.c_str(), JackNoStartServer, &status)
                              : jack_client_open(o.name.c_str(),
                                                 static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                 &status, server.c_str());
    }
    if (jack == nullptr) {
        std::fprintf(stderr, "korvanti-jack-tone: no JACK server answers (status 0x%x)\n", status);
        return 2;
    }
    Client c;
    const double rate = jack_get_sample_rate(jack);
    c.step = 2.0 * M_PI * o.frequency / rate;
    c.level = static_cast<float>(o.level);
    c.wanted = static_cast<size_t>(std::llround(o.seconds * rate));
    c.settleLeft = static_cast<size_t>(std::llround(o.settle * rate));
    c.tone = jack_port_register(jack, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    c.controls = o.controls;
    if (!o.controls.empty() || !o.midi.empty())
        c.midiOut = jack_port_register(jack, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    for (size_t p = 0; p < o.record.size(); ++p) {
        c.inputs.push_back(jack_port_register(jack, ("in_" + std::to_string(p)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsInput, 0));
        c.recorded.emplace_back(c.wanted, 0.0f);
    }
    jack_set_process_callback(jack, &process, &c);
    jack_set_xrun_callback(jack, &xrun, &c);
    if (jack_activate(jack) != 0) {
        std::fprintf(stderr, "korvanti-jack-tone: cannot activate\n");
        jack_client_close(jack);
        return 2;
    }
    int result = 0;
    for (const std::string& port : o.play)
        if (jack_connect(jack, jack_port_name(c.tone), port.c_str()) != 0) {
            std::fprintf(stderr, "korvanti-jack-tone: cannot connect to %s\n", port.c_str());
            result = 2;
        }
    for (size_t p = 0; p < o.record.size(); ++p)
        if (jack_connect(jack, o.record[p].c_str(), jack_port_name(c.inputs[p])) != 0) {
            std::fprintf(stderr, "korvanti-jack-tone: cannot connect from %s\n", o.record[p].c_str());
            result = 2;
        }
    for (const std::string& port : o.midi)
        if (jack_connect(jack, jack_port_name(c.midiOut), port.c_str()) != 0) {
            std::fprintf(stderr, "korvanti-jack-tone: cannot connect to %s\n", port.c_str());
            result = 2;
        }
    // Waits until the process callback has begun N more cycles.
    auto waitCycles = [&](unsigned n, auto deadline) {
        const unsigned from = c.cycles.load(std::memory_order_acquire);
        while (c.cycles.load(std::memory_order_acquire) - from < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // Two more cycles: one that was running when asked has ended, and a late
    // xrun report has come in.
    auto twoCycles = [&](auto deadline) { waitCycles(2, deadline); };
    if (result == 0 && c.midiOut != nullptr) {
        // A connection made reaches the server's running graph some cycles
        // later: an event written before that goes nowhere.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (jack_port_connected(c.midiOut) < static_cast<int>(o.midi.size()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waitCycles(4, deadline);
    }
    int sends = 0;
    int sendHits = 0;
    bool sentClean = false;
    while (result == 0 && c.midiOut != nullptr && !sentClean && sends < o.attempts) {
        ++sends;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        c.controlsSent.store(false, std::memory_order_release);
        c.sendControls.store(true, std::memory_order_release);
        while (!c.controlsSent.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!c.controlsSent.load(std::memory_order_acquire)) {
            std::fprintf(stderr, "korvanti-jack-tone: the controller changes were not sent in time\n");
            result = 3;
            break;
        }
        // The cycle that wrote them has ended once two more began.
        twoCycles(deadline);
        const int hit = c.xruns.load(std::memory_order_acquire) - c.xrunsAtSend.load(std::memory_order_acquire);
        if (hit > 0) {
            sendHits += hit;
            std::fprintf(stderr, "korvanti-jack-tone: %d xrun(s) after sending the controller changes, sending again\n",
                         hit);
        } else {
            sentClean = true;
        }
    }
    c.sendControls.store(false, std::memory_order_release);
    if (result == 0 && o.record.empty()) {
        jack_deactivate(jack);
        jack_client_close(jack);
        std::printf("controls=%zu xruns=%d sends=%d\n", o.controls.size(), sendHits, sends);
        if (c.midiOut != nullptr && !sentClean) {
            std::fprintf(stderr, "korvanti-jack-tone: an xrun followed every one of %d sends: the machine is too busy\n",
                         sends);
            return 4;
        }
        return 0;
    }
    if (result == 0 && !o.after.empty()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!std::filesystem::exists(o.after)) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "korvanti-jack-tone: no %s within 120 s\n", o.after.c_str());
                result = 3;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int attempts = 0;
    int hits = 0;
    bool clean = false;
    while (result == 0 && !clean && attempts < o.attempts) {
        ++attempts;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(o.settle + o.seconds + 10.0);
        c.frames.store(0, std::memory_order_relaxed);
        c.settleLeft.store(static_cast<size_t>(std::llround(o.settle * rate)), std::memory_order_relaxed);
        c.recording.store(true, std::memory_order_release);
        while (c.frames.load(std::memory_order_acquire) < c.wanted) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "korvanti-jack-tone: recording did not finish\n");
                result = 3;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        c.recording.store(false, std::memory_order_release);
        twoCycles(deadline);
        // Xruns of the settle time are left behind with it.
        const int hit = c.xruns.load(std::memory_order_acquire) - c.xrunsAtStart.load(std::memory_order_acquire);
        if (hit > 0) {
            hits += hit;
            std::fprintf(stderr, "korvanti-jack-tone: %d xrun(s) during recording %d, measuring again\n", hit,
                         attempts);
        } else {
            clean = true;
        }
    }
    jack_deactivate(jack);
    jack_client_close(jack);
    if (result != 0)
        return result;
    if (!clean) {
        std::fprintf(stderr, "korvanti-jack-tone: an xrun hit every one of %d recordings: the machine is too busy\n",
                     attempts);
        return 4;
    }
    std::printf("rate=%.0f freq=%.3f level=%.6f tone_db=%.3f xruns=%d recordings=%d\n", rate, o.frequency, o.level,
                kvnLevelDb(o.level / std::sqrt(2.0)), hits, attempts);
    for (size_t p = 0; p < o.record.size(); ++p)
        std::printf("%s\n", kvnFormatToneReport(o.record[p], c.wanted,
                                                kvnAnalyseTone(c.recorded[p], rate, o.frequency, o.harmonics))
                                .c_str());
    return 0;
}
