/*
 * Narrows the delay module to a chain of two segments: the inherited code asks getTaps for the
 * count, and nothing in the signal path is replaced.
 */
#include "delay2.h"

#include "kwxModulePanelBridge.h"

#include "kwxModuleAllocator.h"

template <typename T, int Q>
delay2<T, Q>::delay2(II_miscModuleEngine* engine) : delay<T, Q>(engine)
{
    // The base constructor wrote defaults for its own four taps; by now getTaps resolves to this
    // class and gives 2.
    this->writeDefaults(getTaps());
}

template <typename T, int Q>
delay2<T, Q>::~delay2() = default;

template <typename T, int Q>
kwxcModuleCore<T, Q>* delay2<T, Q>::allocator(II_miscModuleEngine* engine)
{
    return kwxNewModule<delay2<T, Q>>(engine);
}

template <typename T, int Q>
const char* delay2<T, Q>::getName()
{
    return "delay2";
}

template <typename T, int Q>
int delay2<T, Q>::getCategory()
{
    return 5;
}

template <typename T, int Q>
kwxModulePanel* delay2<T, Q>::OnGetGUI(kwxGenericGUI* gui, wxPoint& position)
{
    return kwxMakeModulePanel(gui, this, this->getEngine()->getNativeAccess(), position);
}

template <typename T, int Q>
int delay2<T, Q>::getTaps()
{
    return 2;
}

template class delay2<float, 0>;
template class delay2<double, 1>;
