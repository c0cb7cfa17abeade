/*
 * Supplies one of the two lists that kvnFindPanelFactory searches, pairing each identifier with a
 * kvnMakePanel instance that constructs the class. A new panel needs its header and one row here.
 */
#include "kvnPanelTable.h"

#include "amp_tarvexGlowcrest_gui.h"
#include "amp_tarvexZephron_gui.h"
#include "chorus_gui.h"
#include "compressor_simple_gui.h"
#include "delay2_gui.h"
#include "fx_03_gui.h"
#include "ped_overdrive_gui.h"
#include "power_01_gui.h"
#include "power_tarvexGlowcrest_gui.h"
#include "pre_tarvexGlowcrest_gui.h"
#include "wah_gui.h"

// Effects and amplifier panels.
const kvnPanelEntry* kvnPanelsA(std::size_t& count)
{
    // Static, because the caller keeps reading the rows after this function has returned. Matching
    // is by exact, case-sensitive text.
    static const kvnPanelEntry entries[] = {
        {"chorus", &kvnMakePanel<chorus_gui>},
        {"compressor_simple", &kvnMakePanel<compressor_simple_gui>},
        {"fx_03", &kvnMakePanel<fx_03_gui>},
        {"ped_overdrive", &kvnMakePanel<ped_overdrive_gui>},
        {"amp_tarvexZephron", &kvnMakePanel<amp_tarvexZephron_gui>},
        {"amp_tarvexGlowcrest", &kvnMakePanel<amp_tarvexGlowcrest_gui>},
        {"pre_tarvexGlowcrest", &kvnMakePanel<pre_tarvexGlowcrest_gui>},
        {"power_tarvexGlowcrest", &kvnMakePanel<power_tarvexGlowcrest_gui>},
        {"power_01", &kvnMakePanel<power_01_gui>},
        {"delay", &kvnMakePanel<delay_gui>},
        {"delay2", &kvnMakePanel<delay2_gui>},
        {"wah", &kvnMakePanel<wah_gui>},
    };
    // Taken from the array itself, so it follows added rows; the twelve rows here give 12.
    count = sizeof entries / sizeof entries[0];
    return entries;
}
