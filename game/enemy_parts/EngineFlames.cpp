// The airship's engine flames: each flares up (its start sprite once), burns (its running sprite
// looping) until told to die down 100 steps after it was lit, finishes the running cycle under way,
// dies down (the start sprite once more) and goes out. The four kinds differ only in their sprites,
// whose origins sit at the jet's end. A flame is an enemy that cannot be stomped and that the
// ordinary attacks leave alone; it never moves: its empty Step hides the enemy parent's.
#include "enemy_parts/EnemyShot.h"

namespace {

constexpr int kBurn = 100;
enum Phase { kFlaring = 0, kBurning = 1, kTold = 2, kDying = 3 };

// Between the start and the running sprite; the frame counter runs on.
void Swap(CInstance* self, int start, int running) {
    kit::Set(self, V::sprite_index, kit::Eq(kit::Get(self, V::sprite_index), running) ? start : running);
}

}  // namespace

void qvl_Object_obj_engines_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0.5);
    kit::Set(self, V::ready, kFlaring);
    kit::Set(self, V::alarm, kBurn, 0);
}

void qvl_Object_obj_engines_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, kTold);
}

void qvl_Object_obj_engines_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

void qvl_Object_obj_engines_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value ready = kit::Get(self, V::ready);
    if (kit::Eq(ready, kFlaring)) {
        kit::Set(self, V::ready, kBurning);
        kit::EventUser(self, other, 15);
        kit::Play(self, other, R::snd_flames);
    } else if (kit::Eq(ready, kTold)) {
        kit::Set(self, V::ready, kDying);
        kit::EventUser(self, other, 15);
    } else if (kit::Eq(ready, kDying)) {
        kit::Destroy(self, other);
    }
}

void qvl_Object_obj_engines_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    Swap(self, R::spr_engine_start, R::spr_engine);
}

void qvl_Object_obj_engines2_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    Swap(self, R::spr_engine2_start, R::spr_engine2);
}

void qvl_Object_obj_vengines_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    Swap(self, R::spr_vengine_start, R::spr_vengine);
}

void qvl_Object_obj_vengines2_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    Swap(self, R::spr_vengine2_start, R::spr_vengine2);
}
