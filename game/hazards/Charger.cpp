// The charger: three hit points. It stands, charges at the player for 200 steps with a footstep
// every 7, jumps a wall rising in front of it, and stands again 60 steps before the next charge.
// Each stomp or hit costs a point and a 60-step flinch in which nothing hurts it; the third kills it.
// The sprite shown is its state: every decision below compares it.
#include "hazards/Hazards.h"

using parents::Is;

namespace {

constexpr int kStand = 60;
constexpr int kCharge = 200;
constexpr int kFootstep = 7;
constexpr int kFlinch = 60;
constexpr double kJump = -5;
constexpr double kLedge = 4;  // a step this high or lower is run into, not jumped

bool Shows(CInstance* self, int sprite) { return kit::Eq(kit::Get(self, V::sprite_index), sprite); }

// A solid in the column `ahead` px past the front edge, from the top down to kLedge px above the feet.
bool WallAhead(CInstance* self, CInstance* other, double h, double ahead) {
    const parents::Box b = parents::BoxOf(self);
    const double column = (kit::Gt(h, 0) ? b.r : b.l) + ahead;
    return parents::Rect(self, other, column, b.t, column, b.b - kLedge, R::obj_solid, false);
}

}  // namespace

void qvl_Object_obj_chargingtunbar_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 5);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::alarm, kStand, 10);
    kit::Set(self, V::image_speed, 0.1);
    kit::Set(self, V::hitpoints, 3);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kFootstep, 1);
}

// A charge toward the player's side (a player right on it counts as right), held for its whole
// length even past the player.
void qvl_Object_obj_chargingtunbar_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::ready, 0) || !hazards::PlayerExists(self, other)) {
        kit::Set(self, V::alarm, kStand, 10);
        return;
    }
    const double direct = kit::Lt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1;
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::hspeed, direct);
    kit::Set(self, V::sprite_index, R::spr_chargingtunbar);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kCharge, 0);
}

// The footstep clock runs for its whole life; it is heard only while it runs on the ground.
void qvl_Object_obj_chargingtunbar_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Shows(self, R::spr_chargingtunbar)) kit::Play(self, other, R::snd_bump);
    kit::Set(self, V::alarm, kFootstep, 1);
}

// The end of a charge or of a flinch. A charge never ends in the air: asked again each step until
// it has landed.
void qvl_Object_obj_chargingtunbar_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Shows(self, R::spr_chargingtunbar_jump)) {
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::alarm, kStand, 10);
    kit::Set(self, V::image_speed, 0.1);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::sprite_index, R::spr_chargingtunbar_paused);
}

// Replaces the parents' step. A wall two moves ahead starts a jump (lifted a pixel so the fall
// below no longer finds the ground); a wall one move ahead takes back the runner's move, so it
// never enters one. Landing goes on with the charge.
void qvl_Object_obj_chargingtunbar_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double h = kit::Num(self, V::hspeed);
    if (Is(self, V::ready, 0) && Shows(self, R::spr_chargingtunbar) && kit::Ne(h, 0) && WallAhead(self, other, h, 2 * h)) {
        kit::Set(self, V::sprite_index, R::spr_chargingtunbar_jump);
        kit::Set(self, V::vspeed, kJump);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    }
    if (kit::Ne(h, 0) && WallAhead(self, other, h, h)) kit::Set(self, V::x, kit::Num(self, V::x) - (kit::Gt(h, 0) ? 1 : -1));
    kit::EventUser(self, other, 4);
    if (Is(self, V::gravity, 0) && Shows(self, R::spr_chargingtunbar_jump)) kit::Set(self, V::sprite_index, R::spr_chargingtunbar);
}

// Stomped: the parent scores nothing for this kind, so it scores itself, unless flinching.
void qvl_Object_obj_chargingtunbar_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::ready, 1)) {
        kit::Play(self, other, R::snd_stomp);
        return;
    }
    parents::Combo(self, other, kit::NumOf(R::obj_vorlo, V::id), kit::Num(self, V::id), 1);
    kit::EventUser(self, other, 0);
}

// A hit: a point off and a flinch, or, on the last point, the enemy parent's death showing the
// hurt sprite.
void qvl_Object_obj_chargingtunbar_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_hurt);
    const double left = kit::Num(self, V::hitpoints) - 1;
    kit::Set(self, V::hitpoints, left);
    kit::Set(self, V::sprite_index, R::spr_chargingtunbar_hurt);
    if (!kit::Gt(left, 0)) {
        kit::EventInherited(self, other);
        return;
    }
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::alarm, kFlinch, 0);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::image_speed, 0.15);
}

// The flinch holds its last frame.
void qvl_Object_obj_chargingtunbar_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Shows(self, R::spr_chargingtunbar_hurt)) return;
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 5);
}

void qvl_Object_obj_chargingtunbar_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
