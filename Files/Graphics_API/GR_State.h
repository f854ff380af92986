#pragma once
// The GPU state block: the wanted and device values of every render and sampler state the runner
// uses, per-state dirty flags with one summary flag, a 32-deep stack of saved states, the
// translation of engine values to device values, and the switches behind the drawing and 3D
// built-ins. Setting a state only records it; the batcher's flush sends what is dirty after drawing.
#include <cstdint>

constexpr int GR_STATE_RENDER_COUNT = 36;
constexpr int GR_STATE_STAGES = 8;
constexpr int GR_STATE_SAMPLER_PER_STAGE = 10;
constexpr int GR_STATE_SAMPLER_COUNT = GR_STATE_STAGES * GR_STATE_SAMPLER_PER_STAGE;
constexpr int GR_STATE_STACK_DEPTH = 32;

// Render state indices of the block.
enum : int {
    GR_RS_ZTESTENABLE = 1, GR_RS_FILLMODE, GR_RS_SHADEMODE, GR_RS_ZWRITEENABLE, GR_RS_ALPHATESTENABLE,
    GR_RS_SRCBLEND, GR_RS_DESTBLEND, GR_RS_CULLMODE, GR_RS_ZFUNC, GR_RS_ALPHATESTREF, GR_RS_ALPHATESTFUNC,
    GR_RS_BLENDENABLE, GR_RS_FOGENABLE, GR_RS_UNUSED14, GR_RS_FOGCOLOR, GR_RS_FOGTABLEMODE, GR_RS_FOGSTART,
    GR_RS_FOGEND, GR_RS_UNUSED19, GR_RS_RANGEFOGENABLE, GR_RS_LIGHTING, GR_RS_UNUSED22, GR_RS_FOGVERTEXMODE,
    GR_RS_COLORWRITEENABLE, GR_RS_STENCILENABLE, GR_RS_STENCILFAIL, GR_RS_STENCILZFAIL, GR_RS_STENCILPASS,
    GR_RS_STENCILFUNC, GR_RS_STENCILREF, GR_RS_STENCILMASK, GR_RS_STENCILWRITEMASK, GR_RS_SEPALPHAENABLE,
    GR_RS_SRCBLENDALPHA, GR_RS_DESTBLENDALPHA,
};
// Sampler state indices within a stage.
enum : int {
    GR_SS_MAGFILTER = 0, GR_SS_MINFILTER, GR_SS_ADDRESSU, GR_SS_ADDRESSV, GR_SS_MIPFILTER, GR_SS_MINMIP,
    GR_SS_MAXMIP, GR_SS_MIPBIAS, GR_SS_MAXANISO, GR_SS_MIPENABLE,
};

struct GPUStateBlock {
    bool renderDirty[GR_STATE_RENDER_COUNT];
    bool samplerDirty[GR_STATE_SAMPLER_COUNT];
    uint32_t deviceRender[GR_STATE_RENDER_COUNT];
    uint32_t deviceSampler[GR_STATE_SAMPLER_COUNT];
    uint32_t wantedRender[GR_STATE_RENDER_COUNT];
    uint32_t wantedSampler[GR_STATE_SAMPLER_COUNT];
    bool anyDirty;
    uint32_t stack[GR_STATE_STACK_DEPTH][GR_STATE_RENDER_COUNT + GR_STATE_SAMPLER_COUNT];
    int depth;
};
extern GPUStateBlock g_GPUState;

// Settings kept beside the block that device set-up and the views read.
struct GR_StateSwitches {
    uint8_t interpolate[8];
    uint8_t repeat[8];
    bool perspective;
    bool hidden;
    bool fogEnabled;
    uint32_t fogColour;
    float fogStart, fogEnd;
};
extern GR_StateSwitches g_GRSwitches;

void GR_State_InitDefaults();
void GR_State_SetRenderState(int index, uint32_t value);
void GR_State_SetSamplerState(int stage, int state, uint32_t value);
uint32_t GR_State_GetRenderState(int index);
uint32_t GR_State_GetSamplerState(int stage, int state);
inline bool GR_State_AnyDirty() { return g_GPUState.anyDirty; }
void GR_State_Apply();
// Once per step: forgets which states the device holds so that every state is set again. First
// form: the cache is kept.
void GR_State_ResetDirty();
void GR_State_ResendAll();
void GR_State_Push();
void GR_State_Pop();
// Writes the wanted render states 1-35 as 35 little-endian words; `out` holds 140 bytes. Returns 35.
int GR_State_WriteToBuffer(uint8_t* out);
void GR_State_SendRenderState(int index, uint32_t value);
void GR_State_SendSamplerState(int stage, int state, uint32_t value);

// Engine values to device values; every other value takes the fallback.
uint32_t GR_State_BlendToD3D(uint32_t v);
uint32_t GR_State_CompareToD3D(uint32_t v);
uint32_t GR_State_StencilOpToD3D(uint32_t v);
uint32_t GR_State_FogModeToD3D(uint32_t v);
uint32_t GR_State_CullToD3D(uint32_t v);
uint32_t GR_State_FillToD3D(uint32_t v);
uint32_t GR_State_ShadeToD3D(uint32_t v);

// Switches.
void GR_Draw_SetBlendFactors(uint32_t src, uint32_t dest);
void GR_Draw_SetBlendMode(int mode);
void GR_Draw_SetColourWrite(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
// Alpha blending on or off: what is batched so far is drawn first when the switch changes.
void GR_Draw_EnableAlphaBlend(uint32_t on);
void GR_Draw_SetAlphaTest(uint32_t on);
bool GR_Draw_GetAlphaTest();
void GR_Draw_SetAlphaTestRef(uint32_t value);
uint32_t GR_Draw_GetAlphaTestRef();
void GR_3D_SetPerspective(bool on);
void GR_3D_SetHidden(bool on);
void GR_3D_SetCulling(bool on);
void GR_3D_SetShading(bool on);
void GR_3D_SetLighting(uint32_t on);
void GR_3D_SetZWrite(uint32_t on);
void GR_3D_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end);
// 1 table fog, 2 vertex fog, 0 none.
int GR_3D_FogSupport();
void GR_3D_UpdateFogRange();
// Fog again from the stored switches (after device creation and resets).
void GR_3D_ReapplyFog();
void GR_Texture_SetInterpolation(bool on);
void GR_Texture_SetInterpolationExt(int stage, bool on);
bool GR_Texture_GetInterpolation();
void GR_Texture_SetRepeat(bool on);
void GR_Texture_SetRepeatExt(int stage, bool on);
bool GR_Texture_GetRepeat();
void GR_Texture_SetBlending(bool on);
void GR_State_NormalizeNormals();
