/*
 * Reuses the path A splitter, including its record and preset handling, and overrides only what
 * tells the two apart: the name, the splitter number and the panel side.
 */
#include "utl_splitter_b.h"

#include <new>

template <typename T, int Q>
utl_splitter_b<T, Q>::utl_splitter_b(II_miscModuleEngine* engine) : utl_splitter_a<T, Q>(engine)
{
}

template <typename T, int Q>
utl_splitter_b<T, Q>::~utl_splitter_b() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* utl_splitter_b<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return new (std::nothrow) utl_splitter_b<T, Q>(engine);
}

template <typename T, int Q>
const char* utl_splitter_b<T, Q>::getName()
{
    return "utl_splitter_b";
}

template <typename T, int Q>
int utl_splitter_b<T, Q>::isSplitterModule()
{
    return 2;
}

template <typename T, int Q>
kwxModulePanel* utl_splitter_b<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    // The explicit this is needed because createPanel comes from a base class that depends on the
    // template parameters.
    return this->createPanel(gui, position, true);
}

template class utl_splitter_b<float, 0>;
template class utl_splitter_b<double, 1>;
