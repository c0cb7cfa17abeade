#pragma once
// The VST 2.4 effect of KorvantiVST and at the same time its format wrapper:
// the constructor creates the engine, and every host call is answered here or
// passed straight to the current engine. The engine's automation and gesture
// callbacks become host notifications.
#include "kwxFormatWrapper.h"
#include "kwxVstEffectBase.h"

#include <atomic>
#include <string>

class wxVstEditor;

class kwxVSTWrapper : public kwxVstEffectBase, public kwxFormatWrapper
{
public:
    static constexpr std::int32_t kPrograms = 128;
    static constexpr std::int32_t kBlockSize = 1024;
    static constexpr std::int32_t kVendorRequest = 0x19742009;
    // Sample rates taken from a host; others are refused.
    static constexpr float kMinSampleRate = 1000.0f;
    static constexpr float kMaxSampleRate = 1536000.0f;

    explicit kwxVSTWrapper(kwxVstHostCallback host);
    ~kwxVSTWrapper() override;

    // --- the effect ---
    void open() override;
    void close() override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) override;
    std::int32_t getProgram() override;
    void setProgram(std::int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* text) override;
    void getParameterName(std::int32_t index, char* text) override;
    std::int32_t getChunk(void** data, bool isPreset) override;
    std::int32_t setChunk(void* data, std::int32_t size, bool isPreset) override;
    std::int32_t getBlockSize() override { return kBlockSize; }
    bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text) override;
    std::int32_t processEvents(kwxVstEventList* events) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    std::intptr_t vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    std::int32_t canDo(char* text) override;
    void onUserThreadCall() override;

    // --- the format wrapper's callbacks ---
    void OnSendAutomationToHost(int index, float value, float minimum, float maximum) override;
    void OnSendAutomationToHost(int index, int value, int minimum, int maximum) override;
    void OnSendAutomationToHost(int index, bool value) override;
    wxString OnGetFormatType() override;
    void OnSendAutomationToHostBegin(int index) override;
    void OnSendAutomationToHostEnd(int index) override;

    // --- own ---
    std::string getGUIoverrides() const { return m_GUIoverrides; }
    std::string getHostAndVendor();
    int getGuiOffsetX() const { return m_guiOffsetX; }
    int getGuiOffsetY() const { return m_guiOffsetY; }
    wxVstEditor* getVstEditor() const { return m_vstEditor; }

private:
    // The host's close: the effect goes at once, or, when the host closes it
    // from inside modal loops of its editor, once those have returned.
    static std::intptr_t dispatchEntry(kwxVstEffectRecord* record, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt);
    void closeFromHost();
    // Writes the note the audio thread left about a MIDI event of unexpected size.
    void flushEventSizeNote();
    bool onProcessingThread() const;

    wxVstEditor* m_vstEditor = nullptr; // owned by the base as its editor
    char* m_chunk = nullptr;            // the bytes of the last getChunk
    std::string m_hostProduct;
    std::string m_hostVendor;
    std::string m_GUIoverrides;
    int m_guiOffsetX = 0;
    int m_guiOffsetY = 0;

    // The thread that processes audio (0 before the first block): nothing that
    // may block runs on it.
    std::atomic<unsigned long> m_processingThread{0};
    // Byte size of the last MIDI event whose size did not match, and whether
    // one came since the last note was written.
    std::atomic<std::int32_t> m_unexpectedEventSize{0};
    std::atomic<bool> m_unexpectedEventNoted{false};
};
