#include "kvnPanelTable.h"

#include "chorus_gui.h"

// Effects and amplifier panels.
const kvnPanelEntry* kvnPanelsA(std::size_t& count)
{
    static const kvnPanelEntry entries[] = {
        {"chorus", &kvnMakePanel<chorus_gui>},
    };
    count = sizeof entries / sizeof entries[0];
    return entries;
}
