#pragma once
// Our declaration of the VST 2.4 binary interface between a host and an effect
// in a shared library: the effect record the host reads, the two call
// directions (host -> effect dispatcher, effect -> host callback), the event
// list, the editor rectangle, the record's flags and the opcode numbers we use.
// Written from the layout hosts rely on; only what this product needs.
#include <cstddef>
#include <cstdint>

struct kwxVstEffectRecord;

// Both directions share one shape: (effect, opcode, index, value, pointer, float).
using kwxVstHostCallback = std::intptr_t (*)(kwxVstEffectRecord* effect, std::int32_t opcode, std::int32_t index,
                                             std::intptr_t value, void* ptr, float opt);
using kwxVstDispatcher = std::intptr_t (*)(kwxVstEffectRecord* effect, std::int32_t opcode, std::int32_t index,
                                           std::intptr_t value, void* ptr, float opt);
using kwxVstProcess = void (*)(kwxVstEffectRecord* effect, float** inputs, float** outputs, std::int32_t frames);
using kwxVstProcessDouble = void (*)(kwxVstEffectRecord* effect, double** inputs, double** outputs,
                                     std::int32_t frames);
using kwxVstSetParameter = void (*)(kwxVstEffectRecord* effect, std::int32_t index, float value);
using kwxVstGetParameter = float (*)(kwxVstEffectRecord* effect, std::int32_t index);

// The record's first word: the four characters 'V', 's', 't', 'P' as a big-endian number.
constexpr std::int32_t kwxVstMagic = 0x56737450;

// What the host reads from the effect. Field order and sizes are the contract.
struct kwxVstEffectRecord
{
    std::int32_t magic;
    kwxVstDispatcher dispatcher;
    kwxVstProcess process; // the old accumulating form
    kwxVstSetParameter setParameter;
    kwxVstGetParameter getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    std::intptr_t reserved1;
    std::intptr_t reserved2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    void* object; // the effect object behind the record
    void* user;   // the host's own pointer
    std::int32_t uniqueID;
    std::int32_t version;
    kwxVstProcess processReplacing;
    kwxVstProcessDouble processDoubleReplacing;
    char future[56];
};

#if defined(__x86_64__)
static_assert(sizeof(kwxVstEffectRecord) == 192, "effect record layout");
static_assert(offsetof(kwxVstEffectRecord, numPrograms) == 40, "effect record layout");
static_assert(offsetof(kwxVstEffectRecord, flags) == 56, "effect record layout");
static_assert(offsetof(kwxVstEffectRecord, object) == 96, "effect record layout");
static_assert(offsetof(kwxVstEffectRecord, uniqueID) == 112, "effect record layout");
static_assert(offsetof(kwxVstEffectRecord, processReplacing) == 120, "effect record layout");
#endif

// Record flags.
enum : std::int32_t
{
    kwxVstFlagHasEditor = 1 << 0,
    kwxVstFlagCanReplacing = 1 << 4,
    kwxVstFlagProgramChunks = 1 << 5,
    kwxVstFlagIsSynth = 1 << 8,
    kwxVstFlagNoSoundInStop = 1 << 9,
    kwxVstFlagCanDoubleReplacing = 1 << 12,
};

// Event list entries. Every event starts with type and byte size.
enum : std::int32_t
{
    kwxVstEventMidi = 1,
    kwxVstEventSysex = 6,
};

struct kwxVstEvent
{
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

struct kwxVstMidiEvent
{
    std::int32_t type; // kwxVstEventMidi
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4]; // status, data 1, data 2, zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(kwxVstEvent) == 32, "event layout");
static_assert(sizeof(kwxVstMidiEvent) == 32, "MIDI event layout");

// A list of event pointers; hosts allocate more than two entries.
struct kwxVstEventList
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    kwxVstEvent* events[2];
};
#if defined(__x86_64__)
static_assert(offsetof(kwxVstEventList, events) == 16, "event list layout");
#endif

// The editor's size in pixels.
struct kwxVstRect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(sizeof(kwxVstRect) == 8, "rectangle layout");

// Host -> effect (dispatcher) opcodes.
enum kwxVstEffectOpcode : std::int32_t
{
    kwxVstEffOpen = 0,
    kwxVstEffClose = 1,
    kwxVstEffSetProgram = 2,
    kwxVstEffGetProgram = 3,
    kwxVstEffSetProgramName = 4,
    kwxVstEffGetProgramName = 5,
    kwxVstEffGetParamLabel = 6,
    kwxVstEffGetParamDisplay = 7,
    kwxVstEffGetParamName = 8,
    kwxVstEffSetSampleRate = 10,
    kwxVstEffSetBlockSize = 11,
    kwxVstEffMainsChanged = 12,
    kwxVstEffEditGetRect = 13,
    kwxVstEffEditOpen = 14,
    kwxVstEffEditClose = 15,
    kwxVstEffEditIdle = 19,
    kwxVstEffGetChunk = 23,
    kwxVstEffSetChunk = 24,
    kwxVstEffProcessEvents = 25,
    kwxVstEffCanBeAutomated = 26,
    kwxVstEffGetProgramNameIndexed = 29,
    kwxVstEffGetPlugCategory = 35,
    kwxVstEffGetEffectName = 45,
    kwxVstEffGetVendorString = 47,
    kwxVstEffGetProductString = 48,
    kwxVstEffGetVendorVersion = 49,
    kwxVstEffVendorSpecific = 50,
    kwxVstEffCanDo = 51,
    kwxVstEffGetTailSize = 52,
    kwxVstEffGetVstVersion = 58,
    kwxVstEffStartProcess = 71,
    kwxVstEffStopProcess = 72,
};

// Effect -> host (callback) opcodes.
enum kwxVstHostOpcode : std::int32_t
{
    kwxVstHostAutomate = 0,
    kwxVstHostVersion = 1,
    kwxVstHostWantMidi = 6,
    kwxVstHostSizeWindow = 15,
    kwxVstHostGetSampleRate = 16,
    kwxVstHostGetVendorString = 32,
    kwxVstHostGetProductString = 33,
    kwxVstHostGetVendorVersion = 34,
    kwxVstHostBeginEdit = 43,
    kwxVstHostEndEdit = 44,
};

// Room of the host's text buffers, terminating zero not counted.
constexpr std::size_t kwxVstParamNameChars = 8;
constexpr std::size_t kwxVstProgramNameChars = 24;
constexpr std::size_t kwxVstEffectNameChars = 32;
constexpr std::size_t kwxVstVendorChars = 64;
constexpr std::size_t kwxVstProductChars = 64;
