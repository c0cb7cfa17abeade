#pragma once
// One stage of the quality engine's anti-aliasing filter: an 8-pole
// Butterworth low-pass from the bilinear transform, corner at 1/8 of the
// processing rate (the host's Nyquist frequency at fourfold oversampling).
// Each record holds the histories of both channels.

struct but8pole025
{
    static constexpr int kOrder = 8;
    static constexpr int kHistory = kOrder + 1;
    // Every input sample is divided by this: the DC gain of the unscaled
    // polynomial ratio, so that the stage passes DC at unity.
    static constexpr double kInputDivisor = 9266.871417;

    // Histories, oldest first; [channel][k].
    double in[2][kHistory] = {};
    double out[2][kHistory] = {};

    // Runs one sample of the given channel (0 or 1) through the stage.
    double process(double v, int channel);
    // Two stages in cascade over a block of samples in place (first, then
    // second), with the same arithmetic as process; the histories stay in a
    // local ring for the whole run, and the two recursions overlap in the
    // processor.
    template <typename S>
    static void runCascade(but8pole025& first, but8pole025& second, S* samples, int n, int channel);
    // The same for both channels at once (left is channel 0, right channel 1),
    // the two channels in the two lanes of a vector.
    template <typename S>
    static void runCascadeStereo(but8pole025& first, but8pole025& second, S* left, S* right, int n);

    // Feed-forward taps on x[n-8] ... x[n] and feedback on y[n-8] ... y[n-1].
    static const double kFeedForward[kHistory];
    static const double kFeedBack[kOrder];
};
