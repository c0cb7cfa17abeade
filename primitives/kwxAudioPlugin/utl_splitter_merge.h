#pragma once
// The merge point of a split chain: it makes the main stream from paths A and
// B. Mixing law (ours; the merge panel's controls):
//   mix m (0 ... 100): path A weighs (100 - m) / 100, path B m / 100;
//   invert: path B enters with its sign flipped (cures cancellation between
//     paths that differ in polarity);
//   pan p of a path (0 ... 100, 50 centre; stereo only): a balance law, left
//     gain min(1, (100 - p) / 50), right gain min(1, p / 50).
// Settings are clamped to 0 ... 100; a value that is not a number reads as 0.5
// (the record sanitiser). It uses the splitters' record and preset rules.
#include "utl_splitter_a.h"

template <typename T, int Q>
class utl_splitter_merge : public utl_splitter_a<T, Q>
{
public:
    explicit utl_splitter_merge(II_miscModuleEngine* engine);
    ~utl_splitter_merge() override;

    const char* getName() override;
    int isSplitterModule() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    void processSamplesFX(kwxSafeStorage<T>* pathA, kwxSafeStorage<T>* pathB, kwxSafeStorage<T>* main,
                          int frames, int channelCount) override;
    bool OnSetPreset(char* data, int size) override;
    bool OnParamToCore(int id, float f, int i, bool b) override;
    bool OnParamFromCore(int id, float& f, int& i, bool& b) override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);

    // Gains of path A and B into the main stream: per output channel in
    // stereo, without the pans in mono. Recomputed under the engine lock
    // whenever a setting changes.
    T gainA[2]; // RT
    T gainB[2]; // RT
    T monoA;    // RT
    T monoB;    // RT

private:
    void updateGains();
};

extern template class utl_splitter_merge<float, 0>;
extern template class utl_splitter_merge<double, 1>;
