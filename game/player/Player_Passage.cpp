// What stands in for the player on a passage: the pipe ride (and the cannons' flights), the walker in
// a doorway, and the two ways into a section from the room's bottom edge, a jump and a vine. None
// takes input; each ends by handing over to a new player or by a trip to another section.
#include "blocks/Trip.h"
#include "kit/Kit_Draw.h"
#include "player/Player.h"

using namespace player;

namespace {

constexpr double kWhite = 16777215;
constexpr double kBehindTiles = 11;   // front tiles lie at 9: the ride disappears behind the pipe
constexpr double kBehindDoor = 3;     // the door is at 2
constexpr double kReadySteps = 10, kWalkerSteps = 27;
constexpr double kCannonWait = 16, kDiagonalWait = 30, kDiagonalFall = 30;
constexpr double kCannonRise = -4, kDiagonalRun = 4, kDiagonalGravity = 0.25;
constexpr double kJumpRise = -6;
constexpr double kVineWait = 128, kVineClimb = 80;
constexpr double kClimbing = 3;

kit::Value Sprite(CompiledScriptFn script, CInstance* self, CInstance* other) { return kit::CallScript(script, self, other); }

// The held item's picture on the figure's bottom edge, centred on `x` whatever the item's origin.
void DrawItem(CInstance* self, CInstance* other, double x, double dy) {
    const kit::Value item = kit::Get(self, V::myitem);
    if (!kit::Cond(kit::Call(B::sprite_exists, self, other, item))) return;
    const double w = kit::Call(B::sprite_get_width, self, other, item).Real();
    const double h = kit::Call(B::sprite_get_height, self, other, item).Real();
    const double ox = kit::Call(B::sprite_get_xoffset, self, other, item).Real();
    const double oy = kit::Call(B::sprite_get_yoffset, self, other, item).Real();
    kit::Call(B::draw_sprite, self, other, item, 0, x - w / 2 + ox, kit::Num(self, V::bbox_bottom) - h + oy + dy);
}

bool AllCornersInSolid(CInstance* self, CInstance* other) {
    const Box b = BoxOf(self);
    const double xs[2] = {b.l, b.r}, ys[2] = {b.t, b.b};
    for (double y : ys)
        for (double x : xs)
            if (kit::Eq(kit::Call(B::collision_point, self, other, x, y, R::obj_solid, 1, 1), kit::kNoone)) return false;
    return true;
}

// A direction marker turns a ride in a pipe onto the marker's line.
void Turn(CInstance* self, CInstance* other, double direction) {
    if (!Is(self, V::cannon, 0)) return;
    kit::Set(self, V::direction, direction);
    kit::Call(B::move_snap, self, other, 8, 8);
}

}  // namespace

// ---- The pipe ride ----

void qvl_Object_obj_warpvorlo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::depth, kBehindTiles);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kReadySteps, 0);
    kit::Set(self, V::speed, 1);
    kit::Set(self, V::cannon, 0);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::holding, 0);
    kit::Set(self, V::myitem, kit::kNoone);
    kit::Set(self, V::isflashing, 0);
    kit::Set(self, V::direct, 1);
}

void qvl_Object_obj_warpvorlo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 1);
}

// The warp cannon fires straight up.
void qvl_Object_obj_warpvorlo_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_explode);
    kit::Set(self, V::vspeed, kCannonRise);
    kit::Set(self, V::visible, 1);
    kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlowarp, self, other));
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

// The diagonal cannon fires up and to the right; the fall comes later.
void qvl_Object_obj_warpvorlo_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_explode);
    kit::Set(self, V::hspeed, kDiagonalRun);
    kit::Set(self, V::vspeed, kCannonRise);
    kit::Set(self, V::visible, 1);
    kit::Set(self, V::sprite_index,
             Sprite(Is(self, V::holding, 0) ? qvl_Script_scr_vorlorunjump : qvl_Script_scr_vorlohold, self, other));
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::direct, 1);
    kit::Set(self, V::alarm, kDiagonalFall, 3);
}

void qvl_Object_obj_warpvorlo_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, kDiagonalGravity);
}

void qvl_Object_obj_warpvorlo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::cannon, 0)) {
        if (Is(self, V::hspeed, 0)) {
            kit::Set(self, V::image_speed, 0);
            kit::Set(self, V::image_index, 0);
            kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlowarp, self, other));
        } else {
            kit::Set(self, V::direct, kit::Call(B::sign, self, other, kit::Get(self, V::hspeed)));
            kit::Set(self, V::image_speed, 0.15);
            if (Is(self, V::holding, 0)) {
                kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlowalk, self, other));
            } else {
                // Holding something, the rider walks backwards out of a side pipe.
                kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlohold, self, other));
                kit::Set(self, V::direct, -kit::Num(self, V::direct));
            }
        }
        if (AllCornersInSolid(self, other)) {
            kit::Set(self, V::speed, 3);
            kit::Set(self, V::visible, 0);
        } else {
            if (Is(self, V::speed, 3)) kit::Play(self, other, R::snd_warp);
            kit::Set(self, V::speed, 1);
            kit::Set(self, V::visible, 1);
        }
        if (Is(self, V::ready, 1) && !Meeting(self, other, R::obj_solid)) kit::EventUser(self, other, 0);
    } else if (Is(self, V::cannon, 2)) {
        if (kit::Gt(kit::Get(self, V::vspeed), 0)) kit::EventUser(self, other, 0);
    }
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_warpvorlo_Collision_541(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 0);
}

static_assert(R::obj_left == 540);
void qvl_Object_obj_warpvorlo_Collision_540(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 180);
}

// Down also ends a warp cannon's flight.
static_assert(R::obj_down == 539);
void qvl_Object_obj_warpvorlo_Collision_539(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 270);
    if (Is(self, V::cannon, 1)) kit::EventUser(self, other, 0);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_warpvorlo_Collision_538(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 90);
}

static_assert(R::obj_warpcannon == 318);
void qvl_Object_obj_warpvorlo_Collision_318(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Is(self, V::cannon, 0)) return;
    kit::Set(self, V::cannon, 1);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::alarm, kCannonWait, 1);
}

static_assert(R::obj_giantwarpcannon == 320);
void qvl_Object_obj_warpvorlo_Collision_320(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Is(self, V::cannon, 0)) return;
    kit::Set(self, V::cannon, 2);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::alarm, kDiagonalWait, 2);
}

// Into another section, arriving by pipe.
static_assert(R::obj_warproom == 397);
void qvl_Object_obj_warpvorlo_Collision_397(CInstance*, CInstance* other) {
    QVL_TRACE();
    blocks::SendTrip(other, other, blocks::kByPipe, kit::Get(other, V::my_section), kit::Get(other, V::my_dest));
}

// Elsewhere in this section, behind the freeze frame (which holds this ride still as well).
static_assert(R::obj_postchange == 315);
void qvl_Object_obj_warpvorlo_Collision_315(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_persistent, [&] { kit::EventUser(s, o, 0); });
    kit::Set(self, V::x, kit::Num(other, V::postx) + 16);
    kit::Set(self, V::y, kit::Get(other, V::posty));
}

// Out: the player again, moving and facing as the ride did, with what it held.
void qvl_Object_obj_warpvorlo_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int player = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_vorlo);
    kit::SetOf(player, V::vspeed, kit::Get(self, V::vspeed));
    kit::SetOf(player, V::hspeed, kit::Get(self, V::hspeed));
    kit::SetOf(player, V::direct, kit::Get(self, V::direct));
    kit::SetOf(player, V::holding, kit::Get(self, V::holding));
    kit::Destroy(self, other);
}

// The item goes behind the rider while it walks, in front while it rides up or down. A flash shader
// that failed to build leaves the plain picture.
void qvl_Object_obj_warpvorlo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool holding = !Is(self, V::holding, 0), walking = !Is(self, V::hspeed, 0);
    if (holding && walking) DrawItem(self, other, kit::Num(self, V::x) + 10 * kit::Num(self, V::direct), -1);
    const bool flash = Is(self, V::isflashing, 1) && kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_invert));
    if (flash) kit::Call(B::shader_set, self, other, R::sha_invert);
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index),
                       kit::Call(B::round, self, other, kit::Get(self, V::x)).Real(), kit::Num(self, V::y),
                       kit::Num(self, V::direct), 1, 0, kWhite, 1);
    if (flash) kit::Call(B::shader_reset, self, other);
    if (holding && !walking) DrawItem(self, other, kit::Num(self, V::x), 0);
}

// ---- The door walker ----

void qvl_Object_obj_doorvorlo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlowarp, self, other));
    kit::Set(self, V::alarm, kWalkerSteps, 0);
    kit::Set(self, V::holding, 0);
    kit::Set(self, V::myitem, kit::kNoone);
}

// Through the doorway: now behind the door.
void qvl_Object_obj_doorvorlo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::depth, kBehindDoor);
}

void qvl_Object_obj_doorvorlo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (Is(self, V::depth, kBehindDoor)) kit::Call(B::draw_sprite, self, other, R::spr_door_inside, 0, x - 8, y + 16);
    if (!Is(self, V::holding, 0)) DrawItem(self, other, x, 0);
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), 2, x, y);
}

// ---- Into a section from the bottom edge ----

// The jump rises from the bottom edge at a steady speed; `ystart` keeps where it was made.
void qvl_Object_obj_jumpspawn_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlojump, self, other));
    kit::Set(self, V::y, kit::Get(self, V::room_height));
    kit::Set(self, V::vspeed, kJumpRise);
}

// What the player brought from the last section shows in its pose.
void qvl_Object_obj_jumpspawn_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (GlobalIs(V::shallihold, 1)) {
        kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlocarry, self, other));
        kit::Set(self, V::image_index, 2);
    } else if (GlobalIs(V::shallihold, 2)) {
        kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlohold, self, other));
        kit::Set(self, V::image_index, 2);
    }
}

// Past its place, the jump goes on as the player's own.
void qvl_Object_obj_jumpspawn_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(self, V::y), kit::Get(self, V::ystart))) return;
    const int player = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_vorlo);
    kit::SetOf(player, V::vspeed, kJumpRise);
    kit::Destroy(self, other);
}

// The vine grows up from the bottom edge first; the player follows it up.
void qvl_Object_obj_vinespawn_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorloclimb, self, other));
    kit::Set(self, V::y, kit::Get(self, V::room_height));
    kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_beanstalk);
    kit::Set(self, V::alarm, kVineWait, 0);
}

void qvl_Object_obj_vinespawn_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::alarm, kVineClimb, 1);
}

void qvl_Object_obj_vinespawn_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int player = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_vorlo);
    kit::SetOf(player, V::gravity, 0);
    kit::SetOf(player, V::state, kClimbing);
    kit::Destroy(self, other);
}
