#include "kvnPanelTable.h"

// Reverb, splitter, tuner, cabinet, levels and equaliser panels.
const kvnPanelEntry* kvnPanelsB(std::size_t& count)
{
    count = 0;
    return nullptr;
}
