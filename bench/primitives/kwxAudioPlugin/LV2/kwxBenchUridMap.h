#pragma once
// The URID map feature a host hands to instantiate, numbering URIs from 1.
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>

struct kwxBenchUridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) {
                         auto& m = static_cast<kwxBenchUridMap*>(h)->ids;
                         return m.emplace(uri, static_cast<LV2_URID>(m.size() + 1)).first->second;
                     }};
    LV2_Feature feature{LV2_URID__map, &map};
    const LV2_Feature* features[2] = {&feature, nullptr};
};
