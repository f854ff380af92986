#pragma once
// The light table that shaders read: eight lights, the ambient colour and the lighting switch. First
// form: the table as it starts (all lights zero, ambient −1, lighting off); the light built-ins that
// fill it come with the 3D subsystem.
#include <cstdint>

struct GR_LightEntry {
    int type;             // 0 directional, 1 point
    float position[4];    // x, y, z, range of a point light
    float direction[4];   // toward a directional light, and 1
    float colour[4];      // red, green, blue, alpha in 0..1
    float enabled;        // 1 or 0
};

constexpr int GR_LIGHT_COUNT = 8;

void GR_Light_Init();
const GR_LightEntry& GR_Light_Get(int index);   // index taken and 7
uint32_t GR_Light_GetAmbient();                 // a script colour (red in the low byte)
bool GR_Light_LightingEnabled();
