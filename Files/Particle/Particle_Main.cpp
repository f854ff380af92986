#include "Particle/Particle_Main.h"

#include <cstddef>

namespace {

struct ParticleSystem {
    int id;
    float depth;
    bool alive;
    bool automaticUpdate;
};

struct ParticleState {
    std::vector<ParticleSystem> systems;
    std::vector<int> drawn;
    bool record = false;
};
ParticleState* g_particles = nullptr;

ParticleState& State() {
    if (!g_particles) g_particles = new ParticleState;
    return *g_particles;
}

ParticleSystem* Find(int id) {
    if (!g_particles || id < 0 || id >= static_cast<int>(g_particles->systems.size())) return nullptr;
    ParticleSystem& s = g_particles->systems[static_cast<size_t>(id)];
    return s.alive ? &s : nullptr;
}

}  // namespace

void Particle_FindShapeImages() {}

void Particle_Init() { Particle_FreeAll(); }
void Particle_ResetList() {
    if (g_particles) g_particles->systems.clear();
}
void Particle_CreateShapeTextures() {}
void Particle_FreeAll() {
    delete g_particles;
    g_particles = nullptr;
}

int Particle_System_Create() {
    ParticleState& s = State();
    int id = static_cast<int>(s.systems.size());
    s.systems.push_back({id, 0, true, true});
    return id;
}

bool Particle_System_Exists(int id) { return Find(id) != nullptr; }

void Particle_System_SetDepth(int id, float depth) {
    if (ParticleSystem* s = Find(id)) s->depth = depth;
}

void Particle_System_Destroy(int id) {
    if (ParticleSystem* s = Find(id)) s->alive = false;
}

void Particle_System_SetAutomaticUpdate(int id, bool on) {
    if (ParticleSystem* s = Find(id)) s->automaticUpdate = on;
}

bool Particle_System_AutomaticUpdate(int id) {
    const ParticleSystem* s = Find(id);
    return s && s->automaticUpdate;
}

float Particle_HighestDepth() {
    float best = kParticleNoDepth;
    if (g_particles)
        for (const ParticleSystem& s : g_particles->systems)
            if (s.alive && s.depth > best) best = s.depth;
    return best;
}

float Particle_NextDepthBelow(float depth) {
    float best = kParticleNoDepth;
    if (g_particles)
        for (const ParticleSystem& s : g_particles->systems)
            if (s.alive && s.depth < depth && s.depth > best) best = s.depth;
    return best;
}

void Particle_DrawSystemsAtDepth(float depth) {
    if (!g_particles) return;
    for (const ParticleSystem& s : g_particles->systems)
        if (s.alive && s.depth == depth) Particle_DrawSystem(s.id);
}

void Particle_DrawSystem(int id) {
    if (Find(id) && g_particles->record) g_particles->drawn.push_back(id);
}

const std::vector<int>& Particle_DrawLog() { return State().drawn; }
void Particle_DrawLogRecord(bool on) { State().record = on; }
void Particle_DrawLogClear() {
    if (g_particles) g_particles->drawn.clear();
}

namespace {

std::vector<std::string> g_callLog;
int g_typeCount = 0;
int g_emitterCount = 0;

template <typename... T>
void Log(const char* name, T... values) {
    std::string line = name;
    ((line += ' ', line += std::to_string(values)), ...);
    g_callLog.push_back(std::move(line));
}

}  // namespace

void Particle_SystemClear(int system) { Log("system_clear", system); }
void Particle_ParticlesClear(int system) { Log("particles_clear", system); }
int Particle_TypeCreate() {
    Log("type_create", g_typeCount);
    return g_typeCount++;
}
void Particle_TypeShape(int t, int shape) { Log("type_shape", t, shape); }
void Particle_TypeSprite(int t, int sprite, bool a, bool s, bool r) { Log("type_sprite", t, sprite, a, s, r); }
void Particle_TypeSize(int t, float a, float b, float c, float d) { Log("type_size", t, a, b, c, d); }
void Particle_TypeColour2(int t, int a, int b) { Log("type_colour2", t, a, b); }
void Particle_TypeColourMix(int t, int a, int b) { Log("type_colour_mix", t, a, b); }
void Particle_TypeAlpha2(int t, float a, float b) { Log("type_alpha2", t, a, b); }
void Particle_TypeLife(int t, int a, int b) { Log("type_life", t, a, b); }
void Particle_TypeSpeed(int t, float a, float b, float c, float d) { Log("type_speed", t, a, b, c, d); }
void Particle_TypeDirection(int t, float a, float b, float c, float d) { Log("type_direction", t, a, b, c, d); }
void Particle_TypeGravity(int t, float a, float d) { Log("type_gravity", t, a, d); }
void Particle_TypeStep(int t, int n, int s) { Log("type_step", t, n, s); }
void Particle_TypeDeath(int t, int n, int s) { Log("type_death", t, n, s); }
int Particle_EmitterCreate(int system) {
    Log("emitter_create", system, g_emitterCount);
    return g_emitterCount++;
}
void Particle_EmitterDestroy(int system, int e) { Log("emitter_destroy", system, e); }
void Particle_EmitterRegion(int system, int e, float x1, float x2, float y1, float y2, int shape, int dist) {
    Log("emitter_region", system, e, x1, x2, y1, y2, shape, dist);
}
void Particle_EmitterBurst(int system, int e, int t, int n) { Log("emitter_burst", system, e, t, n); }
void Particle_EmitterStream(int system, int e, int t, int n) { Log("emitter_stream", system, e, t, n); }
void Effect_Create(bool below, int kind, float x, float y, int size, uint32_t colour) {
    Log("effect", below, kind, x, y, size, colour);
}
const std::vector<std::string>& Particle_CallLog() { return g_callLog; }
void Particle_CallLogClear() { g_callLog.clear(); }
