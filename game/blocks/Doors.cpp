// Doors and the key. Up pressed on the ground at a visible door opens it: the player becomes the
// walker in the doorway, and 55 steps later the door sends it where its warp point says, or lets it
// out again. The closed kinds (locked, boss, hidden locked, bomb) are replaced by an open door when
// their condition is met; the key is what opens a locked one.
#include "blocks/Trip.h"
#include "bosses/BossRule.h"
#include "kit/Kit_Draw.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kWhite = 16777215;
constexpr double kOpening = 0.15;     // six frames in 40 steps
constexpr double kInside = 55;        // steps from the press to the way out
constexpr double kDoorwayFrames = 4;  // the doorway shows behind these first frames
constexpr double kInAir = 2;

bool Exists(CInstance* self, CInstance* other, int what) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, what));
}
void DestroyAll(CInstance* self, CInstance* other, int object) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::Destroy(s, o); });
}
void Draw(CInstance* self, CInstance* other, const kit::Value& sprite, const kit::Value& frame, double dy = 0) {
    kit::Call(B::draw_sprite, self, other, sprite, frame, kit::Num(self, V::x), kit::Num(self, V::y) + dy);
}

// A closed door opens: an open one of `kind` takes its place with a puff of smoke.
int Open(CInstance* self, CInstance* other, int kind) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const int door = kit::Create(self, other, x, y, kind);
    kit::Play(self, other, R::snd_chest);
    kit::Create(self, other, x, y, R::obj_smoke);
    kit::Destroy(self, other);
    return door;
}

// A locked door's look: closed, with its plate 4 pixels above the origin.
void DrawLocked(CInstance* self, CInstance* other, int plate) {
    Draw(self, other, kit::Get(self, V::sprite_index), 0);
    Draw(self, other, plate, 0, -4);
}

}  // namespace

// ---- The door (and the hidden door, its child) ----

void qvl_Object_obj_door_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}

// Only a player on the ground overlapping a visible door goes in. A `state` that is no number
// counts as on the ground.
void qvl_Object_obj_door_KeyPress_38(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_vorlo))) return;
    const kit::Value state = kit::GetOf(R::obj_vorlo, V::state);
    if ((state.IsNumber() && kit::Eq(state, kInAir)) || !Is(self, V::visible, 1)) return;
    kit::Play(self, other, R::snd_door);
    kit::Set(self, V::image_speed, kOpening);
    kit::Create(self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y) - 16, R::obj_doorvorlo);
    DestroyAll(self, other, R::obj_vorlo);
    kit::Set(self, V::alarm, kInside, 0);
}

// Opened once: closed again.
void qvl_Object_obj_door_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

// The way out: another section, a place in this one, or back out of this door.
void qvl_Object_obj_door_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Set(self, V::mywarp, kit::Call(B::instance_place, self, other, x, y, R::obj_warproom));
    const kit::Value room = kit::Get(self, V::mywarp);
    if (kit::Ne(room, kit::kNoone)) {
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, room.Int(), [&] {
            blocks::SendTrip(s, o, blocks::kByDoor, kit::Get(s, V::my_section), kit::Get(s, V::my_dest));
        });
        return;
    }
    kit::Set(self, V::mywarp, kit::Call(B::instance_place, self, other, x, y, R::obj_postchange));
    const kit::Value point = kit::Get(self, V::mywarp);
    if (kit::Ne(point, kit::kNoone))
        kit::Create(self, other, kit::GetOf(point.Int(), V::postx).Real() + 8, kit::GetOf(point.Int(), V::posty).Real(),
                    R::obj_vorlo);
    else
        kit::Create(self, other, x + 8, y - 16, R::obj_vorlo);
    if (Exists(self, other, R::obj_doorvorlo)) kit::SetOf(R::obj_vorlo, V::holding, kit::GetOf(R::obj_doorvorlo, V::holding));
    // The camera may jump to the new place before it holds the player in view again.
    kit::SetOf(R::obj_levelmanager, V::barrier, 1);
    kit::SetOf(R::obj_levelmanager, V::alarm, 2, 6);
    DestroyAll(self, other, R::obj_doorvorlo);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_persistent, [&] { kit::EventUser(s, o, 0); });
}

void qvl_Object_obj_door_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::image_index), kDoorwayFrames)) Draw(self, other, R::spr_door_inside, 0);
    Draw(self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index));
}

// A walker inside a hidden door shows and hides with it.
static_assert(R::obj_doorvorlo == 336);
void qvl_Object_obj_door_hidden_Collision_336(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(other, V::visible, kit::Get(self, V::visible));
}

// ---- The closed kinds ----

void qvl_Object_obj_door_locked_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Open(self, other, R::obj_door);
}

void qvl_Object_obj_door_locked_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DrawLocked(self, other, R::spr_door_lock);
}

// Opens once no boss is left and the door comes near the view.
void qvl_Object_obj_door_boss_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!bosses::NoBossLeft(self, other)) return;
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) return;
    kit::EventUser(self, other, 0);
}

void qvl_Object_obj_door_boss_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Open(self, other, R::obj_door);
}

void qvl_Object_obj_door_boss_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DrawLocked(self, other, R::spr_door_bosslock);
}

// Opened while shown, it stays shown until the P-switch runs out.
void qvl_Object_obj_door_hidden_locked_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int door = Open(self, other, R::obj_door_hidden);
    kit::SetOf(door, V::visible, 1);
}

// Blown open: four shards fly off and an open door stands in its place.
static_assert(R::obj_explosion == 495);
void qvl_Object_obj_door_bomb_Collision_495(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_break);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (double direction : {45.0, 60.0, 120.0, 135.0})
        kit::SetOf(kit::Create(self, other, x, y, R::obj_shard), V::direction, direction);
    kit::Create(self, other, x, y, R::obj_door);
    kit::Destroy(self, other);
}

void qvl_Object_obj_door_bomb_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Draw(self, other, kit::Get(self, V::sprite_index), 0);
    Draw(self, other, R::spr_door_boards, 0);
}

// ---- The key ----

// Held, thrown or lying, it opens a shown locked door it touches and is used up; its hold parent's
// Destroy empties the holder's hands.
static_assert(R::obj_door_locked == 310);
void qvl_Object_obj_key_Collision_310(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(other, V::visible, 1)) return;
    CInstance* s = other;
    CInstance* o = self;
    kit::EventUser(s, o, 0);
    kit::Destroy(self, other);
}

// Mirrored about its middle when it faces left, so it covers the same 16 pixels.
void qvl_Object_obj_key_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = kit::Num(self, V::direct);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real() + 8 - 8 * direct;
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index), x,
                       kit::Num(self, V::y),
                       direct, 1, 0, kWhite, 1);
}
