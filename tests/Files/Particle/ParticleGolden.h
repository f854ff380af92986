#pragma once
// The particle update's golden arrays from Particle_model.py (a single-precision model of the update
// on the same WELL512 generator), the replay of each scenario's set-up through the engine, and the
// comparison of one particle. The particle test and the particle benchmark share them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Particle/Particle_Main.h"

namespace golden {

struct GoldenOp {
    int op;
    int i[7];
    float f[6];
};
struct GoldenParticle {
    int type, age, lifetime;
    uint32_t colour;
    int startImage, phase;
    float x, y, speed, direction, angle, alpha, size;
};
struct GoldenSnapshot {
    int steps;
    const GoldenParticle* particles;
    int count;
};
struct GoldenScenario {
    const char* name;
    int seed;
    const GoldenOp* ops;
    int opCount;
    GoldenSnapshot snapshots[3];
};

#include "Files/Particle/Particle_golden.inc"

enum Op { kType, kEmitter, kRegion, kStream, kBurst, kCreate, kLife, kSize, kSpeed, kDirection, kOrientation,
          kGravity, kAlpha3, kStep, kDeath, kColour1, kColour2, kColour3, kMix, kRGB, kHSV, kRandomImage };

// Replays a scenario's set-up through the engine; the model numbers types and emitters from 0 in
// the order they are made, the engine's indices are mapped.
// `burst` replaces the count of every burst when not negative.
inline void Replay(int system, const GoldenScenario& sc, int burst = -1) {
    std::vector<int> types, emitters;
    for (int n = 0; n < sc.opCount; ++n) {
        const GoldenOp& o = sc.ops[n];
        const int* i = o.i;
        const float* f = o.f;
        const int t = o.op >= kLife ? types.at(static_cast<size_t>(i[0])) : -1;
        switch (o.op) {
            case kType: types.push_back(Particle_TypeCreate()); break;
            case kEmitter: emitters.push_back(Particle_EmitterCreate(system)); break;
            case kRegion: Particle_EmitterRegion(system, emitters.at(i[0]), f[0], f[1], f[2], f[3], i[1], i[2]); break;
            case kStream: Particle_EmitterStream(system, emitters.at(i[0]), types.at(i[1]), i[2]); break;
            case kBurst: Particle_EmitterBurst(system, emitters.at(i[0]), types.at(i[1]), burst >= 0 ? burst : i[2]); break;
            case kCreate: Particle_Create(system, f[0], f[1], types.at(i[0]), i[1]); break;
            case kLife: Particle_TypeLife(t, i[1], i[2]); break;
            case kSize: Particle_TypeSize(t, f[0], f[1], f[2], 0); break;
            case kSpeed: Particle_TypeSpeed(t, f[0], f[1], f[2], f[3]); break;
            case kDirection: Particle_TypeDirection(t, f[0], f[1], f[2], f[3]); break;
            case kOrientation: Particle_TypeOrientation(t, f[0], f[1], f[2], 0, false); break;
            case kGravity: Particle_TypeGravity(t, f[0], f[1]); break;
            case kAlpha3: Particle_TypeAlpha3(t, f[0], f[1], f[2]); break;
            case kStep: Particle_TypeStep(t, i[1], types.at(i[2])); break;
            case kDeath: Particle_TypeDeath(t, i[1], types.at(i[2])); break;
            case kColour1: Particle_TypeColour1(t, i[1]); break;
            case kColour2: Particle_TypeColour2(t, i[1], i[2]); break;
            case kColour3: Particle_TypeColour3(t, i[1], i[2], i[3]); break;
            case kMix: Particle_TypeColourMix(t, i[1], i[2]); break;
            case kRGB: Particle_TypeColourRGB(t, i[1], i[2], i[3], i[4], i[5], i[6]); break;
            case kHSV: Particle_TypeColourHSV(t, f[0], f[1], f[2], f[3], f[4], f[5]); break;
            case kRandomImage: Particle_TypeSprite(t, -1, true, false, true); break;
            default: break;
        }
    }
}

// Transcendental functions may differ from the model's correctly rounded ones in the last place;
// over a hundred updates that stays far below a pixel, while a step done in the wrong order or
// with the wrong constant moves a particle by a good part of its speed.
inline bool Close(float got, float want) { return std::fabs(got - want) <= 5e-5f * std::max(1.0f, std::fabs(want)); }

// The fields of a particle that differ from the golden one, empty when none.
inline std::string Differences(const CParticle& p, const GoldenParticle& w) {
    std::string out;
    auto whole = [&](const char* name, long long got, long long want) {
        if (got != want) out += std::string(name) + " " + std::to_string(got) + " want " + std::to_string(want) + "; ";
    };
    auto real = [&](const char* name, float got, float want) {
        if (!Close(got, want)) out += std::string(name) + " " + std::to_string(got) + " want " + std::to_string(want) + "; ";
    };
    // Whole-number fields follow the generator's draws exactly.
    whole("type", p.type, w.type);
    whole("age", p.age, w.age);
    whole("lifetime", p.lifetime, w.lifetime);
    whole("phase", p.phase, w.phase);
    whole("start image", p.startImage, w.startImage);
    whole("colour", p.colour, w.colour);
    real("x", p.x, w.x);
    real("y", p.y, w.y);
    real("speed", p.speed, w.speed);
    real("direction", p.direction, w.direction);
    real("angle", p.angle, w.angle);
    real("alpha", p.alpha, w.alpha);
    real("size", p.size, w.size);
    return out;
}

}  // namespace golden
