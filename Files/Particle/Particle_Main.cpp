/*
 * Runs the particle engine. Types and systems live in two index tables whose freed slots are
 * reused, and each system owns its particles and emitters. An update ages particles and spawns
 * their step and death children, moves them, then recomputes size, colour and alpha, and finally
 * lets each live emitter with a stream count burst. Drawing walks a system's particles in its
 * chosen order and uses a sprite, a named shape image or a built-in shape texture. In layer mode
 * with the hooks present, systems are placed as layer elements; the effect functions reconfigure a
 * fixed set of 35 types and emit into two shared systems.
 */
#include "Particle/Particle_Main.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Random.h"

namespace {

// Shape indices 0 .. 13 index both shape tables and kShapeNames.
constexpr int kShapeCount = 14;
// π / 180.
constexpr float kDegToRad = 0.017453292f;

std::vector<CParticleType*> g_types;
std::vector<CParticleSystem*> g_systems;
// Built-in textures, one per shape; drawing uses one only when no named image was found for the
// shape.
DeviceTexture* g_shapeTextures[kShapeCount] = {};
// Images found by name in the game data; drawing prefers them over the built-in textures.
TexturePageEntry* g_shapeImages[kShapeCount] = {};
// The systems effects draw into, made on the first effect.
int g_effectBelow = -1, g_effectAbove = -1;
// Set once g_effectTypes holds created types; freeing all types resets it so the effects make new
// ones.
bool g_effectTypesMade = false;

const char* const kShapeNames[kShapeCount] = {
    "pt_shape_pixel",  "pt_shape_disk",  "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};

// Reuses the lowest empty slot, so a destroyed type's or system's index is handed out again, and
// appends only when no slot is free; slots {A, null, C} give index 1.
template <typename T>
int TakeSlot(std::vector<T*>& table, T* record) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i] = record;
            return static_cast<int>(i);
        }
    table.push_back(record);
    return static_cast<int>(table.size() - 1);
}

// Null both for an index out of range and for an empty slot, so one check in each caller covers
// both cases.
template <typename T>
T* Slot(const std::vector<T*>& table, int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
    return table[static_cast<size_t>(index)];
}

// Zeroes the whole type, then sets the fields whose zero would be wrong; the blend flag is saved
// first and restored, so clearing a type keeps it additive.
void TypeDefaults(CParticleType& t) {
    const bool additive = t.additive;
    std::memset(&t, 0, sizeof t);
    t.sprite = -1;
    t.animate = true;
    t.sizeMin = t.sizeMax = 1;
    t.xScale = t.yScale = 1;
    t.lifeMin = t.lifeMax = 100;
    t.gravityDirection = 270;
    t.colour[0] = t.colour[1] = t.colour[2] = 0xFFFFFF;
    t.alpha1 = t.alpha2 = t.alpha3 = 1;
    t.additive = additive;
}

// Layer placement happens only in layer mode with the add-at-depth hook installed; otherwise
// systems never hold an element.
bool Layered() { return g_General.layerMode && g_ParticleLayerHooks.addAtDepth; }

// elementId -1 means no element, and it is reset even without layer mode so that rule always
// holds.
void DeleteElement(CParticleSystem& s) {
    if (s.elementId >= 0 && Layered()) g_ParticleLayerHooks.deleteElement(s.elementId);
    s.elementId = -1;
}

// The system's element on its layer, or (layer missing, in another room or refusing) at its depth.
void PlaceOnLayer(CParticleSystem& s, int index) {
    // The hook may write a depth back, which is kept only on success; otherwise the system is
    // added at its own depth, truncated to an int.
    float depth = s.depth;
    int id = g_ParticleLayerHooks.addToLayer(index, s.layerId, &depth);
    if (id >= 0) s.depth = depth;
    else id = g_ParticleLayerHooks.addAtDepth(index, static_cast<int>(s.depth));
    s.elementId = id;
}

// Drops the element, particles and emitters and restores the initial settings; creation sets
// elementId to -1 before calling it, because DeleteElement reads that field.
void SystemDefaults(CParticleSystem& s) {
    DeleteElement(s);
    s.particles.clear();
    for (CParticleEmitter* e : s.emitters) delete e;
    s.emitters.clear();
    s.oldToNew = true;
    s.depth = 0;
    s.x = s.y = 0;
    s.automaticUpdate = s.automaticDraw = true;
    // The layer is forgotten too, so a cleared system is placed at depth 0 at the next room start
    // in layer mode.
    s.elementId = s.layerId = -1;
    s.destroyAtRoomEnd = false;
    s.capReported = false;
}

// Channel by channel merge, each rounded to nearest with ties to even.
uint32_t ComputeColour(const CParticleType& t, const CParticle& p, uint32_t current) {
    // For an aging particle, mode 1 blends colour 0 to colour 1 over the lifetime, and mode 2 goes
    // from 0 to 1 in the first half and from 1 to 2 in the second; other modes keep the current
    // colour. In mode 2, age 30 of life 40 gives v = 1.5, half way from colour 1 to colour 2.
    if (p.age > 0 && p.lifetime > 0) {
        const float age = static_cast<float>(p.age), life = static_cast<float>(p.lifetime);
        if (t.colourMode == 1) return GR_Colour_Merge(t.colour[0], t.colour[1], std::min(age / life, 1.0f));
        if (t.colourMode == 2) {
            const float v = 2.0f * age / life;
            // v exceeds 2 only when age passes the lifetime, and the colour then stays at colour
            // 2.
            if (v > 2) return GR_Colour_Merge(t.colour[1], t.colour[2], 1);
            if (v >= 1) return GR_Colour_Merge(t.colour[1], t.colour[2], v - 1);
            return GR_Colour_Merge(t.colour[0], t.colour[1], v);
        }
        return current;
    }
    // At age 0, as InitParticle calls it, the starting colour is picked by mode.
    switch (t.colourMode) {
        case 3: case 4: {
            uint32_t c[3];
            // Each channel is drawn between colour[2i] and colour[2i + 1] and only its low byte is
            // kept. Mode 3 packs the channels red-low; mode 4 passes them to GR_Colour_FromHSV.
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<uint32_t>(static_cast<int64_t>(Particle_RandomInRange(
                           static_cast<float>(t.colour[2 * i]), static_cast<float>(t.colour[2 * i + 1]), 0))) & 0xFF;
            if (t.colourMode == 3) return c[0] | c[1] << 8 | c[2] << 16;
            return GR_Colour_FromHSV(GR_Colour_MakeTriple(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                                          static_cast<uint8_t>(c[2])));
        }
        // A random point between the two colours, chosen once at birth.
        case 5: return GR_Colour_Merge(t.colour[0], t.colour[1], static_cast<float>(Random_NextReal(1)));
        // Mode 0, and modes 1 and 2 at birth, start at colour 0.
        default: return t.colour[0];
    }
}

// Room for one more particle within the cap; the first refusal of a pass prints one console line.
bool MakeRoom(CParticleSystem& s) {
    // capReported is cleared at the start of each Particle_SystemUpdate, so the refusal line
    // appears once until the system's next update.
    std::vector<CParticle>& a = s.particles;
    if (a.size() >= static_cast<size_t>(kParticleCap)) {
        if (!s.capReported && dbg_csol)
            dbg_csol->Output("particle system holds %d particles: further particles are dropped\n", kParticleCap);
        s.capReported = true;
        return false;
    }
    // At least a hundred more; large arrays grow by half so that a pass making many particles one
    // by one does not copy the array each hundred.
    if (a.size() == a.capacity()) a.reserve(std::min<size_t>(std::max(a.size() + 100, a.size() + a.size() / 2), kParticleCap));
    return true;
}

// Speed, direction, angle, lifetime and size are drawn uniformly from the type's ranges, and an
// empty range gives its minimum. Lifetime is truncated, so a draw of 12.7 lives 12 steps.
void InitParticle(CParticle& p, const CParticleType& t, int type, float x, float y) {
    p.alive = true;
    p.type = type;
    p.x = x;
    p.y = y;
    p.speed = Particle_RandomInRange(t.speedMin, t.speedMax, 0);
    p.direction = Particle_RandomInRange(t.dirMin, t.dirMax, 0);
    p.angle = Particle_RandomInRange(t.angleMin, t.angleMax, 0);
    p.lifetime = static_cast<int32_t>(Particle_RandomInRange(static_cast<float>(t.lifeMin),
                                                             static_cast<float>(t.lifeMax), 0));
    p.age = 0;
    // Age is 0 here, so ComputeColour takes its birth branch.
    p.colour = ComputeColour(t, p, 0);
    p.alpha = t.alpha1;
    p.size = Particle_RandomInRange(t.sizeMin, t.sizeMax, 0);
    // A random start frame; drawing takes it modulo the sprite's frame count.
    p.startImage = t.randomImage ? static_cast<int32_t>(Random_NextInt(10000)) : 0;
    // The phase offsets the wiggles, so particles of one type do not wiggle in step.
    p.phase = static_cast<int32_t>(Random_NextInt(100000));
}

// Creates n particles of an existing type; returns how many were made (the cap may stop it).
int CreateIn(CParticleSystem& s, float x, float y, int type, int n) {
    // For an unknown type nothing is made and 0 is returned.
    const CParticleType* t = Slot(g_types, type);
    if (!t) return 0;
    int made = 0;
    for (; made < n; ++made) {
        // The cap can end the loop early, and made then counts only the particles actually added.
        if (!MakeRoom(s)) break;
        // emplace_back may move the array, so only back() is used after it.
        s.particles.emplace_back();
        InitParticle(s.particles.back(), *t, type, x, y);
    }
    return made;
}

// Turns a screen velocity, with y pointing down, into a direction in 0 .. 360 degrees,
// counter-clockwise from the right. With vx = 1 and vy = -1, atan2 gives -45°, so the direction is
// 45; vx = 1 and vy = 1 give 315. Pure vertical motion gives 270 downward and 90 upward, and zero
// velocity gives 0.
float VectorToMotion(float vx, float vy) {
    float d;
    if (vx != 0) {
        const float a = std::atan2(vy, vx) * (180.0f / 3.14159265f);
        d = a <= 0 ? -a : 360.0f - a;
    } else if (vy > 0) {
        d = 270;
    } else if (vy < 0) {
        d = 90;
    } else {
        d = 0;
    }
    return d - 360.0f * std::floor(d / 360.0f);
}

// Ages each particle. One that reaches its lifetime dies and may spawn its death type; the others
// may spawn their step type. Children are appended to the same array, and the loop rereads size(),
// so children are aged in this pass too.
void LifeStep(CParticleSystem& s) {
    for (size_t i = 0; i < s.particles.size(); ++i) {
        CParticle& p = s.particles[i];
        ++p.age;
        const int type = p.type;
        // Type and position are copied before any CreateIn, because appending can move the array
        // and leave p dangling.
        const float x = p.x, y = p.y;
        const CParticleType* t = Slot(g_types, type);
        if (p.age >= p.lifetime) {
            p.alive = false;
            if (!t) continue;
            int n = t->deathNumber;
            // A negative number is a chance of one in its magnitude, as for the step number.
            if (n < 0) n = static_cast<int>(Random_NextReal(1) * -static_cast<double>(n)) == 0 ? 1 : 0;
            if (n > 0) CreateIn(s, x, y, t->deathType, n);
            continue;
        }
        if (!t) continue;
        int n = t->stepNumber;
        // A negative count is a chance: with -4, the draw scaled by 4 and truncated gives one
        // particle only when it is 0, about one step in four.
        if (n < 0) n = static_cast<int>(Random_NextReal(1) * -static_cast<double>(n)) == 0 ? 1 : 0;
        else if (n > 0 && t->stepType == type) {
            // This check applies only to positive counts, so a chance count of the particle's own
            // type still spawns.
            Error_Report("Error: a particle cannot spawn another of the same type", false);
            continue;
        }
        if (n > 0) CreateIn(s, x, y, t->stepType, n);
    }
    // Dead particles are removed only after the loop, so indices stay valid while children are
    // appended.
    s.particles.erase(std::remove_if(s.particles.begin(), s.particles.end(), [](const CParticle& p) { return !p.alive; }),
                      s.particles.end());
}

void MotionStep(CParticleSystem& s) {
    for (CParticle& p : s.particles) {
        const CParticleType* t = Slot(g_types, p.type);
        if (!t) continue;
        p.speed += t->speedIncrease;
        // Speed never drops below zero, so a negative increase stops a particle rather than
        // reversing it.
        if (p.speed < 0) p.speed = 0;
        p.direction += t->dirIncrease;
        p.angle += t->angleIncrease;
        // Gravity adds a fixed vector to the motion vector each step, and the sum becomes the new
        // speed and direction. Speed 0 with gravity 0.5 at 270 gives speed 0.5 moving down.
        if (t->gravityAmount != 0) {
            const float g = t->gravityAmount, gd = t->gravityDirection * kDegToRad, d = p.direction * kDegToRad;
            const float vx = p.speed * std::cos(d) + g * std::cos(gd);
            const float vy = -p.speed * std::sin(d) - g * std::sin(gd);
            p.speed = std::sqrt(vx * vx + vy * vy);
            p.direction = VectorToMotion(vx, vy);
        }
        // The wiggles offset only this step's movement, not the stored direction and speed;
        // different periods and phase multipliers keep the properties out of step with each other.
        const float d = p.direction + t->dirWiggle * Particle_Wiggle(p.age + 3 * p.phase, 24);
        const float sp = p.speed + t->speedWiggle * Particle_Wiggle(p.age + 4 * p.phase, 20);
        p.x += sp * std::cos(d * kDegToRad);
        // Screen y grows downward, hence the minus.
        p.y -= sp * std::sin(d * kDegToRad);
    }
}

void LooksStep(CParticleSystem& s) {
    for (CParticle& p : s.particles) {
        const CParticleType* t = Slot(g_types, p.type);
        if (!t) continue;
        p.size += t->sizeIncrease;
        if (p.size < 0) p.size = 0;
        p.colour = ComputeColour(*t, p, p.colour);
        if (p.lifetime > 0) {
            const float v = 2.0f * static_cast<float>(p.age) / static_cast<float>(p.lifetime);
            // Alpha runs from alpha1 to alpha2 over the first half of life and from alpha2 to
            // alpha3 over the second. At age 15 of 20, v = 1.5 and alpha = 0.5 × alpha2 + 0.5 ×
            // alpha3.
            p.alpha = v < 1 ? (1 - v) * t->alpha1 + v * t->alpha2 : (2 - v) * t->alpha2 + (v - 1) * t->alpha3;
        } else {
            // A lifetime of 0 or less takes the middle alpha.
            p.alpha = t->alpha2;
        }
    }
}

// Leaves the layer element alone; Particle_SystemDestroy calls DeleteElement before this.
void FreeSystem(CParticleSystem* s) {
    if (!s) return;
    for (CParticleEmitter* e : s->emitters) delete e;
    delete s;
}

}  // namespace

// Systems are destroyed first, then types.
void Particle_Reset() {
    Particle_DestroyAllSystems();
    Particle_FreeAllTypes();
}

void Particle_CreateTextures() {
    for (int i = 0; i < kShapeCount; ++i)
        g_shapeTextures[i] = GR_Texture_CreateBuiltin(i + 1);
}

void Particle_FindShapeImages() {
    // The first image whose name contains the shape's name: game data may decorate the names.
    for (int i = 0; i < kShapeCount; ++i) {
        EmbeddedImage* e = GR_EmbeddedImage_Find(kShapeNames[i], true);
        // A shape whose image was not found keeps null and is drawn with its built-in texture.
        g_shapeImages[i] = e ? e->entry : nullptr;
    }
}

void Particle_Shutdown() {
    Particle_Reset();
    // The textures belong to the device's texture list, which frees them with the device.
    for (DeviceTexture*& t : g_shapeTextures) t = nullptr;
    for (TexturePageEntry*& e : g_shapeImages) e = nullptr;
}

DeviceTexture* Particle_ShapeTexture(int shape) {
    return shape >= 0 && shape < kShapeCount ? g_shapeTextures[shape] : nullptr;
}

// Distribution 1 or 2 draws x from a normal curve cut to -3 .. 3 by rejection: x is uniform there
// and kept with probability exp(-x²/2). Distribution 1 maps -3 .. 3 onto min .. max, centred.
// Distribution 2 moves the negative half up by 6, so values crowd at both ends. x = -1 gives 1/3
// of the way for 1 and 5/6 for 2; any other distribution value is uniform.
float Particle_RandomInRange(float min, float max, int distribution) {
    const float r = max - min;
    // An empty or reversed range returns min, so 5 .. 2 gives 5; the negated test also catches
    // NaN.
    if (!(r > 0)) return min;
    if (distribution == 1 || distribution == 2) {
        float x;
        for (;;) {
            x = (static_cast<float>(Random_NextReal(1)) - 0.5f) * 6.0f;
            const float p = std::exp(-x * x / 2.0f);
            if (static_cast<float>(Random_NextReal(1)) < p) break;
        }
        if (distribution == 1) return min + (x + 3.0f) / 6.0f * r;
        if (x < 0) x += 6.0f;
        return min + x / 6.0f * r;
    }
    return min + static_cast<float>(Random_NextReal(1)) * r;
}

// A triangle wave over period steps, from -1 up to 1 and back, made by scaling n % period to 0 ..
// 4 and folding above 2. With period 20: n = 0 gives -1, 5 gives 0, 10 gives 1 and 15 gives 0. A
// negative n gives values below -1.
float Particle_Wiggle(int n, int period) {
    float v = static_cast<float>(n % period) * 4.0f / static_cast<float>(period);
    if (v > 2) v = 4 - v;
    return v - 1;
}

// ---- types ----

int Particle_TypeCreate() {
    // Zeroed before TypeDefaults because it reads the additive flag before clearing, so a new type
    // starts non-additive.
    CParticleType* t = new CParticleType;
    std::memset(t, 0, sizeof *t);
    TypeDefaults(*t);
    return TakeSlot(g_types, t);
}

void Particle_TypeDestroy(int type) {
    if (CParticleType* t = Slot(g_types, type)) {
        delete t;
        // The freed slot may be handed to the next created type, and particles still holding this
        // index then follow that new type.
        g_types[static_cast<size_t>(type)] = nullptr;
    }
}

bool Particle_TypeExists(int type) { return Slot(g_types, type) != nullptr; }
CParticleType* Particle_TypeFind(int type) { return Slot(g_types, type); }

void Particle_TypeClear(int type) {
    if (CParticleType* t = Slot(g_types, type)) TypeDefaults(*t);
}

void Particle_FreeAllTypes() {
    for (CParticleType* t : g_types) delete t;
    std::vector<CParticleType*>().swap(g_types);
    // The effect types were among those freed, so the next effect must create them again.
    g_effectTypesMade = false;
}

// Declares t and returns from the setter when the type does not exist, so every setter below
// ignores unknown types without a message.
#define WITH_TYPE(type) \
    CParticleType* t = Slot(g_types, type); \
    if (!t) return

void Particle_TypeShape(int type, int shape) {
    WITH_TYPE(type);
    t->shape = shape;
    // A shape drops any sprite, because drawing prefers a sprite when one is set.
    t->sprite = -1;
}
void Particle_TypeSprite(int type, int sprite, bool animate, bool stretch, bool random) {
    WITH_TYPE(type);
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomImage = random;
}
void Particle_TypeSize(int type, float minimum, float maximum, float increase, float wiggle) {
    WITH_TYPE(type);
    t->sizeMin = minimum;
    t->sizeMax = maximum;
    t->sizeIncrease = increase;
    t->sizeWiggle = wiggle;
}
void Particle_TypeScale(int type, float xscale, float yscale) {
    WITH_TYPE(type);
    t->xScale = xscale;
    t->yScale = yscale;
}
void Particle_TypeOrientation(int type, float minimum, float maximum, float increase, float wiggle, bool relative) {
    WITH_TYPE(type);
    t->angleMin = minimum;
    t->angleMax = maximum;
    t->angleIncrease = increase;
    t->angleWiggle = wiggle;
    t->angleRelative = relative;
}
// Each colour setter also sets the mode that ComputeColour switches on.
void Particle_TypeColour1(int type, uint32_t colour) {
    WITH_TYPE(type);
    t->colourMode = 0;
    t->colour[0] = colour;
}
void Particle_TypeColour2(int type, uint32_t colour1, uint32_t colour2) {
    WITH_TYPE(type);
    t->colourMode = 1;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}
void Particle_TypeColour3(int type, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
    WITH_TYPE(type);
    t->colourMode = 2;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
    t->colour[2] = colour3;
}
void Particle_TypeColourMix(int type, uint32_t colour1, uint32_t colour2) {
    WITH_TYPE(type);
    t->colourMode = 5;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}
// Channel ranges are stored as min, max pairs in colour[0 .. 5] and read pairwise at birth.
void Particle_TypeColourRGB(int type, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax) {
    WITH_TYPE(type);
    t->colourMode = 3;
    const int v[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
    for (int i = 0; i < 6; ++i) t->colour[i] = static_cast<uint32_t>(v[i]);
}
void Particle_TypeColourHSV(int type, float hmin, float hmax, float smin, float smax, float vmin, float vmax) {
    WITH_TYPE(type);
    t->colourMode = 4;
    const float v[6] = {hmin, hmax, smin, smax, vmin, vmax};
    // HSV values are truncated to integers before they are stored.
    for (int i = 0; i < 6; ++i) t->colour[i] = static_cast<uint32_t>(static_cast<int64_t>(v[i]));
}
void Particle_TypeAlpha3(int type, float alpha1, float alpha2, float alpha3) {
    WITH_TYPE(type);
    t->alpha1 = alpha1;
    t->alpha2 = alpha2;
    t->alpha3 = alpha3;
}
// Two alphas become three, with their mean in the middle: 0.6 to 0 gives 0.6, 0.3, 0, and the fade
// stays linear over the whole life.
void Particle_TypeAlpha2(int type, float start, float end) { Particle_TypeAlpha3(type, start, (start + end) / 2, end); }
void Particle_TypeAlpha1(int type, float alpha) { Particle_TypeAlpha3(type, alpha, alpha, alpha); }
void Particle_TypeBlend(int type, bool additive) {
    WITH_TYPE(type);
    t->additive = additive;
}
void Particle_TypeLife(int type, int minimum, int maximum) {
    WITH_TYPE(type);
    t->lifeMin = minimum;
    t->lifeMax = maximum;
}
void Particle_TypeSpeed(int type, float minimum, float maximum, float increase, float wiggle) {
    WITH_TYPE(type);
    t->speedMin = minimum;
    t->speedMax = maximum;
    t->speedIncrease = increase;
    t->speedWiggle = wiggle;
}
void Particle_TypeDirection(int type, float minimum, float maximum, float increase, float wiggle) {
    WITH_TYPE(type);
    t->dirMin = minimum;
    t->dirMax = maximum;
    t->dirIncrease = increase;
    t->dirWiggle = wiggle;
}
void Particle_TypeGravity(int type, float amount, float direction) {
    WITH_TYPE(type);
    t->gravityAmount = amount;
    t->gravityDirection = direction;
}
// count is particles per step, or with a negative value a one-in-|count| chance of one particle.
void Particle_TypeStep(int type, int count, int stepType) {
    WITH_TYPE(type);
    t->stepNumber = count;
    t->stepType = stepType;
}
void Particle_TypeDeath(int type, int count, int deathType) {
    WITH_TYPE(type);
    t->deathNumber = count;
    t->deathType = deathType;
}

#undef WITH_TYPE

// ---- systems ----

int Particle_SystemCreate(int layer, bool persistent) {
    CParticleSystem* s = new CParticleSystem;
    // Must be -1 before SystemDefaults, which reads it through DeleteElement.
    s->elementId = -1;
    SystemDefaults(*s);
    const int index = TakeSlot(g_systems, s);
    // Without layer mode the system gets no element, and destroyAtRoomEnd stays false from the
    // defaults.
    if (!Layered()) return index;
    if (layer < 0) {
        // A negative layer places the system at depth 0.
        s->elementId = g_ParticleLayerHooks.addAtDepth(index, 0);
    } else {
        float depth = 0;
        const int id = g_ParticleLayerHooks.addToLayer(index, layer, &depth);
        // When the hook refuses the layer, the system and its slot are freed, and -1 reports the
        // failure.
        if (id < 0) {
            delete s;
            g_systems[static_cast<size_t>(index)] = nullptr;
            return -1;
        }
        s->elementId = id;
        s->layerId = layer;
        s->depth = depth;
    }
    s->destroyAtRoomEnd = !persistent;
    return index;
}

void Particle_SystemDestroy(int system) {
    if (CParticleSystem* s = Slot(g_systems, system)) {
        DeleteElement(*s);
        FreeSystem(s);
        g_systems[static_cast<size_t>(system)] = nullptr;
    }
}

bool Particle_SystemExists(int system) { return Slot(g_systems, system) != nullptr; }
CParticleSystem* Particle_SystemFind(int system) { return Slot(g_systems, system); }

void Particle_SystemClear(int system) {
    if (CParticleSystem* s = Slot(g_systems, system)) SystemDefaults(*s);
}

void Particle_SystemDrawOrder(int system, bool oldToNew) {
    if (CParticleSystem* s = Slot(g_systems, system)) s->oldToNew = oldToNew;
}
void Particle_SystemDepth(int system, float depth) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    s->depth = depth;
    if (!Layered()) return;
    DeleteElement(*s);
    s->layerId = -1;
    // Any layer is dropped; the system is placed at this depth, truncated to an int.
    s->elementId = g_ParticleLayerHooks.addAtDepth(system, static_cast<int>(depth));
}
void Particle_SystemPosition(int system, float x, float y) {
    if (CParticleSystem* s = Slot(g_systems, system)) {
        s->x = x;
        s->y = y;
    }
}
void Particle_SystemAutomaticUpdate(int system, bool on) {
    if (CParticleSystem* s = Slot(g_systems, system)) s->automaticUpdate = on;
}
bool Particle_SystemGetAutomaticUpdate(int system) {
    const CParticleSystem* s = Slot(g_systems, system);
    return s && s->automaticUpdate;
}
void Particle_SystemAutomaticDraw(int system, bool on) {
    if (CParticleSystem* s = Slot(g_systems, system)) s->automaticDraw = on;
}
void Particle_SystemLayer(int system, int layer) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    // Stored even without layer mode, for Particle_RoomStartLayers and the getter.
    s->layerId = layer;
    if (!Layered()) return;
    DeleteElement(*s);
    PlaceOnLayer(*s, system);
}

// Places only systems without an element, such as those whose elements Particle_RoomEnd removed;
// systems that kept an element are left alone.
void Particle_RoomStartLayers() {
    if (!Layered()) return;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem* s = g_systems[i];
        if (!s || s->elementId >= 0) continue;
        if (s->layerId >= 0) PlaceOnLayer(*s, static_cast<int>(i));
        else s->elementId = g_ParticleLayerHooks.addAtDepth(static_cast<int>(i), static_cast<int>(s->depth));
    }
}

// Removes every system's element and destroys the non-persistent systems; the survivors are placed
// again by Particle_RoomStartLayers.
void Particle_RoomEnd() {
    if (!Layered()) return;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem* s = g_systems[i];
        if (!s) continue;
        DeleteElement(*s);
        // Particle_SystemDestroy calls DeleteElement again, but elementId is already -1, so that
        // second call does nothing.
        if (s->destroyAtRoomEnd) Particle_SystemDestroy(static_cast<int>(i));
    }
}

int Particle_SystemGetLayer(int system) {
    const CParticleSystem* s = Slot(g_systems, system);
    return s ? s->layerId : -1;
}

void Particle_SystemUpdate(int system) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    // A new update may print the cap message again.
    s->capReported = false;
    LifeStep(*s);
    MotionStep(*s);
    LooksStep(*s);
    // Emitters stream after the particle steps, so their new particles are first aged in the next
    // update; a negative stream number is a chance, as in a burst.
    for (size_t i = 0; i < s->emitters.size(); ++i) {
        const CParticleEmitter* e = s->emitters[i];
        if (e && e->live && e->number != 0)
            Particle_EmitterBurst(system, static_cast<int>(i), e->type, e->number);
    }
}

void Particle_DestroyAllSystems() {
    for (CParticleSystem* s : g_systems) FreeSystem(s);
    std::vector<CParticleSystem*>().swap(g_systems);
    // The effect systems are gone too, and the next effect creates them again.
    g_effectBelow = g_effectAbove = -1;
}

void Particle_UpdateAll() {
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i] && g_systems[i]->automaticUpdate) Particle_SystemUpdate(static_cast<int>(i));
}

// ---- particles ----

void Particle_Create(int system, float x, float y, int type, int n) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) {
        if (dbg_csol) dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!Slot(g_types, type)) {
        if (dbg_csol) dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    CreateIn(*s, x, y, type, n);
}

void Particle_CreateColour(int system, float x, float y, int type, uint32_t colour, int n) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) {
        if (dbg_csol) dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!Slot(g_types, type)) {
        if (dbg_csol) dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    // Only the particles this call added, from the old size on, are recoloured; if the cap stopped
    // creation, fewer are recoloured.
    const size_t first = s->particles.size();
    CreateIn(*s, x, y, type, n);
    // Kept as given, red in the low byte, as every other colour of the engine.
    for (size_t i = first; i < s->particles.size(); ++i) s->particles[i].colour = colour;
}

void Particle_ClearParticles(int system) {
    if (CParticleSystem* s = Slot(g_systems, system)) s->particles.clear();
}

int Particle_Count(int system) {
    const CParticleSystem* s = Slot(g_systems, system);
    return s ? static_cast<int>(s->particles.size()) : 0;
}

// ---- emitters ----

int Particle_EmitterCreate(int system) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return -1;
    CParticleEmitter* e = new CParticleEmitter{};
    // Marked live so that bursts accept it; the other fields start value-initialized.
    e->live = true;
    // Emitter indices are per system and reuse freed slots like the tables.
    return TakeSlot(s->emitters, e);
}

void Particle_EmitterDestroy(int system, int emitter) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    if (CParticleEmitter* e = Slot(s->emitters, emitter)) {
        delete e;
        s->emitters[static_cast<size_t>(emitter)] = nullptr;
    }
}

void Particle_EmitterDestroyAll(int system) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    for (CParticleEmitter* e : s->emitters) delete e;
    // The vector is emptied, so new emitters start again at index 0.
    s->emitters.clear();
}

bool Particle_EmitterExists(int system, int emitter) {
    const CParticleSystem* s = Slot(g_systems, system);
    return s && Slot(s->emitters, emitter) != nullptr;
}

void Particle_EmitterClear(int system, int emitter) {
    const CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    if (CParticleEmitter* e = Slot(s->emitters, emitter)) {
        *e = CParticleEmitter{};
        e->live = true;
    }
}

void Particle_EmitterRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                            int distribution) {
    const CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    if (CParticleEmitter* e = Slot(s->emitters, emitter)) {
        e->xmin = xmin;
        e->xmax = xmax;
        e->ymin = ymin;
        e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void Particle_EmitterBurst(int system, int emitter, int type, int n) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) return;
    const CParticleEmitter* e = Slot(s->emitters, emitter);
    if (!e || !e->live) return;
    // A negative count is a one-in-|n| chance of a single particle; -3 emits one particle when
    // Random_NextInt(3) gives 0.
    if (n < 0) {
        if (Random_NextInt(-n) != 0) return;
        n = 1;
    }
    // Resized up front, but never beyond the cap however large the burst.
    const size_t want = std::min<size_t>(s->particles.size() + static_cast<size_t>(n), kParticleCap);
    // Reserving for the whole burst at once avoids repeated growth while CreateIn adds particles
    // one at a time.
    if (s->particles.capacity() <= want) s->particles.reserve(want);
    if (!Slot(g_types, type)) return;
    // Each accepted point makes one particle, and a point outside the shape is drawn again, so
    // made counts only accepted points.
    for (int made = 0; made < n;) {
        float u = Particle_RandomInRange(0, 1, e->distribution);
        float v = Particle_RandomInRange(0, 1, e->distribution);
        // For distribution 2 one coordinate keeps its end-crowded value and the other is redrawn
        // uniformly, so points gather along the region's edges rather than only at its corners;
        // the line shape is excluded.
        if (e->distribution == 2 && e->shape != 3) {
            if (Random_NextReal(1) < 0.5) u = static_cast<float>(Random_NextReal(1));
            else v = static_cast<float>(Random_NextReal(1));
        }
        // Shape 1 keeps points inside the ellipse inscribed in the region, radius 0.5 in unit
        // coordinates. u = v = 0.9 is rejected, since 0.16 + 0.16 = 0.32 exceeds 0.25.
        if (e->shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
        // Shape 2 keeps the diamond where |u - 0.5| + |v - 0.5| ≤ 0.5.
        if (e->shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
        // Shape 3 puts points on the diagonal from (xmin, ymin) to (xmax, ymax).
        if (e->shape == 3) v = u;
        // A refusal by the cap ends the burst, because no further particle could be made.
        if (CreateIn(*s, e->xmin + (e->xmax - e->xmin) * u, e->ymin + (e->ymax - e->ymin) * v, type, 1) == 0) return;
        ++made;
    }
}

// Only records the type and count, which Particle_SystemUpdate bursts on each update; an empty
// emitter slot within range is ignored without a message.
void Particle_EmitterStream(int system, int emitter, int type, int n) {
    CParticleSystem* s = Slot(g_systems, system);
    if (!s) {
        if (dbg_csol) dbg_csol->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (emitter < 0 || static_cast<size_t>(emitter) >= s->emitters.size()) {
        if (dbg_csol) dbg_csol->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    if (CParticleEmitter* e = s->emitters[static_cast<size_t>(emitter)]) {
        e->type = type;
        e->number = n;
    }
}

// ---- drawing ----

namespace {

// Builds two triangles covering a 64 × 64 square, scaled by xs and ys and centred on the position.
// The square is rotated counter-clockwise on screen by angle degrees, with texture coordinates
// running 0 .. 1 over the corners.
void DrawShape(DeviceTexture* tex, float px, float py, float xs, float ys, float angle, uint32_t colour, float alpha) {
    BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, tex, 6);
    if (!v) return;
    // Positions are truncated toward zero, so the square sits on whole pixels.
    const float X = static_cast<float>(static_cast<int>(px)), Y = static_cast<float>(static_cast<int>(py));
    const float hx = 32.0f * xs, hy = 32.0f * ys;
    float cx[4] = {-hx, hx, hx, -hx}, cy[4] = {-hy, -hy, hy, hy};
    float ox[4], oy[4];
    // Near-zero angles skip the trigonometry.
    if (std::fabs(angle) >= 0.0001f) {
        const float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
        for (int i = 0; i < 4; ++i) {
            ox[i] = X + cx[i] * c + cy[i] * s;
            oy[i] = Y - cx[i] * s + cy[i] * c;
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            ox[i] = X + cx[i];
            oy[i] = Y + cy[i];
        }
    }
    // Alpha 0 .. 1 becomes 0 .. 255, clamped, so 0.5 gives 127.
    int a = static_cast<int>(alpha * 255.0f);
    a = std::clamp(a, 0, 255);
    const uint32_t argb = GR_Colour_ToARGBByte(colour, static_cast<uint32_t>(a));
    const float z = GR_Draw_GetDepth();
    // Corners 0, 1, 2 and 2, 3, 0 form the two triangles.
    static const int kCorner[6] = {0, 1, 2, 2, 3, 0};
    static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        const int k = kCorner[i];
        v[i] = BatchVertex{ox[k], oy[k], z, argb, kU[k], kV[k]};
    }
}

// Draws one particle; false ends the pass.
bool DrawParticle(const CParticleSystem& s, const CParticle& p, bool& additive) {
    const CParticleType* t = Slot(g_types, p.type);
    // A particle whose type was destroyed is skipped, and the pass goes on.
    if (!t) return true;
    // A non-positive lifetime ends the whole pass; the stretched frame below divides by it.
    if (p.lifetime <= 0) return false;
    CSprite* sprite = t->sprite >= 0 ? Sprite_Find(t->sprite) : nullptr;
    int frame = 0;
    if (sprite) {
        if (sprite->frameCount <= 0) return false;
        // The frame is either fixed at startImage, stretched so the sprite plays once over the
        // lifetime, or advanced one frame per step. With 8 frames and age 30 of 60, stretch gives
        // start + 4.
        if (!t->animate) frame = p.startImage;
        // In 64 bits: frames × age leaves the 32-bit range for long lives.
        else if (t->stretch)
            frame = p.startImage + static_cast<int>(static_cast<int64_t>(sprite->frameCount) * p.age / p.lifetime);
        else frame = p.startImage + p.age;
    } else if (t->shape < 0 || t->shape >= kShapeCount) {
        return false;
    }
    // A relative orientation adds the direction of motion to the particle's own angle.
    float angle = p.angle + (t->angleRelative ? p.direction : 0.0f);
    angle += t->angleWiggle * Particle_Wiggle(p.age + 2 * p.phase, 16);
    const float size = p.size + t->sizeWiggle * Particle_Wiggle(p.age + p.phase, 16);
    const float xs = t->xScale * size, ys = t->yScale * size;
    const float x = p.x + s.x, y = p.y + s.y;
    // The blend mode changes only when consecutive particles differ; additive tracks the device
    // state across the pass.
    if (t->additive != additive) {
        additive = t->additive;
        GR_Draw_SetBlendMode(additive ? 1 : 0);
    }
    if (sprite) {
        sprite->DrawExt(frame % sprite->frameCount, x, y, xs, ys, angle, p.colour, p.alpha);
    } else if (TexturePageEntry* image = g_shapeImages[t->shape]) {
        // The image path takes radians and an origin of 32, 32, while the built-in texture path
        // below takes degrees; with neither image nor texture the particle draws nothing.
        GR_TPE_DrawExt(image, 32, 32, x, y, xs, ys, angle * kDegToRad, p.colour, p.alpha);
    } else if (DeviceTexture* tex = g_shapeTextures[t->shape]) {
        DrawShape(tex, x, y, xs, ys, angle, p.colour, p.alpha);
    }
    return true;
}

bool AtDepth(const CParticleSystem* s) { return s && s->automaticDraw; }

}  // namespace

void Particle_SystemDraw(int system) {
    const CParticleSystem* s = Slot(g_systems, system);
    if (!s || s->particles.empty()) return;
    // The pass starts assuming normal blending, which the end of every pass restores.
    bool additive = false;
    const size_t n = s->particles.size();
    for (size_t k = 0; k < n; ++k) {
        // Old to new walks from the start of the array, because new particles are appended and
        // removal keeps the order.
        const CParticle& p = s->particles[s->oldToNew ? k : n - 1 - k];
        if (!DrawParticle(*s, p, additive)) break;
    }
    // Normal blending after every pass, one that ended early too.
    GR_Draw_SetBlendMode(0);
}

// The highest depth among automatically drawn systems, or kParticleNoDepth when none exceeds it;
// together with Particle_NextSystemDepth it lets a caller walk depths from highest to lowest.
float Particle_MaxSystemDepth() {
    float best = kParticleNoDepth;
    for (const CParticleSystem* s : g_systems)
        if (AtDepth(s) && s->depth > best) best = s->depth;
    return best;
}

// The nearest depth strictly below the given one among automatically drawn systems.
float Particle_NextSystemDepth(float depth) {
    float best = kParticleNoDepth;
    for (const CParticleSystem* s : g_systems)
        if (AtDepth(s) && s->depth < depth && s->depth > best) best = s->depth;
    return best;
}

// Depths within 0.01 count as equal, so systems sharing a depth draw together in index order.
void Particle_DrawSystemsAtDepth(float depth) {
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (AtDepth(g_systems[i]) && std::fabs(g_systems[i]->depth - depth) < 0.01f)
            Particle_SystemDraw(static_cast<int>(i));
}

void Particle_DrawLayerElement(int system) {
    if (AtDepth(Slot(g_systems, system))) Particle_SystemDraw(system);
}

// When it is not set, Room returns the fixed EffectRoomInfo{0, 0, 30, 30}.
EffectRoomInfo (*g_EffectRoomQuery)() = nullptr;
ParticleLayerHooks g_ParticleLayerHooks{};

namespace {

// Type indices of the effects: explosion burst and core per size, one per size for ring to cloud,
// one each for rain and snow.
enum : int { kExplosion = 0, kCore = 3, kRing = 6, kEllipse = 9, kFirework = 12, kSmoke = 15, kSmokeUp = 18,
             kStar = 21, kSpark = 24, kFlare = 27, kCloud = 30, kRain = 33, kSnow = 34, kEffectTypes = 35 };
// Type indices created by EnsureEffects; each effect reconfigures its types on every call before
// it emits.
int g_effectTypes[kEffectTypes];

EffectRoomInfo Room() { return g_EffectRoomQuery ? g_EffectRoomQuery() : EffectRoomInfo{0, 0, 30, 30}; }

// n / e rounded to nearest, ties to even.
int L(float n, float e) { return static_cast<int>(std::nearbyint(n / e)); }

// Creates each of the two persistent effect systems when it is missing, including after all
// systems were destroyed. Particle_SystemDepth then places them at their depths, as layer elements
// when layered.
void EnsureEffects() {
    const bool layers = g_General.layerMode;
    if (!Particle_SystemExists(g_effectBelow)) {
        g_effectBelow = Particle_SystemCreate(-1, true);
        Particle_SystemDepth(g_effectBelow, layers ? 50.0f : 100000.0f);
    }
    if (!Particle_SystemExists(g_effectAbove)) {
        g_effectAbove = Particle_SystemCreate(-1, true);
        Particle_SystemDepth(g_effectAbove, layers ? -15000.0f : -100000.0f);
    }
    if (!g_effectTypesMade) {
        // Effect types come from the shared type table, so they take free slots like any other
        // type.
        for (int& t : g_effectTypes) t = Particle_TypeCreate();
        g_effectTypesMade = true;
    }
}

}  // namespace

// Scales per-step values when both game speed and fps exceed 30: 30 over the game speed when the
// fps is under 1.2 times it, otherwise 30 over the fps. At speed 60 and fps 60 the factor is 0.5,
// so speeds halve and lifetimes L(n, 0.5) double.
float Effect_SpeedFactor() {
    const EffectRoomInfo r = Room();
    const float s = static_cast<float>(r.gameSpeed), m = static_cast<float>(r.fps);
    if (s > 30 && m > 30) return s / m < 1.2f ? 30.0f / s : 30.0f / m;
    return 1.0f;
}

void Effect_Create(bool below, int kind, float x, float y, int size, uint32_t colour) {
    EnsureEffects();
    const int sys = below ? g_effectBelow : g_effectAbove;
    const float e = Effect_SpeedFactor();
    // Any size other than 0 or 2 counts as medium.
    const int z = size == 0 ? 0 : size == 2 ? 2 : 1;
    const EffectRoomInfo room = Room();
    switch (kind) {
        case 0: {   // explosion: a burst, then a black core
            static const float kSize[3] = {0.1f, 0.3f, 0.4f}, kInc[3] = {0.05f, 0.1f, 0.2f}, kSpeed[3] = {2, 4, 7},
                               kSpeedInc[3] = {-0.1f, -0.18f, -0.2f}, kLife[3][2] = {{10, 15}, {12, 17}, {15, 20}},
                               kCoreInc[3] = {0.1f, 0.2f, 0.4f}, kCoreLife[3] = {15, 17, 20};
            // The burst takes the given colour and the core colour 0; both use shape 10,
            // pt_shape_explosion in kShapeNames.
            const int t = g_effectTypes[kExplosion + z], c = g_effectTypes[kCore + z];
            Particle_TypeShape(t, 10);
            Particle_TypeSize(t, kSize[z], kSize[z], kInc[z] * e, 0);
            Particle_TypeSpeed(t, kSpeed[z] * e, kSpeed[z] * e, kSpeedInc[z] * e, 0);
            // L rounds the scaled lifetime to nearest with ties to even, so 15 at factor 0.5 gives
            // 30.
            Particle_TypeLife(t, L(kLife[z][0], e), L(kLife[z][1], e));
            Particle_TypeOrientation(t, 0, 360, 0, 0, false);
            Particle_TypeDirection(t, 0, 360, 0, 0);
            Particle_TypeAlpha2(t, 0.6f, 0);
            Particle_CreateColour(sys, x, y, t, colour, 20);
            Particle_TypeShape(c, 10);
            Particle_TypeSize(c, kSize[z], kSize[z], kCoreInc[z] * e, 0);
            Particle_TypeLife(c, L(kCoreLife[z], e), L(kCoreLife[z], e));
            Particle_TypeOrientation(c, 0, 360, 0, 0, false);
            Particle_TypeAlpha2(c, 0.8f, 0);
            Particle_CreateColour(sys, x, y, c, 0, 1);
            break;
        }
        case 1: case 2: {   // ring, ellipse
            static const float kInc[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
            static const float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
            // Rings and ellipses start at size 0 and grow.
            const int t = g_effectTypes[(kind == 1 ? kRing : kEllipse) + z];
            Particle_TypeShape(t, 6);
            Particle_TypeSize(t, 0, 0, kInc[kind - 1][z] * e, 0);
            Particle_TypeLife(t, L(kLife[z][0], e), L(kLife[z][1], e));
            // The ellipse is the ring squashed to half height.
            if (kind == 2) Particle_TypeScale(t, 1, 0.5f);
            Particle_TypeAlpha2(t, 1, 0);
            Particle_CreateColour(sys, x, y, t, colour, 1);
            break;
        }
        case 3: {   // firework: one type for every size
            static const float kSpeed[3] = {3, 6, 8}, kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}},
                               kGravity[3] = {0.1f, 0.15f, 0.17f};
            static const int kCount[3] = {75, 150, 250};
            // Always the middle firework slot; only the speed, life, gravity and count tables
            // depend on the size.
            const int t = g_effectTypes[kFirework + 1];
            Particle_TypeShape(t, 8);
            Particle_TypeSize(t, 0.1f, 0.2f, 0, 0);
            Particle_TypeSpeed(t, 0.5f * e, kSpeed[z] * e, 0, 0);
            Particle_TypeDirection(t, 0, 360, 0, 0);
            Particle_TypeLife(t, L(kLife[z][0], e), L(kLife[z][1], e));
            Particle_TypeGravity(t, kGravity[z] * e, 270);
            Particle_TypeAlpha2(t, 1, 0.4f);
            Particle_CreateColour(sys, x, y, t, colour, kCount[z]);
            break;
        }
        case 4: case 5: {   // smoke, smoke up
            static const float kMin[3] = {0.2f, 0.4f, 0.4f}, kMax[3] = {0.4f, 0.7f, 1}, kLife[3] = {25, 30, 50},
                               kUp[3][2] = {{3, 4}, {5, 6}, {6, 7}};
            static const int kCount[3] = {6, 11, 16}, kSpread[3] = {5, 15, 30};
            const int t = g_effectTypes[(kind == 4 ? kSmoke : kSmokeUp) + z];
            Particle_TypeShape(t, 10);
            Particle_TypeSize(t, kMin[z], kMax[z], -0.01f * e, 0);
            Particle_TypeAlpha2(t, 0.4f, 0);
            Particle_TypeLife(t, L(kLife[z], e), L(kLife[z], e));
            if (kind == 5) {
                Particle_TypeSpeed(t, kUp[z][0] * e, kUp[z][1] * e, 0, 0);
                Particle_TypeDirection(t, 90, 90, 0, 0);
            }
            const int spread = kSpread[z];
            // Each puff lands at a random offset within a square of side 2 × spread around the
            // point.
            for (int i = 0; i < kCount[z]; ++i) {
                const float dy = static_cast<float>(Random_NextInt(2 * spread));
                const float dx = static_cast<float>(Random_NextInt(2 * spread));
                Particle_CreateColour(sys, x - spread + dx, y - spread + dy, t, colour, 1);
            }
            break;
        }
        case 6: case 7: case 8: {   // star, spark, flare
            static const float kSizes[3][2] = {{0.4f, 0.3f}, {0.75f, 0.75f}, {1.2f, 1.2f}},
                               kInc[3] = {-0.02f, -0.03f, -0.04f}, kLife[3] = {20, 25, 30};
            static const int kShape[3] = {4, 9, 8}, kBase[3] = {kStar, kSpark, kFlare};
            const int t = g_effectTypes[kBase[kind - 6] + z];
            Particle_TypeShape(t, kShape[kind - 6]);
            // Only the star has a small maximum below its minimum; the range then gives the minimum.
            Particle_TypeSize(t, kSizes[z][0], kind == 6 ? kSizes[z][1] : kSizes[z][0], kInc[z] * e, 0);
            Particle_TypeLife(t, L(kLife[z], e), L(kLife[z], e));
            Particle_TypeOrientation(t, 0, 360, 0, 0, false);
            Particle_CreateColour(sys, x, y, t, colour, 1);
            break;
        }
        case 9: {   // cloud
            static const float kSize[3] = {2, 4, 8};
            const int t = g_effectTypes[kCloud + z];
            Particle_TypeShape(t, 10);
            Particle_TypeSize(t, kSize[z], kSize[z], 0, 0);
            Particle_TypeScale(t, 1, 0.5f);
            Particle_TypeAlpha3(t, 0, 0.3f, 0);
            Particle_TypeLife(t, L(100, e), L(100, e));
            Particle_CreateColour(sys, x, y, t, colour, 1);
            break;
        }
        case 10: {   // rain over the room
            static const int kCount[3] = {2, 5, 9};
            const int t = g_effectTypes[kRain];
            Particle_TypeShape(t, 3);
            Particle_TypeSize(t, 0.2f, 0.3f, 0, 0);
            Particle_TypeOrientation(t, 0, 0, 0, 0, true);
            Particle_TypeSpeed(t, 7 * e, 7 * e, 0, 0);
            Particle_TypeDirection(t, 260, 260, 0, 0);
            Particle_TypeAlpha1(t, 0.4f);
            // The lifetime is 0.2 × room height divided by the factor, rounded; a room height of 0
            // gives a life of 0.
            const int life = static_cast<int>(std::nearbyint(0.2f * static_cast<float>(room.height) / e));
            Particle_TypeLife(t, life, life);
            for (int i = 0; i < kCount[z]; ++i) {
                // Drops start above the top edge and spread across 1.2 times the room width.
                const float ry = static_cast<float>(Random_NextReal(20)) - 30;
                const float rx = static_cast<float>(Random_NextReal(1)) * 1.2f * static_cast<float>(room.width);
                Particle_CreateColour(sys, rx, ry, t, colour, 1);
            }
            break;
        }
        case 11: {   // snow over the room
            static const int kCount[3] = {1, 3, 7};
            const int t = g_effectTypes[kSnow];
            Particle_TypeShape(t, 13);
            Particle_TypeSize(t, 0.1f, 0.25f, 0, 0);
            Particle_TypeAlpha1(t, 0.6f);
            Particle_TypeOrientation(t, 0, 360, 0, 0, false);
            Particle_TypeSpeed(t, 2.5f * e, 3 * e, 0, 0);
            Particle_TypeDirection(t, 240, 300, 0, 20);
            const int life = static_cast<int>(std::nearbyint(0.5f * static_cast<float>(room.height) / e));
            Particle_TypeLife(t, life, life);
            for (int i = 0; i < kCount[z]; ++i) {
                const float ry = static_cast<float>(Random_NextReal(20)) - 30;
                // Flakes start 60 pixels further left than rain drops.
                const float rx = static_cast<float>(Random_NextReal(1)) * 1.2f * static_cast<float>(room.width) - 60;
                Particle_CreateColour(sys, rx, ry, t, colour, 1);
            }
            break;
        }
        default: break;
    }
}

// Only the particles go; the effect systems and types stay for the next effect, and an index of -1
// finds no system.
void Effect_Clear() {
    Particle_ClearParticles(g_effectBelow);
    Particle_ClearParticles(g_effectAbove);
}
