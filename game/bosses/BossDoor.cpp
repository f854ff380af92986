// The boss door: unseen until the player walks past it, then it shuts the way back with a wall,
// pans the camera right until the view's left edge stands on it and locks it there, builds itself up
// in three crashes 20 steps apart, swaps the level music for the boss music and wakes the bosses.
#include "bosses/BossRule.h"

namespace {

constexpr double kPast = 26;        // how far right of the door the player triggers it
constexpr double kPanSpeed = 3;     // the autoscroll that drags the view onto the door
constexpr double kBuildUp = 20;     // steps between the crashes
constexpr double kMusicStop = 19;   // the level music stops the step before the door is whole
constexpr double kWallCells = 4;    // the wall is the door's 16 x 64

// One more piece of the door: its frame, the crash and a puff where the piece lands.
void Piece(CInstance* self, CInstance* other, double frame) {
    kit::Set(self, V::image_index, frame);
    kit::Play(self, other, R::snd_castlebreak);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 16 * frame, R::obj_smoke);
}

}  // namespace

void qvl_Object_obj_bossdoor_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}

// The trigger, once: the door shows, the wall shuts, the view starts panning, the first crash.
// The autoscroll may remove itself in its Create (an attempt resumed at a checkpoint), so its speed
// is written through its id: a removed one is simply not there.
void qvl_Object_obj_bossdoor_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::visible), 1)) return;
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!kit::Gt(kit::GetOf(R::obj_vorlo, V::x), x + kPast)) return;
    kit::Set(self, V::visible, 1);
    const int wall = kit::Create(self, other, x, y, R::obj_solid);
    kit::SetOf(wall, V::image_yscale, kWallCells);
    const int scroll = kit::Create(self, other, kit::NumOf(R::obj_levelmanager, V::x), kit::NumOf(R::obj_levelmanager, V::y),
                                   R::obj_autoscroll);
    kit::With(self, other, scroll, [&] { kit::Set(self, V::speed, kPanSpeed); });
    kit::Play(self, other, R::snd_castlebreak);
    kit::Create(self, other, x, y, R::obj_smoke);
    kit::Set(self, V::alarm, kBuildUp, 0);
    kit::Set(self, V::alarm, 1, 3);
}

// The camera lock, tested every step until the view's left edge has reached the door: then the view
// stands on the door and every autoscroll is parked where the view, following the controller that
// follows it, keeps that place.
void qvl_Object_obj_bossdoor_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x);
    if (!kit::Le(kit::Get(self, V::x), kit::Get(self, V::view_xview, 0))) {
        kit::Set(self, V::alarm, 1, 3);
        return;
    }
    kit::Set(self, V::view_xview, x, 0);
    const double park = x + kit::Get(self, V::view_wview, 0).Real() / 2 - 8;
    kit::With(self, other, R::obj_autoscroll, [&] {
        kit::Set(self, V::speed, 0);
        kit::Set(self, V::x, park);
    });
}

void qvl_Object_obj_bossdoor_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Piece(self, other, 1);
    kit::Set(self, V::alarm, kBuildUp, 1);
}

// The level music is stopped by the controller's own alarm, just before the door is whole.
void qvl_Object_obj_bossdoor_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Piece(self, other, 2);
    kit::Set(self, V::alarm, kBuildUp, 2);
    kit::With(self, other, R::obj_levelmanager, [&] { kit::Set(self, V::alarm, kMusicStop, 1); });
}

// The door is whole: the controller starts the boss music next, and every boss gets its start
// signal (the classic bridge boss is no boss-parent child and runs from its creation).
void qvl_Object_obj_bossdoor_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Piece(self, other, 3);
    kit::With(self, other, R::obj_levelmanager, [&] {
        kit::Set(self, V::sectionmusic, R::snd_music_boss);
        kit::Set(self, V::alarm, 1, 0);
    });
    kit::With(self, other, R::obj_bossparent, [&] { kit::Set(self, V::alarm, 1, 10); });
}
