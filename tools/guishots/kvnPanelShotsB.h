#pragma once
// The B family's panel pictures (see kvnPanelShotsB.cpp); answers the failures.
#include "KvnNative_lxpr.h"

#include <string>

int kvnShootPanelsB(KvnNative_lxpr<float, 0>& engine, const std::string& out);
