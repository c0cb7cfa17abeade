/* A MIDI input cable for the journeys, loaded with LD_PRELOAD in front of
 * PortMidi: the machines the journeys run on have no ALSA sequencer
 * (/dev/snd/seq), so PortMidi finds no device there. This offers one input
 * device, "Journey MIDI cable", whose messages are the bytes written into the
 * FIFO named by KORVANTI_MIDI_CABLE (whole short messages, e.g.
 * printf '\xb0\x07\x7f' > fifo). Everything above PortMidi is the product's.
 * PortTime stays PortMidi's own. */
#include <errno.h>
#include <fcntl.h>
#include <portmidi.h>
#include <porttime.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const PmDeviceInfo cable = {1, "FIFO", "Journey MIDI cable", 1, 0, 0};

struct cable_stream {
    int fd;
    unsigned char bytes[512];
    size_t held;
    PmTimeProcPtr clock;
    void* clock_info;
};

PmError Pm_Initialize(void) { return pmNoError; }
PmError Pm_Terminate(void) { return pmNoError; }
int Pm_CountDevices(void) { return getenv("KORVANTI_MIDI_CABLE") != NULL ? 1 : 0; }
PmDeviceID Pm_GetDefaultInputDeviceID(void) { return Pm_CountDevices() > 0 ? 0 : pmNoDevice; }

const PmDeviceInfo* Pm_GetDeviceInfo(PmDeviceID id)
{
    return id == 0 && Pm_CountDevices() > 0 ? &cable : NULL;
}

const char* Pm_GetErrorText(PmError error)
{
    return error == pmNoError ? "no error" : "the journey's MIDI cable could not be opened";
}

PmError Pm_OpenInput(PortMidiStream** stream, PmDeviceID id, void* driver, int32_t size, PmTimeProcPtr clock,
                     void* clock_info)
{
    (void)driver;
    (void)size;
    const char* path = getenv("KORVANTI_MIDI_CABLE");
    if (stream == NULL || id != 0 || path == NULL)
        return pmInvalidDeviceId;
    struct cable_stream* s = calloc(1, sizeof *s);
    if (s == NULL)
        return pmInsufficientMemory;
    s->fd = open(path, O_RDONLY | O_NONBLOCK);
    if (s->fd < 0) {
        free(s);
        return pmHostError;
    }
    s->clock = clock;
    s->clock_info = clock_info;
    *stream = s;
    return pmNoError;
}

static size_t message_length(unsigned char status)
{
    const unsigned char type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 2 : 3;
}

/* Takes what the FIFO holds; drops bytes before a status byte. */
static void fill(struct cable_stream* s)
{
    for (;;) {
        const ssize_t n = read(s->fd, s->bytes + s->held, sizeof s->bytes - s->held);
        if (n <= 0)
            break;
        s->held += (size_t)n;
    }
    size_t skip = 0;
    while (skip < s->held && (s->bytes[skip] & 0x80) == 0)
        ++skip;
    memmove(s->bytes, s->bytes + skip, s->held - skip);
    s->held -= skip;
}

PmError Pm_Poll(PortMidiStream* stream)
{
    struct cable_stream* s = stream;
    if (s == NULL)
        return pmBadPtr;
    fill(s);
    return s->held > 0 && s->held >= message_length(s->bytes[0]) ? pmGotData : pmNoData;
}

int Pm_Read(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    struct cable_stream* s = stream;
    if (s == NULL || buffer == NULL)
        return pmBadPtr;
    fill(s);
    int n = 0;
    while (n < length && s->held > 0 && s->held >= message_length(s->bytes[0])) {
        const size_t len = message_length(s->bytes[0]);
        buffer[n].message = Pm_Message(s->bytes[0], s->bytes[1], len == 3 ? s->bytes[2] : 0);
        buffer[n].timestamp = s->clock != NULL ? s->clock(s->clock_info) : 0;
        memmove(s->bytes, s->bytes + len, s->held - len);
        s->held -= len;
        ++n;
    }
    return n;
}

PmError Pm_Close(PortMidiStream* stream)
{
    struct cable_stream* s = stream;
    if (s == NULL)
        return pmBadPtr;
    close(s->fd);
    free(s);
    return pmNoError;
}
