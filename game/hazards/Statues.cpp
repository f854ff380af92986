// The boss's statues. The plain one is a block of terrain that breathes a flame to its left every
// 200 steps while the player exists and the statue is in sight; a breath it misses is skipped, not
// delayed. The gold one stands still and, 100 steps after it was made or last landed, hops toward
// the player; the enemy parent's walls, gravity and landing do the rest.
#include "hazards/Hazards.h"

namespace {

constexpr int kFirstBreath = 100, kBreath = 200, kHopWait = 100;
constexpr double kHop = -6, kHopPull = 0.3;

bool Away(CInstance* self, CInstance* other) { return kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)); }

}  // namespace

// ---- The plain statue ----

void qvl_Object_obj_grothmarstatue_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kFirstBreath, 0);
}

// The flame starts a pixel under the statue's corner and flies on by itself.
void qvl_Object_obj_grothmarstatue_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (hazards::PlayerExists(self, other) && !Away(self, other)) {
        kit::Play(self, other, R::snd_flames);
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 1, R::obj_grothmarstatue_fire);
    }
    kit::Set(self, V::alarm, kBreath, 0);
}

// ---- The gold statue ----

void qvl_Object_obj_grothmarstatue_gold_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kHopWait, 0);
}

// The lift off the floor lets the next step find it airborne; a player right above it sends it
// left. Without a player it looks again later; with one, the landing arms the next hop.
void qvl_Object_obj_grothmarstatue_gold_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!hazards::PlayerExists(self, other)) {
        kit::Set(self, V::alarm, kHopWait, 0);
        return;
    }
    kit::Set(self, V::image_index, 1);
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::hspeed, kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1);
}

// The parent's step first. While it moves its facing is then turned against its motion: the levels
// were made with the statue drawn mirrored while it hops right, and kept so; standing, it keeps the
// last facing (-1 before the first hop). A landing is gravity gone with a side speed left; in the
// air the hop falls back a little harder than the parent's pull.
void qvl_Object_obj_grothmarstatue_gold_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const bool moving = !parents::Is(self, V::hspeed, 0);
    if (moving) kit::Set(self, V::direct, -kit::Num(self, V::direct));
    if (parents::Is(self, V::gravity, 0)) {
        if (moving) {
            kit::Set(self, V::hspeed, 0);
            kit::Set(self, V::alarm, kHopWait, 0);
        }
    } else {
        kit::Set(self, V::gravity, kHopPull);
    }
    if (kit::Gt(kit::Get(self, V::vspeed), 0)) kit::Set(self, V::image_index, 0);
}

void qvl_Object_obj_grothmarstatue_gold_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
