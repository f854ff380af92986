#pragma once
// The eight lights, the ambient colour and the lighting switch of 3D drawing. The table is what the
// scripts read back and what the game's shaders receive; the fixed pipeline gets the device's form
// of the same lights (directions as the light travels, colours as words), resent whenever the fixed
// program is applied.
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

// Definitions: the index must be 0..7 (false otherwise, nothing changes). Neither definition
// touches `enabled`. A zero direction is kept as a light that adds nothing.
bool GR_Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
bool GR_Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
bool GR_Light_Enable(int index, bool on);
void GR_Light_DefineAmbient(uint32_t colour);
// The switch and the lighting render state together.
void GR_Light_SetLighting(bool on);
// draw_light_get's colour: a·2²⁴ + b·2¹⁶ + g·2⁸ + r of the stored floats × 255, truncated.
uint32_t GR_Light_PackedColour(int index);

// Sends the device's form of the ambient colour and the lights to the fixed pipeline.
void GR_Light_Send();
