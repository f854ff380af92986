// The goal: the pole scores the touch by its height and puts the goal figure in the player's place;
// the figure slides down, waits for its tune to start, hops off and walks right to the castle door,
// a wall or a pit, and leaves the level once the tune has ended.
#include "player/Player.h"

namespace {

constexpr double kSlide = 1.5;     // down the pole, pixels per step
constexpr double kBottom = 128;    // where the slide stops, below the pole's origin
constexpr double kHold = 130;      // steps from the touch to the hop off
constexpr double kFade = 0.05;     // alpha a step in the door
constexpr int kWalkEnded = 15;     // the figure's user event: wait for the tune, then leave

bool Is(CInstance* self, const CompiledVariable& v, double value) { return kit::Eq(kit::Get(self, v), value); }
kit::Value Sprite(CompiledScriptFn script, CInstance* self, CInstance* other) { return kit::CallScript(script, self, other); }

// The popup's user event by the height of the touch: the top 16 px give a life, then 4000 down to
// 200 every 16 px, and 100 from 112 px down.
int Award(double playerY, double poleY) {
    for (int row = 0; row < 7; ++row)
        if (kit::Lt(playerY, poleY + 16 * (row + 1))) return 7 - row;
    return 0;
}

}  // namespace

// ---- The pole ----

void qvl_Object_obj_flagpole_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::flag, kit::Create(self, other, kit::Num(self, V::x) + 10, kit::Num(self, V::y) + 17, R::obj_flag));
    kit::Set(self, V::image_speed, 0);
}

// Nobody passes over the pole: from above the room down to the pole's top, the player (and its
// slide) is held at the pole's x.
void qvl_Object_obj_flagpole_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Get(self, V::x);
    const kit::Value found = kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), -96,
                                       kit::Get(self, V::bbox_right), kit::Get(self, V::y), R::obj_vorlo, 0, 0);
    if (kit::Eq(found, kit::kNoone)) return;
    if (kit::Gt(kit::GetOf(R::obj_vorlo, V::x), x)) kit::SetOf(R::obj_vorlo, V::x, x);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_slider)) && kit::Gt(kit::GetOf(R::obj_slider, V::x), x))
        kit::SetOf(R::obj_slider, V::x, x);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_flagpole_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::SetOf(kit::Get(self, V::flag).Int(), V::vspeed, kSlide);
    const double x = kit::Num(self, V::x), playerY = kit::Num(other, V::y);
    const int popup = kit::Create(self, other, x, playerY, R::obj_score);
    CInstance* s = self;
    CInstance* o = other;
    const int event = Award(playerY, kit::Num(self, V::y));
    kit::With(s, o, popup, [&] { kit::EventUser(s, o, event); });
    kit::Create(self, other, x + 9, playerY, R::obj_goalvorlo);
    kit::With(s, o, kit::kOther, [&] { kit::Call(B::instance_destroy, s, o); });
}

// ---- The goal figure ----

void qvl_Object_obj_goalvorlo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_levelmanager, [&] { kit::EventUser(s, o, 3); });   // the level's music stops
    kit::SetGlobal(V::clear, 1);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlogoal, self, other));
    if (kit::Eq(kit::GetGlobal(V::powerup), 0)) kit::Set(self, V::mask_index, R::spr_smallmask);
    kit::Set(self, V::vspeed, kSlide);
    kit::Set(self, V::alarm, kHold, 0);
    kit::Play(self, other, R::snd_flagpole, 0);
}

// At the bottom it swings round the pole and faces left.
static_assert(R::obj_flagpole == 5);
void qvl_Object_obj_goalvorlo_Collision_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double bottom = kit::Num(other, V::y) + kBottom;
    if (!Is(self, V::ready, 0) || !kit::Gt(kit::Get(self, V::y), bottom)) return;
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, bottom);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::x, kit::Num(self, V::x) - 3);
    kit::Set(self, V::image_xscale, -1);
}

void qvl_Object_obj_goalvorlo_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::ready, 2);
    kit::Play(self, other, R::snd_flagsong, 1);
    kit::Play(self, other, R::snd_yahoo, 0);
    kit::Set(self, V::image_xscale, 1);
    kit::Set(self, V::hspeed, 1);
    kit::Set(self, V::vspeed, -3);
    kit::Set(self, V::image_speed, 0.15);
}

void qvl_Object_obj_goalvorlo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_enemyparent, [&] {
        kit::Create(s, o, kit::Num(s, V::x), kit::Num(s, V::y), R::obj_smoke);
        kit::Call(B::instance_destroy, s, o);
    });
    if (!Is(self, V::ready, 2) && !Is(self, V::ready, 3)) return;
    const double roomHeight = kit::Num(self, V::room_height);
    if (kit::Gt(kit::Get(self, V::bbox_top), roomHeight)) {   // in a pit: hidden, and kept in the room
        if (Is(self, V::ready, 2)) kit::Set(self, V::hspeed, -1);
        kit::Set(self, V::y, roomHeight - 32);
        kit::Set(self, V::visible, 0);
    }
    // Ground that runs on past the room's right edge would carry the figure away for ever: the walk
    // ends there as at a pit.
    if (Is(self, V::ready, 2) && kit::Gt(kit::Get(self, V::bbox_left), kit::Get(self, V::room_width))) {
        kit::Set(self, V::hspeed, -1);
        kit::Set(self, V::visible, 0);
    }
    kit::EventInherited(self, other);
    if (Is(self, V::ready, 2) && kit::Lt(kit::Get(self, V::hspeed), 0)) {
        kit::Set(self, V::ready, 3);
        kit::EventUser(self, other, kWalkEnded);
        kit::Set(self, V::hspeed, 0);
    }
    if (kit::Eq(kit::Get(self, V::gravity), 0)) {
        kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlowalk, self, other));
    } else {
        kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlojump, self, other));
        kit::Set(self, V::image_index, 0);
    }
}

// Into the castle door, once standing past its x during the walk.
static_assert(R::obj_incastle == 6);
void qvl_Object_obj_goalvorlo_Collision_6(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Gt(kit::Get(self, V::x), kit::Get(other, V::x)) || !Is(self, V::ready, 2) || !Is(self, V::gravity, 0)) return;
    kit::Set(self, V::x, kit::Get(other, V::x));
    kit::Set(self, V::ready, 4);
    kit::EventUser(self, other, kWalkEnded);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::alarm, 10, 1);
    kit::Set(self, V::sprite_index, Sprite(qvl_Script_scr_vorlowarp, self, other));
}

void qvl_Object_obj_goalvorlo_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!kit::Gt(kit::Get(self, V::image_alpha), 0)) return;
    kit::Set(self, V::image_alpha, kit::Num(self, V::image_alpha) - kFade);
    kit::Set(self, V::alarm, 1, 1);
}

void qvl_Object_obj_goalvorlo_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 1, 2);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

// Leaves the level on the first step the goal tune is no longer playing.
void qvl_Object_obj_goalvorlo_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_flagsong))) {
        kit::Set(self, V::alarm, 1, 2);
        return;
    }
    kit::CallScript(qvl_Script_scr_return, self, other);
}
