#pragma once
// The level panel's learn: for five seconds after the learn button goes down
// the trim follows the negative of the input peak seen since, so that the
// loudest positive sample comes out at 0 dB. Ticks come every 100 ms.
class kvnLevelsLearn
{
public:
    static constexpr int kTicks = 50;
    static constexpr float kLimitDb = 32.0f;

    // What one tick asks of the panel.
    struct Step
    {
        bool adjust = false;        // send trim as the level
        float trim = 0.0f;          // dB
        bool releaseButton = false; // the learn has run its time
    };

    // The learn button's state after a click: down starts (the caller resets
    // the module's peak), up stops.
    void button(bool pressed) { countdown = pressed ? kTicks : -1; }
    // A move of the level knob ends a learn at once.
    void cancel() { countdown = -1; }
    bool running() const { return countdown >= 0; }
    int ticksLeft() const { return countdown; }

    // The trim for an input peak: its negative, within -32 ... +32 dB.
    static float trimFor(float peakDb);
    // A peak at or below this means no positive sample has arrived yet.
    static bool isPeak(float peakDb);

    // One tick with the module's peak since the learn began.
    Step tick(float peakDb);

private:
    int countdown = -1; // -1 idle, 50 ... 1 learning, 0 finishing
};
