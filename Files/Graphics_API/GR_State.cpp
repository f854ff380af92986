/*
 * Keeps two copies of every render and sampler state, the value the engine wants and the value
 * last sent to the device, with a dirty flag per entry. Setters touch only the wanted copy;
 * GR_State_Apply sends the dirty entries, translated through kRender into device values, and
 * records them as sent. A push/pop stack saves and restores whole wanted sets. The engine switches
 * for interpolation, repeat, fog, perspective and hidden surfaces are kept here and turned into
 * these states; fog distances become depth-buffer fractions when the projection is not
 * perspective.
 */
#include "Graphics_API/GR_State.h"

#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/Console.h"

// Shared through the header; render entries are indexed by GR_RS_* and sampler entries by stage *
// GR_STATE_SAMPLER_PER_STAGE + state.
GPUStateBlock g_GPUState;
GR_StateSwitches g_GRSwitches;

namespace {

// Render states hold floats as their bit patterns.
constexpr uint32_t kOne = 0x3F800000u;      // 1.0f
constexpr uint32_t kSixteen = 0x41800000u;  // 16.0f

// What a render state becomes on the device: its id (0: never sent) and the translation.
enum class Via : uint8_t { None, Plain, Blend, Compare, StencilOp, FogMode, Cull, Fill, Shade, ColourMask };
// An entry with Via::None is kept, stacked and written to buffers like the rest, but
// GR_State_SendRenderState never sends it.
struct RenderStateInfo {
    uint32_t defaultValue;
    uint32_t deviceId;
    Via via;
};
// Indexed by render state; entry 0 is never initialised by InitDefaults nor written by
// WriteToBuffer.
const RenderStateInfo kRender[GR_STATE_RENDER_COUNT] = {
    {0, 0, Via::None},
    {0, gpu::RS_ZENABLE, Via::Plain},
    {3, gpu::RS_FILLMODE, Via::Fill},
    {2, gpu::RS_SHADEMODE, Via::Shade},
    {1, gpu::RS_ZWRITEENABLE, Via::Plain},
    {0, gpu::RS_ALPHATESTENABLE, Via::Plain},
    {5, gpu::RS_SRCBLEND, Via::Blend},
    {6, gpu::RS_DESTBLEND, Via::Blend},
    {0, gpu::RS_CULLMODE, Via::Cull},
    {4, gpu::RS_ZFUNC, Via::Compare},
    {0, gpu::RS_ALPHAREF, Via::Plain},
    {5, gpu::RS_ALPHAFUNC, Via::Compare},
    {1, gpu::RS_ALPHABLENDENABLE, Via::Plain},
    {0, gpu::RS_FOGENABLE, Via::Plain},
    {0, 0, Via::None},
    {0, gpu::RS_FOGCOLOR, Via::Plain},
    {1, gpu::RS_FOGTABLEMODE, Via::FogMode},
    {0, gpu::RS_FOGSTART, Via::Plain},
    {kOne, gpu::RS_FOGEND, Via::Plain},
    {0, 0, Via::None},
    {0, gpu::RS_RANGEFOGENABLE, Via::Plain},
    {0, gpu::RS_LIGHTING, Via::Plain},
    {0, 0, Via::None},
    {3, gpu::RS_FOGVERTEXMODE, Via::FogMode},
    {15, gpu::RS_COLORWRITEENABLE, Via::ColourMask},
    {0, gpu::RS_STENCILENABLE, Via::Plain},
    {1, gpu::RS_STENCILFAIL, Via::StencilOp},
    {1, gpu::RS_STENCILZFAIL, Via::StencilOp},
    {1, gpu::RS_STENCILPASS, Via::StencilOp},
    {8, gpu::RS_STENCILFUNC, Via::Compare},
    {0, gpu::RS_STENCILREF, Via::Plain},
    {0xFFFFFFFFu, gpu::RS_STENCILMASK, Via::Plain},
    {0xFFFFFFFFu, gpu::RS_STENCILWRITEMASK, Via::Plain},
    {0, 0, Via::None},
    {5, 0, Via::None},
    {6, 0, Via::None},
};
// Ten states per stage with the same defaults on every stage; only states 0-3 have device
// counterparts.
const uint32_t kSamplerDefaults[GR_STATE_SAMPLER_PER_STAGE] = {1, 1, 0, 0, 1, 0, kSixteen, 0, 16, 2};
// Indexed by engine sampler states 0-3, which GR_State_SendSamplerState accepts.
const uint32_t kSamplerDevice[4] = {gpu::SS_MAGFILTER, gpu::SS_MINFILTER, gpu::SS_ADDRESSU, gpu::SS_ADDRESSV};

void Set(bool* dirty, const uint32_t* device, uint32_t* wanted, int i, uint32_t value) {
    // Setting an unchanged wanted value returns early. Otherwise dirty is recomputed, so setting a
    // state back to its sent value clears its flag: sent 1, set 2 flags it, set 1 clears it again.
    if (wanted[i] == value) return;
    dirty[i] = value != device[i];
    if (dirty[i]) g_GPUState.anyDirty = true;
    wanted[i] = value;
}

void SetSamplerPair(int stage, int first, uint32_t value) {
    // The pair is two consecutive states: magnify and minify filter, or U and V addressing.
    GR_State_SetSamplerState(stage, first, value);
    GR_State_SetSamplerState(stage, first + 1, value);
}

uint32_t FloatBits(float f) {
    uint32_t b;
    // memcpy copies the float's bits without breaking aliasing rules.
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Block

void GR_State_ResetDirty() {}

void GR_State_InitDefaults() {
    GPUStateBlock& b = g_GPUState;
    for (int i = 1; i < GR_STATE_RENDER_COUNT; ++i) b.wantedRender[i] = kRender[i].defaultValue;
    for (int i = 0; i < GR_STATE_SAMPLER_COUNT; ++i)
        b.wantedSampler[i] = kSamplerDefaults[i % GR_STATE_SAMPLER_PER_STAGE];
    std::memcpy(b.deviceRender, b.wantedRender, sizeof b.deviceRender);
    std::memcpy(b.deviceSampler, b.wantedSampler, sizeof b.deviceSampler);
    // The device copy equals the wanted one, yet every entry is flagged, so the first Apply sends
    // all of them.
    std::memset(b.renderDirty, 1, sizeof b.renderDirty);
    std::memset(b.samplerDirty, 1, sizeof b.samplerDirty);
    b.anyDirty = true;
    b.depth = 0;

    GR_StateSwitches& s = g_GRSwitches;
    // Interpolation on and repeat off for every stage; fog off over 0..1.
    std::memset(s.interpolate, 1, sizeof s.interpolate);
    std::memset(s.repeat, 0, sizeof s.repeat);
    s.perspective = true;
    s.hidden = true;
    s.fogEnabled = false;
    s.fogColour = 0;
    s.fogStart = 0.0f;
    s.fogEnd = 1.0f;
}

void GR_State_SetRenderState(int index, uint32_t value) {
    // Out-of-range indices are ignored.
    if (index < 0 || index >= GR_STATE_RENDER_COUNT) return;
    GPUStateBlock& b = g_GPUState;
    Set(b.renderDirty, b.deviceRender, b.wantedRender, index, value);
}

void GR_State_SetSamplerState(int stage, int state, uint32_t value) {
    if (stage < 0 || stage >= GR_STATE_STAGES || state < 0 || state >= GR_STATE_SAMPLER_PER_STAGE) return;
    GPUStateBlock& b = g_GPUState;
    Set(b.samplerDirty, b.deviceSampler, b.wantedSampler, stage * GR_STATE_SAMPLER_PER_STAGE + state, value);
}

uint32_t GR_State_GetRenderState(int index) {
    if (index < 0 || index >= GR_STATE_RENDER_COUNT) return 0;
    // The wanted value, so a read right after a set sees it before Apply.
    return g_GPUState.wantedRender[index];
}

uint32_t GR_State_GetSamplerState(int stage, int state) {
    if (stage < 0 || stage >= GR_STATE_STAGES || state < 0 || state >= GR_STATE_SAMPLER_PER_STAGE) return 0;
    return g_GPUState.wantedSampler[stage * GR_STATE_SAMPLER_PER_STAGE + state];
}

void GR_State_Apply() {
    GPUStateBlock& b = g_GPUState;
    // Render entries go in index order, then samplers. Flags are cleared and the sent copy updated
    // even when the send itself does nothing (no device or an engine-only entry).
    if (!b.anyDirty) return;
    for (int i = 0; i < GR_STATE_RENDER_COUNT; ++i)
        if (b.renderDirty[i]) {
            GR_State_SendRenderState(i, b.wantedRender[i]);
            b.deviceRender[i] = b.wantedRender[i];
            b.renderDirty[i] = false;
        }
    for (int i = 0; i < GR_STATE_SAMPLER_COUNT; ++i)
        if (b.samplerDirty[i]) {
            GR_State_SendSamplerState(i / GR_STATE_SAMPLER_PER_STAGE, i % GR_STATE_SAMPLER_PER_STAGE,
                                      b.wantedSampler[i]);
            b.deviceSampler[i] = b.wantedSampler[i];
            b.samplerDirty[i] = false;
        }
    b.anyDirty = false;
}

void GR_State_ResendAll() {
    // Every stage's sampler states too: after a reset the device holds none of them.
    GPUStateBlock& b = g_GPUState;
    // The wanted copy is unchanged; every entry is simply flagged and sent.
    std::memset(b.renderDirty, 1, sizeof b.renderDirty);
    std::memset(b.samplerDirty, 1, sizeof b.samplerDirty);
    b.anyDirty = true;
    GR_State_Apply();
}

void GR_State_Push() {
    GPUStateBlock& b = g_GPUState;
    // On overflow nothing is saved and only a console message is printed.
    if (b.depth >= GR_STATE_STACK_DEPTH) {
        dbg_csol->Output("GPU state stack has run out of space\n");
        return;
    }
    // One stack row holds the whole render set followed by every sampler state.
    std::memcpy(b.stack[b.depth], b.wantedRender, sizeof b.wantedRender);
    std::memcpy(b.stack[b.depth] + GR_STATE_RENDER_COUNT, b.wantedSampler, sizeof b.wantedSampler);
    ++b.depth;
}

void GR_State_Pop() {
    GPUStateBlock& b = g_GPUState;
    // At depth 0 it warns but still restores row 0.
    if (b.depth > 0) --b.depth;
    else dbg_csol->Output("Attempting to drop below bottom of GPU state stack\n");
    const uint32_t* e = b.stack[b.depth];
    // Restoring through the setters flags only entries that differ from the sent copy.
    for (int i = 0; i < GR_STATE_RENDER_COUNT; ++i) GR_State_SetRenderState(i, e[i]);
    for (int i = 0; i < GR_STATE_SAMPLER_COUNT; ++i)
        GR_State_SetSamplerState(i / GR_STATE_SAMPLER_PER_STAGE, i % GR_STATE_SAMPLER_PER_STAGE,
                                 e[GR_STATE_RENDER_COUNT + i]);
}

int GR_State_WriteToBuffer(uint8_t* out) {
    // Entries 1 to count-1 are written little-endian, four bytes each; the buffer needs 4 *
    // (GR_STATE_RENDER_COUNT - 1) bytes. The return is the number of entries, not bytes.
    for (int i = 1; i < GR_STATE_RENDER_COUNT; ++i) {
        uint32_t v = g_GPUState.wantedRender[i];
        uint8_t* p = out + 4 * (i - 1);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
    return GR_STATE_RENDER_COUNT - 1;
}

void GR_State_SendRenderState(int index, uint32_t value) {
    if (!g_D3D.device || index < 0 || index >= GR_STATE_RENDER_COUNT) return;
    const RenderStateInfo& info = kRender[index];
    uint32_t v = value;
    switch (info.via) {
    case Via::None: return;
    case Via::Plain: break;
    case Via::Blend: v = GR_State_BlendToD3D(value); break;
    case Via::Compare: v = GR_State_CompareToD3D(value); break;
    case Via::StencilOp: v = GR_State_StencilOpToD3D(value); break;
    case Via::FogMode: v = GR_State_FogModeToD3D(value); break;
    case Via::Cull: v = GR_State_CullToD3D(value); break;
    case Via::Fill: v = GR_State_FillToD3D(value); break;
    case Via::Shade: v = GR_State_ShadeToD3D(value); break;
    case Via::ColourMask: v = value & 0xF; break;
    }
    // The translated value is mirrored under the device id before it is sent.
    g_D3D.renderStates[info.deviceId] = v;
    g_D3D.device->setRenderState(info.deviceId, v);
}

void GR_State_SendSamplerState(int stage, int state, uint32_t value) {
    if (!g_D3D.device || stage < 0 || stage >= GR_STATE_STAGES || state < 0 || state > 3) return;
    // Filters: engine 1 sends 2 and anything else 1. Addressing: engine 0 sends 1 and anything
    // else 3. Example: repeat off stores 1 and sends 3 for both U and V.
    uint32_t v = state <= GR_SS_MINFILTER ? (value == 1 ? 2u : 1u) : (value == 0 ? 1u : 3u);
    g_D3D.device->setSamplerState(stage, kSamplerDevice[state], v);
}

// ---------------------------------------------------------------------------------------------
// Translations

uint32_t GR_State_BlendToD3D(uint32_t v) { return v >= 2 && v <= 17 ? v : 1; }
// Each translation passes values in its range through and maps everything else to one fallback.
// Example: compare 9 becomes 8 and blend 0 becomes 1; cull maps 1 to 2, 2 to 3 and anything else
// to 1.
uint32_t GR_State_CompareToD3D(uint32_t v) { return v >= 1 && v <= 7 ? v : 8; }
uint32_t GR_State_StencilOpToD3D(uint32_t v) { return v >= 2 && v <= 8 ? v : 1; }
uint32_t GR_State_FogModeToD3D(uint32_t v) { return v <= 2 ? v : 3; }
uint32_t GR_State_CullToD3D(uint32_t v) { return v == 1 ? 2 : v == 2 ? 3 : 1; }
uint32_t GR_State_FillToD3D(uint32_t v) { return v == 1 || v == 2 ? v : 3; }
uint32_t GR_State_ShadeToD3D(uint32_t v) { return v == 1 ? 1 : 2; }

// ---------------------------------------------------------------------------------------------
// Switches

void GR_Draw_SetBlendFactors(uint32_t src, uint32_t dest) {
    // Colour and alpha factors are always set alike.
    GR_State_SetRenderState(GR_RS_SRCBLEND, src);
    GR_State_SetRenderState(GR_RS_SRCBLENDALPHA, src);
    GR_State_SetRenderState(GR_RS_DESTBLEND, dest);
    GR_State_SetRenderState(GR_RS_DESTBLENDALPHA, dest);
}

void GR_Draw_SetBlendMode(int mode) {
    switch (mode) {
    case 1: GR_Draw_SetBlendFactors(5, 2); break;
    case 2: GR_Draw_SetBlendFactors(5, 4); break;
    case 3: GR_Draw_SetBlendFactors(1, 4); break;
    // Mode 0 and unknown modes get (5, 6), the defaults in kRender.
    default: GR_Draw_SetBlendFactors(5, 6); break;
    }
}

void GR_Draw_SetColourWrite(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // A channel is enabled when its low byte is nonzero. Example: (255, 0, 0, 1) gives mask 9, red
    // and alpha.
    uint32_t mask = ((r & 0xFF) ? 1u : 0u) | ((g & 0xFF) ? 2u : 0u) | ((b & 0xFF) ? 4u : 0u) | ((a & 0xFF) ? 8u : 0u);
    GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, mask);
}

void GR_Draw_EnableAlphaBlend(uint32_t on) {
    // Only a real change flushes, so queued vertices draw under the blend setting they were queued
    // with.
    if (GR_State_GetRenderState(GR_RS_BLENDENABLE) == on) return;
    GR_Draw_Flush();
    GR_State_SetRenderState(GR_RS_BLENDENABLE, on);
}

void GR_Draw_SetAlphaTest(uint32_t on) {
    if (!g_D3D.device) return;
    // Without a device the call does not even record the wanted value; only the low byte is kept.
    GR_State_SetRenderState(GR_RS_ALPHATESTENABLE, on & 0xFF);
}

bool GR_Draw_GetAlphaTest() { return GR_State_GetRenderState(GR_RS_ALPHATESTENABLE) != 0; }
void GR_Draw_SetAlphaTestRef(uint32_t value) { GR_State_SetRenderState(GR_RS_ALPHATESTREF, value); }
uint32_t GR_Draw_GetAlphaTestRef() { return GR_State_GetRenderState(GR_RS_ALPHATESTREF); }

void GR_3D_SetPerspective(bool on) { g_GRSwitches.perspective = on; }

void GR_3D_SetHidden(bool on) {
    g_GRSwitches.hidden = on;
    // The switch is stored either way, but depth testing is on only when 3D is enabled and hidden
    // surfaces are asked for.
    GR_State_SetRenderState(GR_RS_ZTESTENABLE, GR_3D_IsEnabled() && on ? 1 : 0);
}

// Engine values 2 and 0; CullToD3D translates them when sent.
void GR_3D_SetCulling(bool on) { GR_State_SetRenderState(GR_RS_CULLMODE, on ? 2 : 0); }
void GR_3D_SetShading(bool on) { GR_State_SetRenderState(GR_RS_SHADEMODE, on ? 2 : 1); }
void GR_3D_SetLighting(uint32_t on) { GR_State_SetRenderState(GR_RS_LIGHTING, on & 0xFF); }
void GR_3D_SetZWrite(uint32_t on) { GR_State_SetRenderState(GR_RS_ZWRITEENABLE, on & 0xFF); }

int GR_3D_FogSupport() {
    if (!g_D3D.device) return 0;
    const gpu::Caps& c = g_D3D.device->caps();
    // 1 for table fog, 2 for vertex fog, 0 for none; table fog wins when both exist.
    return c.fogTable ? 1 : c.fogVertex ? 2 : 0;
}

void GR_3D_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end) {
    GR_StateSwitches& s = g_GRSwitches;
    s.fogEnabled = enable;
    // The colour is stored as ARGB with alpha 255.
    s.fogColour = GR_Colour_ToARGBByte(colour, 255);
    s.fogStart = static_cast<float>(start);
    s.fogEnd = static_cast<float>(end);
    GR_3D_ReapplyFog();
}

void GR_3D_ReapplyFog() {
    GR_StateSwitches& s = g_GRSwitches;
    if (!s.fogEnabled) {
        GR_State_SetRenderState(GR_RS_FOGENABLE, 0);
        return;
    }
    switch (GR_3D_FogSupport()) {
    case 1:
        GR_State_SetRenderState(GR_RS_FOGENABLE, 1);
        GR_State_SetRenderState(GR_RS_FOGTABLEMODE, 3);
        break;
    case 2:
        GR_State_SetRenderState(GR_RS_FOGENABLE, 1);
        GR_State_SetRenderState(GR_RS_FOGVERTEXMODE, 3);
        GR_State_SetRenderState(GR_RS_RANGEFOGENABLE, 1);
        break;
    default:
        // With no fog support the switch is turned off, so fog stays off until GR_3D_SetFog
        // enables it again.
        s.fogEnabled = false;
        GR_State_SetRenderState(GR_RS_FOGENABLE, 0);
        return;
    }
    // Colour and range are set only once fog is enabled in a supported mode.
    GR_State_SetRenderState(GR_RS_FOGCOLOR, s.fogColour);
    GR_3D_UpdateFogRange();
}

void GR_3D_UpdateFogRange() {
    float start = g_GRSwitches.fogStart, end = g_GRSwitches.fogEnd;
    // Without perspective the distances become fractions of the near-far span. Example: near 0,
    // far 1000, start 250 gives 0.25.
    if (!g_D3D.perspectiveProjection) {
        double zn = g_D3D.depthNear, zf = g_D3D.depthFar;
        start = static_cast<float>((static_cast<double>(start) - zn) / (zf - zn));
        end = static_cast<float>((static_cast<double>(end) - zn) / (zf - zn));
    }
    GR_State_SetRenderState(GR_RS_FOGSTART, FloatBits(start));
    GR_State_SetRenderState(GR_RS_FOGEND, FloatBits(end));
}

void GR_Texture_SetInterpolation(bool on) {
    std::memset(g_GRSwitches.interpolate, on ? 1 : 0, sizeof g_GRSwitches.interpolate);
    // Every stage gets both filter states.
    for (int stage = 0; stage < GR_STATE_STAGES; ++stage) SetSamplerPair(stage, GR_SS_MAGFILTER, on ? 1 : 0);
}

void GR_Texture_SetInterpolationExt(int stage, bool on) {
    if (stage < 0 || stage >= GR_STATE_STAGES) return;
    g_GRSwitches.interpolate[stage] = on ? 1 : 0;
    SetSamplerPair(stage, GR_SS_MAGFILTER, on ? 1 : 0);
}

bool GR_Texture_GetInterpolation() { return g_GRSwitches.interpolate[0] != 0; }

void GR_Texture_SetRepeat(bool on) {
    std::memset(g_GRSwitches.repeat, on ? 1 : 0, sizeof g_GRSwitches.repeat);
    // Repeat on is stored as 0 and off as 1, the reverse of the switch.
    for (int stage = 0; stage < GR_STATE_STAGES; ++stage) SetSamplerPair(stage, GR_SS_ADDRESSU, on ? 0 : 1);
}

void GR_Texture_SetRepeatExt(int stage, bool on) {
    if (stage < 0 || stage >= GR_STATE_STAGES) return;
    g_GRSwitches.repeat[stage] = on ? 1 : 0;
    SetSamplerPair(stage, GR_SS_ADDRESSU, on ? 0 : 1);
}

bool GR_Texture_GetRepeat() { return g_GRSwitches.repeat[0] != 0; }

void GR_Texture_SetBlending(bool on) {
    // Queued geometry is drawn under the old stage blend first.
    GR_Draw_Flush();
    GR_Texture_SetStageBlend(on);
}

void GR_State_NormalizeNormals() {
    if (!g_D3D.device) return;
    // Bypasses the state block: written straight to the device and its mirror, with no dirty
    // tracking, so GR_State_ResendAll does not send it again.
    g_D3D.renderStates[gpu::RS_NORMALIZENORMALS] = 1;
    g_D3D.device->setRenderState(gpu::RS_NORMALIZENORMALS, 1);
}
