#pragma once
// The shader table: programs from the game data, compiled by the device at load time, selected by
// scripts and layers, and their uniforms. While a shader is applied its engine uniforms (the five
// matrices, the light table) follow the engine's state.
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {
struct Program;
}

// Source slots of an entry.
enum : int {
    SHADER_SRC_ES_VERTEX = 0,
    SHADER_SRC_ES_FRAGMENT,
    SHADER_SRC_VERTEX,
    SHADER_SRC_FRAGMENT,
    SHADER_SRC_HLSL9_VERTEX,
    SHADER_SRC_HLSL9_FRAGMENT,
    SHADER_SRC_HLSL11_VERTEX,
    SHADER_SRC_HLSL11_FRAGMENT,
    SHADER_SOURCES
};

struct Shader {
    int id = -1;
    std::string name;
    int type = 0;
    std::string sources[SHADER_SOURCES];
    uint32_t blobOffset[6] = {}, blobSize[6] = {};   // kept, not used
    std::vector<std::string> attributes;
    bool hasError = false;
    std::string errorText;
    int errorStage = 0;                // 0 vertex, 1 fragment
    gpu::Program* program = nullptr;   // null until compiled
    // Engine uniforms (uniform indices, -1 when absent) and the base texture's sampler stage.
    int baseTextureStage = -1;
    int matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1, ambientColour = -1,
        lightingEnabled = -1;
};

void GR_Shader_Init();
// Frees every shader and its program (before the device goes).
void GR_Shader_Release();
// Drops the device programs when the device goes; the records stay.
void GR_Shader_ReleasePrograms();

// Frees every shader record.
void Shader_FreeAll();
// Appends a record (its id is its index) and answers it.
Shader* Shader_Add(Shader&& fields);
// Appends an empty slot (an absent entry of the chunk).
void Shader_AddEmpty();
Shader* Shader_Get(int id);
bool Shader_Exists(int id);
int Shader_Count();
int Shader_FindByName(const char* name);
// Compiles the GLSL pair (the ES pair when the desktop one is missing). False when the entry has
// neither pair: nothing was compiled and no error text was made.
bool Shader_Compile(Shader* shader);
// Test hook: a shader the predicate names fails to compile as a device refusal would (null: none).
using ShaderCompileFault = bool (*)(const char* name);
void Shader_SetCompileFault(ShaderCompileFault fault);

// -1 selects none; a bad id reports "Illegal shader handle" and changes nothing.
void GR_Shader_Set(int id);
void GR_Shader_Reset();
void GR_Shader_Apply();
int GR_Shader_Selected();
int GR_Shader_Applied();
// Flushes and applies a selection that is not applied yet (before uniform writes).
void GR_Shader_ApplyIfDirty();
// Pushes the stored matrices to the applied shader's qv_Matrices (every matrix store).
void GR_Shader_PushMatrices();

int Shader_FindUniform(const Shader* shader, const char* name);
int Shader_FindSampler(const Shader* shader, const char* name);
// On the applied shader: count values (1-4) into the uniform's first register, the rest zero.
bool Shader_SetUniformF(int uniform, int count, const float values[4]);
bool Shader_SetUniformI(int uniform, int count, const int32_t values[4]);
bool Shader_SetUniformB(int uniform, int count, const int32_t values[4]);
bool Shader_SetUniformFArray(int uniform, int count, const float* values);
bool Shader_SetUniformIArray(int uniform, int count, const int32_t* values);
bool Shader_SetUniformMatrices(int uniform, int matrices, const float* values);
