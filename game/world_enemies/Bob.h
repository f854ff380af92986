#pragma once
// The slow bob of the floating enemies (the cloud rider, the puffer, the fish skeleton): every 10
// steps `offset` takes the next value of an 8-step wave, so a whole bob lasts 80 steps. The bob is
// only where the enemy is drawn or hangs; the enemy's own y does not take part in it.
#include "ground_enemies/GroundEnemy.h"

namespace bob {

constexpr int kTick = 10;

// The first tick, 10 steps on, in alarm `alarm`.
inline void Start(CInstance* self, int alarm) {
    kit::Set(self, V::offset, 0);
    kit::Set(self, V::offsetnext, 0);
    kit::Set(self, V::alarm, kTick, alarm);
}

// One tick: `offset` from the wave by `offsetnext`, the phase on by one, the next tick in 10 steps.
inline void Tick(CInstance* self, int alarm) {
    static constexpr double kWave[8] = {1, 0, -1, -2, -1, 0, 1, 2};
    const int phase = static_cast<int>(kit::Num(self, V::offsetnext)) & 7;
    kit::Set(self, V::offset, kWave[phase]);
    kit::Set(self, V::offsetnext, (phase + 1) % 8);
    kit::Set(self, V::alarm, kTick, alarm);
}

}  // namespace bob
