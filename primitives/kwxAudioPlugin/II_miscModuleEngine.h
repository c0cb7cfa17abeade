#pragma once
// What a module core needs of the engine that owns it. The engine implements
// this next to II_miscNativeAccess; the operations both declare have the same
// signatures there, so one override in the engine serves both interfaces.
// Tests give a module a small fake engine through it.
class wxCriticalSection;
class II_miscNativeAccess;

class II_miscModuleEngine
{
public:
    // The engine lock: re-entrant, held by the audio thread around the chain.
    virtual wxCriticalSection* getCriticalSectionGUI() = 0;
    // Raise the skip counter; fast asks for the short output ramp afterwards,
    // fromZero lets the ramp start from silence.
    virtual void doSkipProcessing(bool fast, bool fromZero) = 0;
    // Lower the skip counter.
    virtual void dontSkipProcessing() = 0;
    // The processing rate in Hz: the host rate, four times it in quality mode.
    virtual float getInternalSampleRate() = 0;
    virtual bool isRunningQualityMode() = 0;
    // Channels the engine processes (1 or 2).
    virtual int getProcessingChannelCount() = 0;
    // Largest block, in processing-rate frames, that the engine will hand to a
    // module until it prepares again; modules size their buffers for it.
    virtual int getMaximumBlockFrames() = 0;
    // The engine as the panels and deliverables see it.
    virtual II_miscNativeAccess* getNativeAccess() = 0;
    // Reports of a module-side parameter change to the host (false when the
    // parameter is not host-automated or automation is off).
    virtual bool automationToHost(int id, float value) = 0;
    virtual bool automationToHost(int id, bool value) = 0;
    virtual bool automationToHost(int id, int value) = 0;

protected:
    // Engines are destroyed through their own class by the engine factory.
    ~II_miscModuleEngine() = default;
};
