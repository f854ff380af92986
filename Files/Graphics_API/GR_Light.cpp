/*
 * Keeps the eight lights and the ambient colour in two parallel forms: a table of floats that
 * scripts read back, and the fixed pipeline's device form. Each definition, enable or ambient
 * change writes both forms. It then flushes the pending batch before sending the device form, so
 * vertices already queued are drawn under the lights they were batched with. The lighting switch
 * goes straight to the render state, with no flush or resend.
 */
#include "Graphics_API/GR_Light.h"

#include <cmath>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_D3D.h"

namespace {

// Both arrays are indexed the same way, and every definition rewrites the same slot in each.
struct LightState {
    GR_LightEntry lights[GR_LIGHT_COUNT];
    uint32_t ambient;
    bool lighting;
    gpu::FixedLights device;   // what the fixed pipeline gets
};
LightState g_lights;

bool InRange(int index) { return index >= 0 && index < GR_LIGHT_COUNT; }

// Script colour (red in the low byte) to 0..1 components; alpha forced opaque.
void StoreColour(GR_LightEntry& l, uint32_t colour) {
    l.colour[0] = (colour & 0xFF) / 255.0f;
    l.colour[1] = ((colour >> 8) & 0xFF) / 255.0f;
    l.colour[2] = ((colour >> 16) & 0xFF) / 255.0f;
    l.colour[3] = 1.0f;
}

// Sets only red, green and blue; the fourth component is whatever the caller's reset left there.
void DeviceColour(gpu::FixedLight& d, uint32_t colour) {
    d.colour[0] = (colour & 0xFF) / 255.0f;
    d.colour[1] = ((colour >> 8) & 0xFF) / 255.0f;
    d.colour[2] = ((colour >> 16) & 0xFF) / 255.0f;
}

// The flush must come first, or vertices still in the batch would be drawn with the new lights.
void Changed() {
    GR_Draw_Flush();
    GR_Light_Send();
}

}  // namespace

void GR_Light_Init() {
    std::memset(&g_lights.lights, 0, sizeof g_lights.lights);
    g_lights.ambient = 0xFFFFFFFFu;
    g_lights.lighting = false;
    g_lights.device = gpu::FixedLights{};
    // The script colour with red and blue exchanged: the device's A, R, G, B word.
    g_lights.device.ambient = 0xFFFFFFFFu;
}

// Masking keeps any index inside the table: 9 reads light 1 and -1 reads light 7.
const GR_LightEntry& GR_Light_Get(int index) { return g_lights.lights[index & 7]; }
uint32_t GR_Light_GetAmbient() { return g_lights.ambient; }
bool GR_Light_LightingEnabled() { return g_lights.lighting; }

bool GR_Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour) {
    if (!InRange(index)) return false;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    float n[3] = {0, 0, 0};
    // A zero (or non-finite) direction would divide by zero: the light then points nowhere.
    if (length > 0 && std::isfinite(length)) {
        n[0] = dx / length;
        n[1] = dy / length;
        n[2] = dz / length;
    }
    GR_LightEntry& l = g_lights.lights[index];
    // The enabled state survives the wipe below, so redefining a light never switches it on or
    // off.
    const float enabled = l.enabled;
    std::memset(&l, 0, sizeof l);
    l.enabled = enabled;
    l.type = 0;
    // The table stores the direction toward the light, and the device the direction the light
    // travels. Zero stays +0.0 rather than -0.0. Example: (0, 0, 2) normalises to (0, 0, 1),
    // giving (0, 0, -1, 1) here and (0, 0, 1) on the device.
    for (int k = 0; k < 3; ++k) l.direction[k] = n[k] == 0 ? 0.0f : -n[k];
    l.direction[3] = 1;
    StoreColour(l, colour | 0xFF000000u);

    gpu::FixedLight& d = g_lights.device.lights[index];
    const bool on = d.enabled;
    d = gpu::FixedLight{};
    d.enabled = on;
    d.type = 0;
    for (int k = 0; k < 3; ++k) d.direction[k] = n[k];
    DeviceColour(d, colour);
    Changed();
    return true;
}

bool GR_Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour) {
    if (!InRange(index)) return false;
    GR_LightEntry& l = g_lights.lights[index];
    const float enabled = l.enabled;
    std::memset(&l, 0, sizeof l);
    l.enabled = enabled;
    l.type = 1;
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    l.position[3] = range;
    StoreColour(l, colour | 0xFF000000u);

    gpu::FixedLight& d = g_lights.device.lights[index];
    const bool on = d.enabled;
    d = gpu::FixedLight{};
    d.enabled = on;
    d.type = 1;
    d.position[0] = x;
    d.position[1] = y;
    d.position[2] = z;
    d.range = range;
    // A range of 100 gives 0.01; a zero or negative range gives no attenuation term.
    d.attenuation1 = range > 0 ? 1.0f / range : 0.0f;
    DeviceColour(d, colour & 0x00FFFFFFu);
    Changed();
    return true;
}

bool GR_Light_Enable(int index, bool on) {
    if (!InRange(index)) return false;
    g_lights.lights[index].enabled = on ? 1.0f : 0.0f;
    g_lights.device.lights[index].enabled = on;
    Changed();
    return true;
}

void GR_Light_DefineAmbient(uint32_t colour) {
    g_lights.ambient = colour;
    // Alpha and green stay where they are while red and blue swap: script 0x000000FF becomes
    // device 0x00FF0000.
    g_lights.device.ambient = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
    Changed();
}

void GR_Light_SetLighting(bool on) {
    g_lights.lighting = on;
    GR_3D_SetLighting(on ? 1 : 0);
}

// Alpha is always stored as 1, so the top byte is 255. Colour (1, 0.5, 0, 1) packs as 0xFF007FFF,
// because 127.5 truncates to 127.
uint32_t GR_Light_PackedColour(int index) {
    const GR_LightEntry& l = GR_Light_Get(index);
    auto byte = [](float f) -> uint32_t {
        const float v = f * 255.0f;
        return v > 0 ? static_cast<uint32_t>(v) & 0xFF : 0;
    };
    return (byte(l.colour[3]) << 24) | (byte(l.colour[2]) << 16) | (byte(l.colour[1]) << 8) | byte(l.colour[0]);
}

void GR_Light_Send() {
    if (g_D3D.device) g_D3D.device->setLights(g_lights.device);
}
