#pragma once
// Particle types, systems and emitters. Types say how particles look and behave; systems hold live
// particles in creation order with a depth, a position and a draw order; emitters are regions of a
// system that create particles in bursts or every step. All randomness goes through the runner's
// random generator in a fixed order, so a fixed seed replays particles exactly.
#include <cstdint>
#include <vector>

struct DeviceTexture;

// A system's particle array (live particles plus those made in the current pass) never grows beyond
// this many records: self-spawning types and huge bursts would otherwise run away.
constexpr int kParticleCap = 1000000;

struct CParticleType {
    int32_t sprite;
    bool animate, stretch, randomImage;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrease, sizeWiggle;
    float xScale, yScale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrease, speedWiggle;
    float dirMin, dirMax, dirIncrease, dirWiggle;
    float gravityAmount, gravityDirection;
    float angleMin, angleMax, angleIncrease, angleWiggle;
    bool angleRelative;
    int32_t colourMode;
    uint32_t colour[6];
    float alpha1, alpha2, alpha3;
    bool additive;
};

struct CParticle {
    bool alive;
    int32_t type;
    int32_t age, lifetime;
    float x, y;
    float speed, direction, angle;
    uint32_t colour;
    float alpha, size;
    int32_t startImage;
    int32_t phase;
};

struct CParticleEmitter {
    bool live;
    int32_t number;
    float xmin, xmax, ymin, ymax;
    int32_t distribution, shape;
    int32_t type;
};

struct CParticleSystem {
    std::vector<CParticle> particles;   // creation order; capacity kept between updates
    std::vector<CParticleEmitter*> emitters;
    bool oldToNew;
    float depth;
    float x, y;
    bool automaticUpdate, automaticDraw;
    int32_t elementId, layerId;
    bool destroyAtRoomEnd;
    bool capReported;   // the cap's console line was printed in this pass
};

// Run-wide life: start-up frees everything; the 14 built-in shape textures are made once the device
// exists; embedded images whose names contain "pt_shape_*" replace them when the game data has them; shut-down frees
// every system, type and texture.
void Particle_Reset();
void Particle_CreateTextures();
void Particle_FindShapeImages();
void Particle_Shutdown();

// The value between min and max for a distribution (0 linear, 1 gaussian, 2 inverse gaussian);
// min itself, with no draw, when the range is not above 0.
float Particle_RandomInRange(float min, float max, int distribution);
// The wiggle wave: from −1 up to +1 and back over `period` steps.
float Particle_Wiggle(int n, int period);

// Types.
int Particle_TypeCreate();
void Particle_TypeDestroy(int type);
bool Particle_TypeExists(int type);
void Particle_TypeClear(int type);
CParticleType* Particle_TypeFind(int type);
void Particle_FreeAllTypes();
void Particle_TypeShape(int type, int shape);
void Particle_TypeSprite(int type, int sprite, bool animate, bool stretch, bool random);
void Particle_TypeSize(int type, float minimum, float maximum, float increase, float wiggle);
void Particle_TypeScale(int type, float xscale, float yscale);
void Particle_TypeOrientation(int type, float minimum, float maximum, float increase, float wiggle, bool relative);
void Particle_TypeColour1(int type, uint32_t colour);
void Particle_TypeColour2(int type, uint32_t colour1, uint32_t colour2);
void Particle_TypeColour3(int type, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void Particle_TypeColourMix(int type, uint32_t colour1, uint32_t colour2);
void Particle_TypeColourRGB(int type, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
void Particle_TypeColourHSV(int type, float hmin, float hmax, float smin, float smax, float vmin, float vmax);
void Particle_TypeAlpha3(int type, float alpha1, float alpha2, float alpha3);
void Particle_TypeAlpha2(int type, float start, float end);
void Particle_TypeAlpha1(int type, float alpha);
void Particle_TypeBlend(int type, bool additive);
void Particle_TypeLife(int type, int minimum, int maximum);
void Particle_TypeSpeed(int type, float minimum, float maximum, float increase, float wiggle);
void Particle_TypeDirection(int type, float minimum, float maximum, float increase, float wiggle);
void Particle_TypeGravity(int type, float amount, float direction);
void Particle_TypeStep(int type, int count, int stepType);
void Particle_TypeDeath(int type, int count, int deathType);

// Systems. Without layers only the depth is kept; the layer id and persistence are kept for the
// room integration.
int Particle_SystemCreate(int layer = -1, bool persistent = true);
void Particle_SystemDestroy(int system);
bool Particle_SystemExists(int system);
CParticleSystem* Particle_SystemFind(int system);
void Particle_SystemClear(int system);
void Particle_SystemDrawOrder(int system, bool oldToNew);
void Particle_SystemDepth(int system, float depth);
void Particle_SystemPosition(int system, float x, float y);
// Whether the run loop updates (draws) the system once per step (frame); on for a new system; a
// system that does not exist is ignored and answers false.
void Particle_SystemAutomaticUpdate(int system, bool on);
bool Particle_SystemGetAutomaticUpdate(int system);
void Particle_SystemAutomaticDraw(int system, bool on);
int Particle_SystemGetLayer(int system);
// Records the layer the system belongs to.
void Particle_SystemLayer(int system, int layer);
void Particle_SystemUpdate(int system);
void Particle_DestroyAllSystems();
// Once per step after the end-step events: every existing system with automatic update, in index order.
void Particle_UpdateAll();

// Particles.
void Particle_Create(int system, float x, float y, int type, int n);
void Particle_CreateColour(int system, float x, float y, int type, uint32_t colour, int n);
void Particle_ClearParticles(int system);
int Particle_Count(int system);

// Emitters.
int Particle_EmitterCreate(int system);
void Particle_EmitterDestroy(int system, int emitter);
void Particle_EmitterDestroyAll(int system);
bool Particle_EmitterExists(int system, int emitter);
void Particle_EmitterClear(int system, int emitter);
void Particle_EmitterRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                            int distribution);
void Particle_EmitterBurst(int system, int emitter, int type, int n);
void Particle_EmitterStream(int system, int emitter, int type, int n);

// Rooms with layers: systems are particle-system elements of the current room's layers. The room
// module, which owns the layers, installs these at start-up.
struct ParticleLayerHooks {
    // A new element for the system on a dynamic layer at the depth; its id, or -1.
    int (*addAtDepth)(int system, int depth);
    // A new element for the system on the layer of the target room (at depth 0 in the current room when
    // the target room is another); its id and the depth of the layer it joined; -1 when refused, -2 when
    // the layer does not exist.
    int (*addToLayer)(int system, int layer, float* depth);
    // Deletes the element from the current room.
    void (*deleteElement)(int element);
};
extern ParticleLayerHooks g_ParticleLayerHooks;
// Room start with layers: every system without an element gets one, on its layer when the room has
// it, else at its depth. Room end: every element is taken off, and systems made for a layer as not
// persistent are freed.
void Particle_RoomStartLayers();
void Particle_RoomEnd();

// Drawing. Below this depth no system is left.
constexpr float kParticleNoDepth = -1000000000.0f;
// Draws the system's particles in its draw order, whatever its automatic-draw flag.
void Particle_SystemDraw(int system);
// The greatest depth among existing systems with automatic draw, or kParticleNoDepth.
float Particle_MaxSystemDepth();
// The greatest such depth strictly below `depth`, or kParticleNoDepth.
float Particle_NextSystemDepth(float depth);
// Draws, in index order, every existing system with automatic draw within 0.01 of the depth.
void Particle_DrawSystemsAtDepth(float depth);
// A layer's particle-system element: drawn when the system exists and has automatic draw.
void Particle_DrawLayerElement(int system);
// The built-in texture of a shape 0–13, or null before the device made them.
DeviceTexture* Particle_ShapeTexture(int shape);

// Effects: the scripts' ready-made particle effects. They need the current room's size, the game's
// speed (the room speed, or the frame timer's rate with layers) and the measured frames per second;
// the run loop, which owns them, installs the query at start-up.
struct EffectRoomInfo {
    int width, height;
    int gameSpeed;
    int fps;
};
extern EffectRoomInfo (*g_EffectRoomQuery)();
// The factor speeds are multiplied by and lifetimes divided by, so that effects look the same at
// any game speed: 30 / speed or 30 / fps when both exceed 30, else 1.
float Effect_SpeedFactor();
void Effect_Create(bool below, int kind, float x, float y, int size, uint32_t colour);
// Removes the particles of both effect systems (effect_clear and every room start).
void Effect_Clear();
