#pragma once
// Window store of a running maximum over the last n samples (the transient
// detector's 100 ms window). push() keeps the window's maximum with a rescan
// only when the old maximum leaves the window.

template <typename T, int Q>
class kwxcMovingMaximum
{
public:
    kwxcMovingMaximum() = default;
    virtual ~kwxcMovingMaximum();
    kwxcMovingMaximum(const kwxcMovingMaximum&) = delete;
    kwxcMovingMaximum& operator=(const kwxcMovingMaximum&) = delete;

    // Window of n zeroed samples (n < 0 counts as 0). Allocates.
    void setWindowLength(int n);

    // RT: stores x and returns the largest value of the window.
    T push(T x);

    T* window = nullptr;    // owned, windowLength samples
    int windowLength = 0;   // samples
    int position = -1;      // next slot to write
    T maximum = 0;          // largest value in the window
    int indexOfMaximum = -1; // slot of the maximum, -1 when unknown
};
