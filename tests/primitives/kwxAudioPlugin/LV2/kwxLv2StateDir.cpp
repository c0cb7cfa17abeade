// Writes a factory preset of the bundle as a saved-state directory, the form
// a host saves and `jalv -l DIR` loads: the preset restored into an instance,
// whose state is then saved.
//   kwx_lv2_statedir PRESET_NUMBER DIR
#include "kwxLv2Ids.h"
#include "kwxLv2LilvHost.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const void* portValue(const char*, void*, uint32_t* size, uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PRESET_NUMBER DIR\n", argv[0]);
        return 2;
    }
    kwxlv2test::World world;
    kwxlv2test::Instance instance(world, world.stereo, 256);
    if (!instance.valid())
        return 1;
    const std::string uri = std::string(KWX_LV2_PRESET_URI_PREFIX) + argv[1];
    LilvNode* preset = world.uri(uri.c_str());
    lilv_world_load_resource(world.world, preset);
    LilvState* state = lilv_state_new_from_world(world.world, &world.urids.mapFeatureData, preset);
    lilv_node_free(preset);
    if (state == nullptr) {
        std::fprintf(stderr, "no preset %s\n", uri.c_str());
        return 1;
    }
    lilv_state_restore(state, instance.instance, nullptr, nullptr, 0, world.features.data());
    lilv_state_free(state);
    instance.run(256);
    LilvState* saved =
        lilv_state_new_from_instance(world.stereo, instance.instance, &world.urids.mapFeatureData, nullptr, nullptr,
                                     nullptr, argv[2], portValue, nullptr, 0, world.features.data());
    if (saved == nullptr)
        return 1;
    const int rc = lilv_state_save(world.world, &world.urids.mapFeatureData, &world.urids.unmapFeatureData, saved,
                                   nullptr, argv[2], "state.ttl");
    lilv_state_free(saved);
    return rc == 0 ? 0 : 1;
}
