/*
 * Overriding getTaps is what shortens the inherited chain; the other overrides give this variant
 * its own name, category and panel, and allocator creates it.
 */
#pragma once
// The two-tap echo: the delay module with two delayed taps.
#include "delay.h"

template <typename T, int Q>
class delay2 : public delay<T, Q>
{
public:
    explicit delay2(II_miscModuleEngine* engine);
    ~delay2() override;

    const char* getName() override;
    int getCategory() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;
    int getTaps() override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);
};

extern template class delay2<float, 0>;
extern template class delay2<double, 1>;
