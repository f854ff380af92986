// The shoe pudro: a pudro riding a big shoe. It never walks; it stands facing the player, crouches
// (the head's animation times it), waits and leaps toward the player, over and over. Knocked from
// below by a block it loses the shoe: the rider falls out and the empty shoe is thrown up as an
// item. Its sprite is the head, which drives the rhythm; the Draw shows the shoe and, while it
// crouches, the head; collisions use the cell square.
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

constexpr int kStand = 50;      // standing before the crouch
constexpr int kWait = 10;       // from the end of the crouch to the leap
constexpr int kShoeFrame = 7;   // steps per frame of the shoe
constexpr double kCrouch = 0.3; // the head's animation speed while crouching
constexpr double kLeapUp = -7.5, kLeap = 1.375;

enum Phase { kStanding = 0, kCrouching = 1, kWaiting = 2, kJumping = 3 };

bool Is(CInstance* self, Phase p) { return kit::Eq(kit::Get(self, V::ready), p); }

}  // namespace

void qvl_Object_obj_shoepudro_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::sprite_index, R::spr_pellodhead);
    kit::Set(self, V::ready, kStanding);
    kit::Set(self, V::alarm, kStand, 0);
    kit::Set(self, V::secanim, 0);
    kit::Set(self, V::alarm, kShoeFrame, 2);
}

// Faces the player (left when level); it does not start walking.
void qvl_Object_obj_shoepudro_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    kit::Set(self, V::direct, kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1);
}

void qvl_Object_obj_shoepudro_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::secanim, kit::Num(self, V::secanim) + 1);
    kit::Set(self, V::alarm, kShoeFrame, 2);
}

void qvl_Object_obj_shoepudro_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kCrouch);
    kit::Set(self, V::ready, kCrouching);
}

// The head has played its frames: the crouch is over.
void qvl_Object_obj_shoepudro_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, kWaiting);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::alarm, kWait, 1);
}

// The leap, lifted a pixel so that the next ground test finds it airborne; right only when the
// player is at least at the middle of its box.
void qvl_Object_obj_shoepudro_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kLeapUp);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::hspeed, PlayerFrom(self, other, kit::Num(self, V::x) + 8) ? kLeap : -kLeap);
    kit::Set(self, V::ready, kJumping);
}

// Landed from a leap: stands still again.
void qvl_Object_obj_shoepudro_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::Get(self, V::gravity), 0) || !Is(self, kJumping)) return;
    kit::Set(self, V::ready, kStanding);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::alarm, kStand, 0);
}

// The shoe covers the box facing either way; the head sits above its middle.
void qvl_Object_obj_shoepudro_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Num(self, V::y), direct = kit::Num(self, V::direct);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_pellodshoe, kit::Get(self, V::secanim), x + 8 - 8 * direct, y, direct, 1,
              0, kit::kWhite, 1);
    if (Is(self, kCrouching))
        kit::Call(B::draw_sprite_ext, self, other, R::spr_pellodhead, kit::Get(self, V::image_index), x + 8, y - 8, direct, 1, 0,
                  kit::kWhite, 1);
}

// Stomped: the falling body shows the shoe.
void qvl_Object_obj_shoepudro_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_pellodshoe);
    kit::EventInherited(self, other);
}

// Killed: it falls out, shoe and all, drawn from the box's corner with the facing as its scale.
void qvl_Object_obj_shoepudro_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const kit::Value y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16);
    remains::DeadBody(self, other, x.Real(), y.Real(), R::spr_pellodshoe, kit::Num(self, V::image_index),
                      kit::Num(self, V::direct));
    kit::Destroy(self, other);
}

// Knocked from below by a block: the rider falls out (from under the head, the current sprite) and
// the empty shoe is thrown up as an item facing its way. Any other knock kills it whole.
void qvl_Object_obj_shoepudro_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, x, y, R::obj_blockparent))) {
        kit::EventUser(self, other, 0);
        return;
    }
    const kit::Value bx = kit::Call(B::round, self, other, x);
    const kit::Value by = kit::Call(B::round, self, other, y + kit::Num(self, V::sprite_height));
    remains::DeadBody(self, other, bx.Real(), by.Real(), R::spr_pudro);
    const int shoe = kit::Create(self, other, x, y - 6, R::obj_getshoe);
    kit::SetOf(shoe, V::vspeed, -5);
    kit::SetOf(shoe, V::direct, kit::Get(self, V::direct));
    kit::Destroy(self, other);
}
