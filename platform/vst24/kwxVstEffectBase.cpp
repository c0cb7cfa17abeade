/*
 * Bridges the plain function pointers a VST 2.4 host calls and the virtual methods of a C++
 * effect. The constructor fills the record with the entry functions below and stores the effect in
 * it; a host call brings that record back, and the entry finds the effect through it. Opcodes pass
 * through dispatch, while audio blocks and parameter values go straight to their virtuals. Calls
 * to the host take the reverse path through callHost. Close ends the sequence, since it deletes
 * the effect together with its record.
 */
#include "kwxVstEffectBase.h"

#include <cstring>

namespace {

kwxVstEffectBase* effectOf(kwxVstEffectRecord* record) { return kwxVstEffectBase::fromRecord(record); }

std::intptr_t dispatchEntry(kwxVstEffectRecord* record, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                            void* ptr, float opt)
{
    kwxVstEffectBase* effect = effectOf(record);
    return effect != nullptr ? effect->dispatch(opcode, index, value, ptr, opt) : 0;
}

void processReplacingEntry(kwxVstEffectRecord* record, float** inputs, float** outputs, std::int32_t frames)
{
    // Unlike dispatchEntry, the audio and parameter entries make no null test, so they need a
    // record whose object is set, as the constructor leaves it.
    effectOf(record)->processReplacing(inputs, outputs, frames);
}

void setParameterEntry(kwxVstEffectRecord* record, std::int32_t index, float value)
{
    effectOf(record)->setParameter(index, value);
}

float getParameterEntry(kwxVstEffectRecord* record, std::int32_t index)
{
    return effectOf(record)->getParameter(index);
}

// Opcodes that may arrive on the host's processing thread.
bool isProcessingThreadOpcode(std::int32_t opcode)
{
    // An opcode left out here makes dispatch run onUserThreadCall first, so a new opcode that
    // comes on the audio thread has to join this list.
    return opcode == kwxVstEffProcessEvents || opcode == kwxVstEffStartProcess || opcode == kwxVstEffStopProcess;
}

} // namespace

kwxVstEffectBase::kwxVstEffectBase(kwxVstHostCallback host, std::int32_t programs, std::int32_t parameters)
    : m_host(host)
{
    // Must come before the assignments: it zeroes the flags, which setFlag later changes bit by
    // bit, and the fields not set below.
    std::memset(&m_record, 0, sizeof m_record);
    m_record.magic = kwxVstMagic;
    m_record.dispatcher = &dispatchEntry;
    // Hosts that still call the accumulating form get the replacing one.
    m_record.process = &processReplacingEntry;
    m_record.setParameter = &setParameterEntry;
    m_record.getParameter = &getParameterEntry;
    m_record.numPrograms = programs;
    m_record.numParams = parameters;
    m_record.numInputs = 1;
    m_record.numOutputs = 2;
    m_record.ioRatio = 1.0f;
    // Stored as a base pointer, because fromRecord casts back to exactly this type; a derived
    // pointer could differ under multiple inheritance.
    m_record.object = this;
    m_record.version = 1;
    m_record.processReplacing = &processReplacingEntry;
}

kwxVstEffectBase::~kwxVstEffectBase()
{
    // The derived part of the effect is already destroyed here, so the editor's destructor must
    // not call back into it.
    delete m_editor;
    m_record.object = nullptr;
}

kwxVstEffectBase* kwxVstEffectBase::fromRecord(kwxVstEffectRecord* record)
{
    return record != nullptr ? static_cast<kwxVstEffectBase*>(record->object) : nullptr;
}

void kwxVstEffectBase::setFlag(std::int32_t flag, bool on)
{
    if (on)
        m_record.flags |= flag;
    else
        m_record.flags &= ~flag;
}

void kwxVstEffectBase::setEditor(kwxVstEditorBase* editor)
{
    // Setting the current editor again must not delete it, as the same pointer is stored below. A
    // null editor removes the old one and clears the flag.
    if (editor != m_editor)
        delete m_editor;
    m_editor = editor;
    setFlag(kwxVstFlagHasEditor, editor != nullptr);
}

std::int32_t kwxVstEffectBase::getChunk(void**, bool) { return 0; }

std::int32_t kwxVstEffectBase::setChunk(void*, std::int32_t, bool) { return 0; }

bool kwxVstEffectBase::getProgramNameIndexed(std::int32_t, std::int32_t, char* text)
{
    *text = '\0';
    return false;
}

std::intptr_t kwxVstEffectBase::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                         float opt)
{
    // Runs before the switch so that pending work is done even ahead of close, after which the
    // effect no longer exists.
    if (!isProcessingThreadOpcode(opcode))
        onUserThreadCall();
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case kwxVstEffOpen:
        open();
        return 0;
    case kwxVstEffClose:
        close();
        // The effect must have been made with new. No member may be touched after this, and
        // pointers taken from getRecord die with it, hence the constant answer.
        delete this;
        return 1;
    // With 4 programs, 0 to 3 pass. The test uses the full-width value, so a large number cannot
    // be narrowed into a valid one first.
    case kwxVstEffSetProgram:
        // Only numbers the record announces.
        if (value >= 0 && value < m_record.numPrograms)
            setProgram(static_cast<std::int32_t>(value));
        return 0;
    case kwxVstEffGetProgram:
        return getProgram();
    case kwxVstEffSetProgramName:
        setProgramName(text);
        return 0;
    case kwxVstEffGetProgramName:
        if (text != nullptr)
            getProgramName(text);
        return 0;
    case kwxVstEffGetParamLabel:
        if (text != nullptr)
            getParameterLabel(index, text);
        return 0;
    case kwxVstEffGetParamDisplay:
        if (text != nullptr)
            getParameterDisplay(index, text);
        return 0;
    case kwxVstEffGetParamName:
        if (text != nullptr)
            getParameterName(index, text);
        return 0;
    case kwxVstEffSetSampleRate:
        setSampleRate(opt);
        return 0;
    case kwxVstEffSetBlockSize:
        setBlockSize(static_cast<std::int32_t>(value));
        return 0;
    case kwxVstEffMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case kwxVstEffEditGetRect:
        if (m_editor == nullptr || ptr == nullptr)
            return 0;
        return m_editor->getRect(static_cast<kwxVstRect**>(ptr));
    case kwxVstEffEditOpen:
        return m_editor != nullptr ? m_editor->open(ptr) : 0;
    case kwxVstEffEditClose:
        if (m_editor != nullptr)
            m_editor->close();
        return 0;
    case kwxVstEffEditIdle:
        if (m_editor != nullptr)
            m_editor->idle();
        return 0;
    case kwxVstEffGetChunk:
        if (ptr == nullptr)
            return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case kwxVstEffSetChunk:
        return setChunk(ptr, static_cast<std::int32_t>(value), index != 0);
    case kwxVstEffProcessEvents:
        return ptr != nullptr ? processEvents(static_cast<kwxVstEventList*>(ptr)) : 0;
    case kwxVstEffCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case kwxVstEffGetProgramNameIndexed:
        if (text == nullptr)
            return 0;
        // The arguments swap places: the host's value comes first and its index second.
        return getProgramNameIndexed(static_cast<std::int32_t>(value), index, text) ? 1 : 0;
    case kwxVstEffGetEffectName:
        return text != nullptr && getEffectName(text) ? 1 : 0;
    case kwxVstEffGetVendorString:
        return text != nullptr && getVendorString(text) ? 1 : 0;
    case kwxVstEffGetProductString:
        return text != nullptr && getProductString(text) ? 1 : 0;
    case kwxVstEffGetVendorVersion:
        return getVendorVersion();
    case kwxVstEffVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case kwxVstEffCanDo:
        return text != nullptr ? canDo(text) : 0;
    case kwxVstEffGetVstVersion:
        return getVstVersion();
    default:
        return 0;
    }
}

std::intptr_t kwxVstEffectBase::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                         float opt)
{
    return m_host != nullptr ? m_host(&m_record, opcode, index, value, ptr, opt) : 0;
}

void kwxVstEffectBase::setParameterAutomated(std::int32_t index, float value)
{
    // Applied first, so a host that reads the parameter back during the callback gets the new
    // value.
    setParameter(index, value);
    callHost(kwxVstHostAutomate, index, 0, nullptr, value);
}

std::int32_t kwxVstEffectBase::getMasterVersion()
{
    return static_cast<std::int32_t>(callHost(kwxVstHostVersion, 0, 0, nullptr, 0.0f));
}

void kwxVstEffectBase::wantEvents(std::int32_t filter) { callHost(kwxVstHostWantMidi, 0, filter, nullptr, 0.0f); }

bool kwxVstEffectBase::sizeWindow(std::int32_t width, std::int32_t height)
{
    return callHost(kwxVstHostSizeWindow, width, height, nullptr, 0.0f) != 0;
}

void kwxVstEffectBase::updateSampleRate()
{
    // The host answers with a whole number. Zero, also the answer without a host, keeps the old
    // rate. The member is written directly, so an override of setSampleRate is not told.
    const std::intptr_t rate = callHost(kwxVstHostGetSampleRate, 0, 0, nullptr, 0.0f);
    if (rate > 0)
        m_sampleRate = static_cast<float>(rate);
}

bool kwxVstEffectBase::getHostVendorString(char* text)
{
    return callHost(kwxVstHostGetVendorString, 0, 0, text, 0.0f) != 0;
}

bool kwxVstEffectBase::getHostProductString(char* text)
{
    return callHost(kwxVstHostGetProductString, 0, 0, text, 0.0f) != 0;
}

std::int32_t kwxVstEffectBase::getHostVendorVersion()
{
    return static_cast<std::int32_t>(callHost(kwxVstHostGetVendorVersion, 0, 0, nullptr, 0.0f));
}

void kwxVstEffectBase::beginEdit(std::int32_t index) { callHost(kwxVstHostBeginEdit, index, 0, nullptr, 0.0f); }

void kwxVstEffectBase::endEdit(std::int32_t index) { callHost(kwxVstHostEndEdit, index, 0, nullptr, 0.0f); }

void kwxVstCopyText(char* out, const char* text, std::size_t maxChars)
{
    if (out == nullptr)
        return;
    std::size_t n = text != nullptr ? std::strlen(text) : 0;
    // The text "aé" is the bytes 61 C3 A9. With maxChars 2 the first byte left out is A9, a
    // continuation, so n drops to 1, where C3 starts a character, and just the "a" is copied.
    if (n > maxChars) {
        n = maxChars;
        // Never split a multi-byte character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n > 0)
        std::memcpy(out, text, n);
    out[n] = '\0';
}
