#include "Graphics_API/GR_Light.h"

#include <cstring>

namespace {

struct LightState {
    GR_LightEntry lights[GR_LIGHT_COUNT];
    uint32_t ambient;
    bool lighting;
};
LightState g_lights;

}  // namespace

void GR_Light_Init() {
    std::memset(&g_lights, 0, sizeof g_lights);
    g_lights.ambient = 0xFFFFFFFFu;
}

const GR_LightEntry& GR_Light_Get(int index) { return g_lights.lights[index & 7]; }
uint32_t GR_Light_GetAmbient() { return g_lights.ambient; }
bool GR_Light_LightingEnabled() { return g_lights.lighting; }
