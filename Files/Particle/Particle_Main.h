#pragma once
// Particle systems. First form: systems are kept with their depth and drawing records which system
// was drawn, so that the frame render can merge them by depth; no particles yet.
#include <cstdint>
#include <vector>

// Matches the embedded images whose names begin with "pt_shape_" to the particle shapes.
void Particle_FindShapeImages();

// Particle start-up; the list of particle systems emptied; the built-in shape textures (made once
// the device exists); every system and type freed (shut-down).
void Particle_Init();
void Particle_ResetList();
void Particle_CreateShapeTextures();
void Particle_FreeAll();

// Below this depth no system is left.
constexpr float kParticleNoDepth = -1000000000.0f;

int Particle_System_Create();
bool Particle_System_Exists(int id);
void Particle_System_SetDepth(int id, float depth);
void Particle_System_Destroy(int id);
// The highest system depth, or kParticleNoDepth when there is none.
float Particle_HighestDepth();
// The highest system depth below `depth`, or kParticleNoDepth.
float Particle_NextDepthBelow(float depth);
// Draws every system at the depth, in creation order.
void Particle_DrawSystemsAtDepth(float depth);
void Particle_DrawSystem(int id);
// The systems drawn since the last clear while recording is on, in order.
void Particle_DrawLogRecord(bool on);
const std::vector<int>& Particle_DrawLog();
void Particle_DrawLogClear();
