#pragma once
// The module that starts path B of a split chain; everything but its identity
// and its panel's side is the path-A splitter's.
#include "utl_splitter_a.h"

template <typename T, int Q>
class utl_splitter_b : public utl_splitter_a<T, Q>
{
public:
    explicit utl_splitter_b(II_miscModuleEngine* engine);
    ~utl_splitter_b() override;

    const char* getName() override;
    int isSplitterModule() override;
    kwxModulePanel* OnGetGUI(kwxGenericGUI* gui, wxPoint& position) override;

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine);
};

extern template class utl_splitter_b<float, 0>;
extern template class utl_splitter_b<double, 1>;
