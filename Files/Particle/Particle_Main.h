#pragma once
// Particle systems. First form: systems are kept with their depth and drawing records which system
// was drawn, so that the frame render can merge them by depth; no particles yet.
#include <cstdint>
#include <string>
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
// Whether the run loop updates the system once per step (on for a new system); a system that does
// not exist is ignored and answers false.
void Particle_System_SetAutomaticUpdate(int id, bool on);
bool Particle_System_AutomaticUpdate(int id);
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

// First form of particle types, emitters and effects: indices are handed out and every call is kept
// as a line of text ("name arg arg ...") until the particle simulation lands; nothing is simulated.
void Particle_SystemClear(int system);
void Particle_ParticlesClear(int system);
int Particle_TypeCreate();
void Particle_TypeShape(int type, int shape);
void Particle_TypeSprite(int type, int sprite, bool animate, bool stretch, bool random);
void Particle_TypeSize(int type, float minimum, float maximum, float increase, float wiggle);
void Particle_TypeColour2(int type, int colour1, int colour2);
void Particle_TypeColourMix(int type, int colour1, int colour2);
void Particle_TypeAlpha2(int type, float start, float end);
void Particle_TypeLife(int type, int minimum, int maximum);
void Particle_TypeSpeed(int type, float minimum, float maximum, float increase, float wiggle);
void Particle_TypeDirection(int type, float minimum, float maximum, float increase, float wiggle);
void Particle_TypeGravity(int type, float amount, float direction);
void Particle_TypeStep(int type, int count, int stepType);
void Particle_TypeDeath(int type, int count, int deathType);
int Particle_EmitterCreate(int system);
void Particle_EmitterDestroy(int system, int emitter);
void Particle_EmitterRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                            int distribution);
void Particle_EmitterBurst(int system, int emitter, int type, int count);
void Particle_EmitterStream(int system, int emitter, int type, int count);
void Effect_Create(bool below, int kind, float x, float y, int size, uint32_t colour);
const std::vector<std::string>& Particle_CallLog();
void Particle_CallLogClear();
