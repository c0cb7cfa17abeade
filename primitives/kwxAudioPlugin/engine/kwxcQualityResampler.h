#pragma once
// Fourfold resampling around the quality engine's chain: linear interpolation
// followed by two cascaded 8-pole Butterworth stages on the way up, the same
// filter followed by averaging decimation on the way down. The real-time
// engine's instance passes blocks through unchanged.
#include "but8pole025.h"
#include "kwxSafeStorage.h"

template <typename T, int Q>
class kwxcQualityResampler
{
public:
    static constexpr int kFactor = (Q == 1) ? 4 : 1;

    // Works in place on channels 0 .. channels-1 of buffers, which must already
    // hold 4 * frames samples (the engine sizes them when it prepares).
    // Returns the processing-rate length.
    int upsample(kwxSafeStorage<T>* buffers, int channels, int frames);
    // Brings 4 * frames samples back to frames; returns frames.
    int downsample(kwxSafeStorage<T>* buffers, int channels, int frames);

    // The spreading and linear interpolation step of the upsampler on its own:
    // data holds frames host samples and room for 4 * frames; last is the
    // previous block's last input sample and is updated.
    static void spreadAndInterpolate(T* data, int frames, double& last);

    but8pole025 upsampleFilters[2];   // two cascaded stages, both channels
    but8pole025 downsampleFilters[2]; // two cascaded stages, both channels
    double lastInputSample[2] = {0.0, 0.0}; // previous block's last host sample per channel
};

// The delay an engine adds to its input, in whole host samples, as a host
// compensates it: 0 in the real-time engine; in the quality engine the
// resampling's, the peak of an impulse through it (at about 6.9 samples).
// Measured on its first call, which allocates: call it off the audio thread.
int kwxEngineLatencyFrames(bool quality);
