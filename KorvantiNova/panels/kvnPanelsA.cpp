#include "kvnPanelTable.h"

// Effects and amplifier panels.
const kvnPanelEntry* kvnPanelsA(std::size_t& count)
{
    count = 0;
    return nullptr;
}
