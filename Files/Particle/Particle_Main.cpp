#include "Particle/Particle_Main.h"

#include <cstddef>

namespace {

struct ParticleSystem {
    int id;
    float depth;
    bool alive;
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
    s.systems.push_back({id, 0, true});
    return id;
}

bool Particle_System_Exists(int id) { return Find(id) != nullptr; }

void Particle_System_SetDepth(int id, float depth) {
    if (ParticleSystem* s = Find(id)) s->depth = depth;
}

void Particle_System_Destroy(int id) {
    if (ParticleSystem* s = Find(id)) s->alive = false;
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
