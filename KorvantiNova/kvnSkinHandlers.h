#pragma once
// Registers the control library's XRC handlers (once per process, after the
// toolkit's own), so that skin panels create skinned controls.
void kvnAddSkinHandlers();
