/*
 * Keeps a table of shader records indexed by id, compiles each record's source pair through the
 * device, and tracks which shader scripts selected versus which one is bound on the device.
 * Selecting a different shader applies it at once: applying flushes the batch, binds the program
 * and pushes the engine matrices and light table into uniform indices resolved at compile time.
 * Uniform writes go only to the applied shader, packed into four-wide registers in scratch vectors
 * held by the lazily created state. A shader that failed to compile keeps its error text until it
 * is applied.
 */
#include "Graphics_API/GR_Shader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Code/Code_Constant.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Light.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/Gpu.h"
#include "Host/Gpu/ShaderInterface.h"
#include "Run/Run_Event.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"

namespace {

// selected is what the last GR_Shader_Set asked for and applied is what GR_Shader_Apply last
// bound, both -1 for none; dirty is true only while they differ.
struct ShaderState {
    std::vector<Shader*> table;
    int selected = -1;
    int applied = -1;
    bool dirty = false;
    // Register blocks being written, kept to spare allocations.
    std::vector<float> floats;
    std::vector<int32_t> ints;
};
// Created by the first State() call and deleted by GR_Shader_Release; readers that must not create
// it test for null themselves.
ShaderState* g_shaders = nullptr;

ShaderState& State() {
    // Loading may come before the graphics globals in tools and tests.
    if (!g_shaders) g_shaders = new ShaderState;
    return *g_shaders;
}

// Null when there is no state, nothing is applied or the slot is empty, so every uniform setter
// then returns false.
Shader* Applied() {
    if (!g_shaders) return nullptr;
    return Shader_Get(g_shaders->applied);
}

// Null for no shader, an uncompiled program or an index outside the program's uniform list; every
// write is gated on this.
const gpu::UniformInfo* UniformOf(const Shader* s, int uniform) {
    if (!s || !s->program || uniform < 0 || static_cast<size_t>(uniform) >= s->program->uniforms.size()) return nullptr;
    return &s->program->uniforms[static_cast<size_t>(uniform)];
}

// count is in registers of four values; without a device the write is dropped.
void Write(Shader* s, int uniform, const float* regs, int count) {
    if (g_D3D.device && count > 0) g_D3D.device->setUniformFloats(s->program, uniform, regs, count);
}
// booleans picks the device's bool setter for the same int32 payload.
void Write(Shader* s, int uniform, const int32_t* regs, int count, bool booleans = false) {
    if (!g_D3D.device || count <= 0) return;
    if (booleans) g_D3D.device->setUniformBools(s->program, uniform, regs, count);
    else g_D3D.device->setUniformInts(s->program, uniform, regs, count);
}

// Registers of four for n values: a four-wide, one-row uniform given whole registers takes them as
// they are; otherwise whole elements are zeroed and filled `columns` values to a register. At most the
// uniform's registers are written.
template <class T>
int Pack(const gpu::UniformInfo& u, const T* values, int n, std::vector<T>& regs) {
    // Example: a four-wide array of one row given 8 values copies two registers, or fewer if the
    // uniform has fewer.
    if (u.columns == 4 && u.rows == 1 && n % 4 == 0) {
        const int r = std::min(n / 4, u.registers);
        regs.assign(values, values + static_cast<size_t>(r) * 4);
        return r;
    }
    // The max(1, ...) guards keep a zero column or row count from dividing by zero.
    const int columns = std::max(1, u.columns), perElement = columns * std::max(1, u.rows);
    // Rounds n up to whole elements, each taking rows registers. Example: a 4x4 matrix given 16
    // values gives perElement 16 and r = 4; value k lands in register k/4, lane k%4.
    const int r = (n + perElement - 1) / perElement * u.rows;
    regs.assign(static_cast<size_t>(r) * 4, T{});
    for (int k = 0; k < n; ++k) regs[static_cast<size_t>(k / columns) * 4 + static_cast<size_t>(k % columns)] = values[k];
    // The register block may be larger than the uniform, but no more registers than it declares
    // are sent.
    return std::min(r, u.registers);
}

template <class T>
bool SetArray(Shader* s, int uniform, const T* values, int n, std::vector<T>& regs) {
    const gpu::UniformInfo* u = UniformOf(s, uniform);
    // An absent uniform or empty input returns false without touching the device.
    if (!u || n <= 0 || !values) return false;
    // Packed first: packing may move the registers, and an argument list has no order to rely on.
    const int registers = Pack(*u, values, n, regs);
    Write(s, uniform, regs.data(), registers);
    return true;
}

// One register of up to four values, the uniform's further registers zero.
template <class T>
bool SetSingle(Shader* s, int uniform, int count, const T values[4], std::vector<T>& regs, bool booleans = false) {
    const gpu::UniformInfo* u = UniformOf(s, uniform);
    if (!u) return false;
    // Every register of the uniform is zeroed first, so lanes left from an earlier wider write do
    // not survive. Example: count 2 on a two-register uniform sends {v0,v1,0,0, 0,0,0,0}.
    regs.assign(static_cast<size_t>(std::max(1, u->registers)) * 4, T{});
    for (int i = 0; i < 4 && i < count; ++i) regs[static_cast<size_t>(i)] = values[i];
    // The float Write has no booleans parameter, so the overload is picked at compile time.
    if constexpr (std::is_same_v<T, float>) Write(s, uniform, regs.data(), std::max(1, u->registers));
    else Write(s, uniform, regs.data(), std::max(1, u->registers), booleans);
    return true;
}

void PushMatrices(Shader* s) {
    // The five engine matrices are concatenated, 16 floats each in GR_Matrix_Get order, and sent
    // as one array.
    if (s->matrices < 0) return;
    float m[gpu::shader::kMatrixCount * 16];
    for (int i = 0; i < gpu::shader::kMatrixCount; ++i) GR_Matrix_Get(i, m + 16 * i);
    SetArray(s, s->matrices, m, gpu::shader::kMatrixCount * 16, State().floats);
}

// The light table, the ambient colour and the lighting switch.
void PushLights(Shader* s) {
    ShaderState& st = State();
    const uint32_t a = GR_Light_GetAmbient();
    // Red sits in the lowest byte; each byte is scaled to 0..1. Example: 0xFF0000FF gives (1, 0,
    // 0, 1).
    const float ambient[4] = {(a & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, ((a >> 16) & 0xFF) / 255.0f,
                              ((a >> 24) & 0xFF) / 255.0f};
    if (s->ambientColour >= 0) SetArray(s, s->ambientColour, ambient, 4, st.floats);
    // Four floats per light.
    float direction[32], colour[32], posRange[32];
    for (int i = 0; i < GR_LIGHT_COUNT; ++i) {
        const GR_LightEntry& l = GR_Light_Get(i);
        for (int k = 0; k < 4; ++k) {
            direction[i * 4 + k] = l.direction[k];
            // Each colour is scaled by the light's enabled value, so a light whose flag is 0 is
            // sent black.
            colour[i * 4 + k] = l.colour[k] * l.enabled;
            posRange[i * 4 + k] = l.position[k];
        }
    }
    if (s->lightsDirection >= 0) SetArray(s, s->lightsDirection, direction, 32, st.floats);
    if (s->lightsColour >= 0) SetArray(s, s->lightsColour, colour, 32, st.floats);
    if (s->lightsPosRange >= 0) SetArray(s, s->lightsPosRange, posRange, 32, st.floats);
    if (s->lightingEnabled >= 0) {
        const int32_t on[4] = {GR_Light_LightingEnabled() ? 1 : 0, 0, 0, 0};
        // The lighting switch goes through the bool setter as lane 0 of one register.
        SetSingle(s, s->lightingEnabled, 1, on, st.ints, true);
    }
}

// A broken shader is fatal when applied: the report names the shader and the failing stage.
void ReportBroken(const Shader* s) {
    // The event globals are saved and replaced by the shader's name and failing stage (type -1)
    // only for the report, then restored so the running event is identified correctly afterwards.
    const int type = event_type, number = event_number;
    const char* name = event_shader_name;
    event_type = -1;
    event_number = s->errorStage;
    event_shader_name = s->name.c_str();
    Error_Report(s->errorText.c_str(), true);
    event_type = type;
    event_number = number;
    event_shader_name = name;
}

}  // namespace

void GR_Shader_Init() { State(); }

// Program pointers are nulled even without a device, so no record keeps a dangling program; the
// selection is left as it is.
void GR_Shader_ReleasePrograms() {
    if (!g_shaders) return;
    for (Shader* s : g_shaders->table) {
        if (s && s->program && g_D3D.device) g_D3D.device->destroy(s->program);
        if (s) s->program = nullptr;
    }
    if (g_D3D.device) g_D3D.device->useProgram(nullptr);
}

void GR_Shader_Release() {
    // Records go before the state itself; a later State() call starts from an empty table.
    Shader_FreeAll();
    delete g_shaders;
    g_shaders = nullptr;
}

void Shader_FreeAll() {
    if (!g_shaders) return;
    // Programs are destroyed before the records that point to them are deleted; selection,
    // application and the base texture stage are reset so no freed id stays in use.
    GR_Shader_ReleasePrograms();
    for (Shader* s : g_shaders->table) delete s;
    g_shaders->table.clear();
    g_shaders->selected = g_shaders->applied = -1;
    g_shaders->dirty = false;
    g_D3D.baseTextureStage = 0;
}

Shader* Shader_Add(Shader&& fields) {
    ShaderState& st = State();
    auto* s = new Shader(std::move(fields));
    // The id is the index the record is about to take; ids stay valid until Shader_FreeAll.
    s->id = static_cast<int>(st.table.size());
    st.table.push_back(s);
    return s;
}

// The null slot keeps later ids equal to their chunk index; Shader_Get answers null for it.
void Shader_AddEmpty() { State().table.push_back(nullptr); }

Shader* Shader_Get(int id) {
    if (!g_shaders || id < 0 || static_cast<size_t>(id) >= g_shaders->table.size()) return nullptr;
    return g_shaders->table[static_cast<size_t>(id)];
}

bool Shader_Exists(int id) { return Shader_Get(id) != nullptr; }
int Shader_Count() { return g_shaders ? static_cast<int>(g_shaders->table.size()) : 0; }

int Shader_FindByName(const char* name) {
    if (!g_shaders || !name) return -1;
    for (const Shader* s : g_shaders->table)
        if (s && s->name == name) return s->id;
    return -1;
}

namespace {
ShaderCompileFault g_compileFault = nullptr;
}  // namespace

void Shader_SetCompileFault(ShaderCompileFault fault) { g_compileFault = fault; }

bool Shader_Compile(Shader* s) {
    if (!s) return false;
    gpu::ProgramSource src;
    // Both halves of a pair must be present; a desktop vertex stage with only an ES fragment stage
    // is not mixed and falls through to the ES check.
    if (!s->sources[SHADER_SRC_VERTEX].empty() && !s->sources[SHADER_SRC_FRAGMENT].empty()) {
        src.vertex = s->sources[SHADER_SRC_VERTEX];
        src.fragment = s->sources[SHADER_SRC_FRAGMENT];
    } else if (!s->sources[SHADER_SRC_ES_VERTEX].empty() && !s->sources[SHADER_SRC_ES_FRAGMENT].empty()) {
        src.vertex = s->sources[SHADER_SRC_ES_VERTEX];
        src.fragment = s->sources[SHADER_SRC_ES_FRAGMENT];
        src.es = true;
    } else {
        return false;
    }
    // Without a device (headless runs) there is nothing to compile for.
    if (!g_D3D.device) return true;
    src.attributes = s->attributes;
    gpu::ProgramError error;
    // Destroyed before recompiling, so a recompile of a live record replaces its program.
    if (s->program) g_D3D.device->destroy(s->program);
    if (g_compileFault && g_compileFault(s->name.c_str())) {
        s->program = nullptr;
        // The forced failure reports stage 1, the fragment stage.
        error = gpu::ProgramError{1, "forced compile failure"};
    } else {
        s->program = g_D3D.device->compileProgram(src, &error);
    }
    // Failure still returns true because the entry had sources; the log and stage are stored and
    // surface when the shader is applied. An empty log gets a generic text and is not printed.
    if (!s->program) {
        if (error.log.empty()) error.log = "D3DXCompile failed - result\n";
        else if (error.stage == 0) dbg_csol->Output("Error in vertex shader \"%s\":\n\n %s\n", s->name.c_str(), error.log.c_str());
        else dbg_csol->Output("Error in fragment shader \"%s\"\n\n %s\n", s->name.c_str(), error.log.c_str());
        s->hasError = true;
        s->errorText = error.log;
        s->errorStage = error.stage;
        return true;
    }
    s->hasError = false;
    s->errorText.clear();
    namespace si = gpu::shader;
    // Resolved once per successful compile; any left at -1 make the push helpers skip that
    // uniform.
    s->matrices = Shader_FindUniform(s, si::kMatrices);
    s->lightsDirection = Shader_FindUniform(s, si::kLightsDirection);
    s->lightsPosRange = Shader_FindUniform(s, si::kLightsPosRange);
    s->lightsColour = Shader_FindUniform(s, si::kLightsColour);
    s->ambientColour = Shader_FindUniform(s, si::kAmbientColour);
    s->lightingEnabled = Shader_FindUniform(s, si::kLightingEnabled);
    s->baseTextureStage = Shader_FindSampler(s, si::kBaseTexture);
    return true;
}

int Shader_FindUniform(const Shader* s, const char* name) {
    if (!s || !s->program || !name) return -1;
    const std::vector<gpu::UniformInfo>& list = s->program->uniforms;
    // The name with "_" in front wins over the name itself.
    const std::string underscored = std::string("_") + name;
    // An underscored match returns at once; otherwise the first exact match is kept. Example:
    // ["qv_A", "_qv_A"] answers 1.
    int plain = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == underscored) return static_cast<int>(i);
        if (plain < 0 && list[i].name == name) plain = static_cast<int>(i);
    }
    return plain;
}

int Shader_FindSampler(const Shader* s, const char* name) {
    const gpu::UniformInfo* u = UniformOf(s, Shader_FindUniform(s, name));
    // The sampler's texture unit, -1 when the uniform is absent.
    return u ? u->unit : -1;
}

int GR_Shader_Selected() { return g_shaders ? g_shaders->selected : -1; }
int GR_Shader_Applied() { return g_shaders ? g_shaders->applied : -1; }

void GR_Shader_Set(int id) {
    ShaderState& st = State();
    if (id != -1 && !Shader_Exists(id)) {
        Error_Report("Illegal shader handle", false);
        return;
    }
    st.selected = id;
    // Re-selecting the applied shader does nothing, not even a flush.
    st.dirty = st.selected != st.applied;
    if (st.dirty) GR_Shader_Apply();
}

void GR_Shader_Reset() {
    // Flushes even when the selection does not change.
    GR_Draw_Flush();
    GR_Shader_Set(-1);
}

void GR_Shader_ApplyIfDirty() {
    if (g_shaders && g_shaders->dirty) GR_Shader_Apply();
}

void GR_Shader_Apply() {
    ShaderState& st = State();
    // Queued vertices are drawn under the old shader before the switch.
    GR_Draw_Flush();
    // applied is updated before the checks, so a broken shader counts as applied and is reported
    // once per apply rather than on every draw.
    st.applied = st.selected;
    st.dirty = false;
    Shader* s = Shader_Get(st.applied);
    if (!s) {
        // With no shader, the base texture goes to stage 0 and lights go through the fixed path.
        if (g_D3D.device) g_D3D.device->useProgram(nullptr);
        g_D3D.baseTextureStage = 0;
        GR_Light_Send();
        return;
    }
    if (s->hasError) {
        if (g_D3D.device) g_D3D.device->useProgram(nullptr);
        ReportBroken(s);
        return;
    }
    // Headless runs keep the bookkeeping but send nothing.
    if (!g_D3D.device) return;
    g_D3D.device->useProgram(s->program);
    if (!s->program) return;
    PushMatrices(s);
    // The engine binds its base texture to the shader's sampler unit, or 0 when it has none.
    g_D3D.baseTextureStage = s->baseTextureStage >= 0 ? s->baseTextureStage : 0;
    PushLights(s);
}

void GR_Shader_PushMatrices() {
    if (Shader* s = Applied()) PushMatrices(s);
}

bool Shader_SetUniformF(int uniform, int count, const float values[4]) {
    // Each setter writes to the applied shader only and returns false when none is applied or the
    // uniform index is invalid.
    return SetSingle(Applied(), uniform, count, values, State().floats);
}
bool Shader_SetUniformI(int uniform, int count, const int32_t values[4]) {
    return SetSingle(Applied(), uniform, count, values, State().ints);
}
bool Shader_SetUniformB(int uniform, int count, const int32_t values[4]) {
    return SetSingle(Applied(), uniform, count, values, State().ints, true);
}
bool Shader_SetUniformFArray(int uniform, int count, const float* values) {
    return SetArray(Applied(), uniform, values, count, State().floats);
}
bool Shader_SetUniformIArray(int uniform, int count, const int32_t* values) {
    return SetArray(Applied(), uniform, values, count, State().ints);
}
bool Shader_SetUniformMatrices(int uniform, int matrices, const float* values) {
    // matrices counts 4x4 matrices, 16 floats each.
    return SetArray(Applied(), uniform, values, matrices * 16, State().floats);
}

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_SHADER, Shader_FindByName), true);
}  // namespace
