#pragma once
// Pictures of editing the rack, written into out; answers how many failed.
#include <string>

int kvnShotsRackEdit(const std::string& out);
