/*
 * Gives tests the host side of the effect interface without a real host. An effect created with
 * the static callback reaches the live host object through a shared static pointer, so that object
 * has to exist before the effect's first call to get real answers. Calls the other way go through
 * the effect's dispatcher, with small helpers for text replies and for building event lists.
 */
#pragma once
// Plays a VST 2.4 host for tests: answers the host questions an effect asks
// (version, sample rate, product, vendor, vendor version) and records every
// call. One host at a time per process: the callback carries no user pointer.
#include "kwxVst24Abi.h"

#include <cstring>
#include <string>
#include <vector>

struct kwxVstTestHost
{
    struct Call
    {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        float opt;
    };

    std::intptr_t version = 2400;
    std::intptr_t sampleRate = 48000;
    std::string product = "Testhost";
    std::string vendor = "Test vendor";
    std::intptr_t vendorVersion = 7;
    std::vector<Call> calls;

    kwxVstTestHost() { current() = this; }
    ~kwxVstTestHost() { current() = nullptr; }
    // A copy would not be registered as the current host, yet its destructor would clear the
    // pointer to the one that is.
    kwxVstTestHost(const kwxVstTestHost&) = delete;
    kwxVstTestHost& operator=(const kwxVstTestHost&) = delete;

    static kwxVstTestHost*& current()
    {
        static kwxVstTestHost* host = nullptr;
        return host;
    }

    static std::intptr_t callback(kwxVstEffectRecord*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                  void* ptr, float opt)
    {
        kwxVstTestHost* h = current();
        // With no host alive, each question gets 0, the version included.
        if (h == nullptr)
            return 0;
        // Recorded before the switch, so opcodes answered with 0 by default are logged too. The
        // ptr argument is not kept.
        h->calls.push_back({opcode, index, value, opt});
        switch (opcode) {
        case kwxVstHostVersion:
            return h->version;
        case kwxVstHostGetSampleRate:
            return h->sampleRate;
        case kwxVstHostGetProductString:
            // Writes exactly 63 bytes, zero-filled after a shorter name, so ptr must have room for
            // them.
            std::strncpy(static_cast<char*>(ptr), h->product.c_str(), 63);
            return 1;
        case kwxVstHostGetVendorString:
            std::strncpy(static_cast<char*>(ptr), h->vendor.c_str(), 63);
            return 1;
        case kwxVstHostGetVendorVersion:
            return h->vendorVersion;
        default:
            return 0;
        }
    }

    std::vector<Call> callsOf(std::int32_t opcode) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.opcode == opcode)
                out.push_back(c);
        return out;
    }
};

// Helpers over an effect record.
inline std::intptr_t kwxVstDispatch(kwxVstEffectRecord* e, std::int32_t opcode, std::int32_t index = 0,
                                    std::intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

inline std::string kwxVstText(kwxVstEffectRecord* e, std::int32_t opcode, std::int32_t index = 0)
{
    char text[256];
    // Zeroed first, so an effect that writes nothing yields an empty string.
    std::memset(text, 0, sizeof text);
    kwxVstDispatch(e, opcode, index, 0, text);
    return text;
}

// An event list of up to 256 events kept in one object.
struct kwxVstTestEvents
{
    // Has to match the start of kwxVstEventList in layout, because get() casts its address to that
    // type.
    struct
    {
        std::int32_t numEvents;
        std::intptr_t reserved;
        kwxVstEvent* events[256];
    } list{};
    std::vector<kwxVstMidiEvent> storage;

    kwxVstTestEvents() { storage.reserve(256); }
    void addMidi(unsigned char status, unsigned char d1, unsigned char d2, std::int32_t byteSize = 32)
    {
        kwxVstMidiEvent m{};
        m.type = kwxVstEventMidi;
        m.byteSize = byteSize;
        m.midiData[0] = static_cast<char>(status);
        m.midiData[1] = static_cast<char>(d1);
        m.midiData[2] = static_cast<char>(d2);
        push(m);
    }
    // Carries note-on bytes under the caller's type, so an effect that skips the type check would
    // take it for a note.
    void addOther(std::int32_t type)
    {
        kwxVstMidiEvent m{};
        m.type = type;
        m.byteSize = 32;
        m.midiData[0] = static_cast<char>(0x90);
        m.midiData[1] = 1;
        m.midiData[2] = 1;
        push(m);
    }
    kwxVstEventList* get() { return reinterpret_cast<kwxVstEventList*>(&list); }

private:
    void push(const kwxVstMidiEvent& m)
    {
        storage.push_back(m);
        // Rebuilds each pointer from storage, so none is left pointing at an element's old place.
        // After a third push the count runs from 0 back up to 3.
        list.numEvents = 0;
        for (kwxVstMidiEvent& s : storage)
            list.events[list.numEvents++] = reinterpret_cast<kwxVstEvent*>(&s);
    }
};
