#pragma once
// A small effect base over our VST 2.4 declaration: it owns the record the host
// reads, turns the host's opcodes into virtual operations, and offers the few
// host calls an effect makes. Derived classes override what they answer.
#include "kwxVst24Abi.h"

#include <cstddef>
#include <cstdint>

// The editor side of an effect: what the host's editor opcodes reach.
class kwxVstEditorBase
{
public:
    virtual ~kwxVstEditorBase() = default;
    // Hands out a rectangle that stays valid while the editor lives; 1 when given.
    virtual std::intptr_t getRect(kwxVstRect** rect) = 0;
    // The host's window (an X11 window id on Linux); 1 when the editor opened.
    virtual std::intptr_t open(void* hostWindow) = 0;
    virtual void close() = 0;
    virtual void idle() = 0;
    virtual bool isOpen() const = 0;
};

class kwxVstEffectBase
{
public:
    kwxVstEffectBase(kwxVstHostCallback host, std::int32_t programs, std::int32_t parameters);
    virtual ~kwxVstEffectBase();
    kwxVstEffectBase(const kwxVstEffectBase&) = delete;
    kwxVstEffectBase& operator=(const kwxVstEffectBase&) = delete;

    kwxVstEffectRecord* getRecord() { return &m_record; }
    static kwxVstEffectBase* fromRecord(kwxVstEffectRecord* record);

    // Turns one host opcode into the operation below; the close opcode also
    // deletes the effect.
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);

    // --- record settings ---
    void setUniqueID(std::int32_t id) { m_record.uniqueID = id; }
    void setNumInputs(std::int32_t n) { m_record.numInputs = n; }
    void setNumOutputs(std::int32_t n) { m_record.numOutputs = n; }
    void setNumParams(std::int32_t n) { m_record.numParams = n; }
    void canProcessReplacing(bool on) { setFlag(kwxVstFlagCanReplacing, on); }
    void programsAreChunks(bool on) { setFlag(kwxVstFlagProgramChunks, on); }
    // Records the editor (owned from then on) and marks the record as having one.
    void setEditor(kwxVstEditorBase* editor);
    kwxVstEditorBase* getEditor() const { return m_editor; }
    float getSampleRate() const { return m_sampleRate; }
    std::int32_t getHostBlockSize() const { return m_blockSize; }

    // --- operations the dispatcher reaches ---
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { m_sampleRate = rate; }
    virtual void setBlockSize(std::int32_t frames) { m_blockSize = frames; }
    virtual void processReplacing(float** inputs, float** outputs, std::int32_t frames) = 0;
    virtual void setParameter(std::int32_t index, float value) = 0;
    virtual float getParameter(std::int32_t index) = 0;
    virtual std::int32_t getProgram() { return 0; }
    virtual void setProgram(std::int32_t) {}
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* text) { *text = '\0'; }
    virtual void getParameterLabel(std::int32_t, char* text) { *text = '\0'; }
    virtual void getParameterDisplay(std::int32_t, char* text) { *text = '\0'; }
    virtual void getParameterName(std::int32_t, char* text) { *text = '\0'; }
    virtual std::int32_t getChunk(void** data, bool isPreset);
    virtual std::int32_t setChunk(void* data, std::int32_t size, bool isPreset);
    virtual std::int32_t processEvents(kwxVstEventList*) { return 0; }
    virtual bool canParameterBeAutomated(std::int32_t) { return true; }
    virtual bool getProgramNameIndexed(std::int32_t, std::int32_t, char* text);
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual std::int32_t getVendorVersion() { return 0; }
    virtual std::intptr_t vendorSpecific(std::int32_t, std::intptr_t, void*, float) { return 0; }
    virtual std::int32_t canDo(char*) { return 0; }
    virtual std::int32_t getVstVersion() { return 2400; }
    // The block size the effect works with.
    virtual std::int32_t getBlockSize() { return m_blockSize; }
    // Called before every dispatcher opcode that arrives on the host's
    // user-interface thread; a place to write what the audio thread noted.
    virtual void onUserThreadCall() {}

    // --- calls to the host ---
    // Applies the value through setParameter, then reports it (host opcode 0).
    void setParameterAutomated(std::int32_t index, float value);
    std::int32_t getMasterVersion();        // opcode 1; 0 when there is no host
    void wantEvents(std::int32_t filter);   // opcode 6
    bool sizeWindow(std::int32_t width, std::int32_t height);  // opcode 15; true when the host resized
    void updateSampleRate();                // opcode 16; a positive answer is kept
    bool getHostVendorString(char* text);   // opcode 32, buffer of 70 bytes or more
    bool getHostProductString(char* text);  // opcode 33
    std::int32_t getHostVendorVersion();    // opcode 34
    void beginEdit(std::int32_t index);     // opcode 43
    void endEdit(std::int32_t index);       // opcode 44

    // Host text buffers: what the host questions fill.
    static constexpr std::size_t kHostTextBytes = 70;

protected:
    std::intptr_t callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
    void setFlag(std::int32_t flag, bool on);

    kwxVstHostCallback m_host;
    kwxVstEffectRecord m_record;
    kwxVstEditorBase* m_editor = nullptr;
    float m_sampleRate = 44100.0f;
    std::int32_t m_blockSize = 1024;
};

// Copies text into a host buffer of maxChars characters and a zero, cut at a
// UTF-8 character boundary. A null text gives the empty text.
void kwxVstCopyText(char* out, const char* text, std::size_t maxChars);
