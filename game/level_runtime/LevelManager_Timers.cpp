// The level's clocks on the controller's alarms: the section music, the animation counter, the
// start-up camera grace, the P-meter that fills while the player runs, the P-switch that swaps
// bricks and coins for a while, and the screen shake while a heavy thud sounds.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr double kFastRun = 2.8;
constexpr int kMeterFull = 6;

bool Exists(CInstance* self, CInstance* other, int what) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, what));
}
bool Playing(CInstance* self, CInstance* other, const kit::Value& sound) {
    return kit::Cond(kit::Call(B::audio_is_playing, self, other, sound));
}
void Stop(CInstance* self, CInstance* other, const kit::Value& sound) { kit::Call(B::audio_stop_sound, self, other, sound); }

// |hspeed| of the first obj_vorlo against the running speed.
double PlayerSpeed() {
    const double h = kit::GetOf(R::obj_vorlo, V::hspeed).Real();
    return h < 0 ? -h : h;
}

template <class Body> void Each(CInstance* self, CInstance* other, int object, Body&& body) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { body(s, o); });
}

// Every instance of `from` becomes a new `to` at its place.
void Replace(CInstance* self, CInstance* other, int from, int to) {
    Each(self, other, from, [&](CInstance* s, CInstance* o) {
        kit::Create(s, o, kit::Get(s, V::x).Real(), kit::Get(s, V::y).Real(), to);
        kit::Call(B::instance_destroy, s, o);
    });
}

void SetEach(CInstance* self, CInstance* other, int object, const CompiledVariable& v, double value) {
    Each(self, other, object, [&](CInstance* s, CInstance*) { kit::Set(s, v, value); });
}

// The full meter ends: back to 5 and ticking again.
void EndFullMeter(CInstance* self, CInstance* other) {
    Stop(self, other, kit::Value(R::snd_pmeter));
    kit::Set(self, V::pmeter, 5);
    kit::Set(self, V::alarm, 15, 7);
}

}  // namespace

// Alarm 0: the section music starts, unless it already plays as the level's music, music is off, a
// P-switch runs or there is none. A copy of the same sound that is not the level's (the editor's,
// still fading out after a test play was started) does not count: global.levelmusic names the music
// only once this alarm has started it.
void qvl_Object_obj_levelmanager_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value music = kit::Get(self, V::sectionmusic);
    const bool levels = kit::Eq(kit::GetGlobal(V::levelmusic), music) && Playing(self, other, music);
    if (!levels && kit::Eq(kit::Get(self, V::musicdisabled), 0) && kit::Eq(kit::Get(self, V::switchon), 0) &&
        kit::Ne(music, R::snd_gameover)) {
        kit::Call(B::audio_play_sound, self, other, music, 99, 1);
        kit::SetGlobal(V::levelmusic, music);
    }
}

// Alarm 1: the section music stops.
void qvl_Object_obj_levelmanager_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stop(self, other, kit::Get(self, V::sectionmusic));
}

void qvl_Object_obj_levelmanager_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::anim, kit::Get(self, V::anim).Real() + 1);
    kit::Set(self, V::alarm, 7, 5);
}

void qvl_Object_obj_levelmanager_Alarm_6(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::barrier, 0);
}

// Alarm 7, the P-meter's tick: up while the player runs fast on the ground, down every third tick
// otherwise, down every tick without a player; full at 6.
void qvl_Object_obj_levelmanager_Alarm_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double meter = kit::Get(self, V::pmeter).Real();
    if (Exists(self, other, R::obj_vorlo)) {
        if (PlayerSpeed() > kFastRun && kit::Eq(kit::GetOf(R::obj_vorlo, V::state), 1)) {
            if (meter < kMeterFull) kit::Set(self, V::pmeter, meter + 1);
        } else if (meter > 0 && kit::Eq(kit::Get(self, V::slowdown), 2)) {
            kit::Set(self, V::pmeter, meter - 1);
        }
        double slow = kit::Get(self, V::slowdown).Real() + 1;
        if (kit::Eq(slow, 3)) slow = 0;
        kit::Set(self, V::slowdown, slow);
    } else if (meter > 0) {
        kit::Set(self, V::pmeter, meter - 1);
    }
    if (kit::Eq(kit::Get(self, V::pmeter), kMeterFull)) {
        kit::Call(B::audio_play_sound, self, other, R::snd_pmeter, 1, 1);
        kit::Set(self, V::alarm, 300, 8);
        kit::Set(self, V::alarm, 7, 9);
    } else {
        kit::Set(self, V::alarm, 15, 7);
    }
}

// Alarm 8: the full meter's time runs out unless the player still runs fast on the ground.
void qvl_Object_obj_levelmanager_Alarm_8(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Gt(kit::Get(self, V::pmeter), 5)) return;
    if (Exists(self, other, R::obj_vorlo) && PlayerSpeed() > kFastRun && kit::Lt(kit::GetOf(R::obj_vorlo, V::state), 2))
        kit::Set(self, V::alarm, 100, 8);
    else
        EndFullMeter(self, other);
}

// Alarm 9: the full meter flashes; slowing down on the ground ends it.
void qvl_Object_obj_levelmanager_Alarm_9(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo) && PlayerSpeed() <= kFastRun && kit::Lt(kit::GetOf(R::obj_vorlo, V::state), 2)) {
        EndFullMeter(self, other);
        return;
    }
    if (kit::Gt(kit::Get(self, V::pmeter), 5)) {
        kit::Set(self, V::pmeter, kit::Eq(kit::Get(self, V::pmeter), 6) ? 7 : 6);
        kit::Set(self, V::alarm, 7, 9);
    }
}

// User event 1: the P-switch goes on (the caller arms alarm 10).
void qvl_Object_obj_levelmanager_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::switchon), 0)) return;
    kit::Set(self, V::switchon, 1);
    kit::EventUser(self, other, 2);
    SetEach(self, other, R::obj_pcoin, V::visible, 1);
    Each(self, other, R::obj_spring_hidden, [](CInstance* s, CInstance* o) {
        kit::Create(s, o, kit::Get(s, V::x).Real(), kit::Get(s, V::y).Real(), R::obj_spring_blue);
    });
    SetEach(self, other, R::obj_door_hidden, V::visible, 1);
    SetEach(self, other, R::obj_door_hidden_locked, V::visible, 1);
    Each(self, other, R::obj_pplatform, [](CInstance* s, CInstance* o) { kit::EventUser(s, o, 0); });
    SetEach(self, other, R::obj_conveyor_left, V::image_speed, 0);
    SetEach(self, other, R::obj_conveyor_right, V::image_speed, 0);
    if (!Playing(self, other, kit::Value(R::snd_switchsong))) {
        kit::Call(B::audio_play_sound, self, other, R::snd_switchsong, 99, 1);
        kit::Set(self, V::alarm, 1, 1);
    }
    Stop(self, other, kit::Value(R::snd_glimmon));
}

// Alarm 10: the P-switch ends; the star's music or the section's comes back.
void qvl_Object_obj_levelmanager_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::switchon), 1)) return;
    kit::Set(self, V::switchon, 0);
    kit::EventUser(self, other, 2);
    SetEach(self, other, R::obj_pcoin, V::visible, 0);
    Each(self, other, R::obj_spring_blue, [](CInstance* s, CInstance* o) {
        kit::Create(s, o, kit::Get(s, V::x).Real(), kit::Get(s, V::y).Real(), R::obj_smoke);
        kit::Call(B::instance_destroy, s, o);
    });
    SetEach(self, other, R::obj_door_hidden, V::visible, 0);
    SetEach(self, other, R::obj_door_hidden_locked, V::visible, 0);
    Each(self, other, R::obj_pplatform, [](CInstance* s, CInstance* o) { kit::EventUser(s, o, 1); });
    SetEach(self, other, R::obj_conveyor_left, V::image_speed, -0.25);
    SetEach(self, other, R::obj_conveyor_right, V::image_speed, 0.25);
    Stop(self, other, kit::Value(R::snd_switchsong));
    if (Exists(self, other, R::obj_invincibility) && kit::Eq(kit::Get(self, V::musicdisabled), 0))
        kit::Call(B::audio_play_sound, self, other, R::snd_glimmon, 99, 1);
    else
        kit::Set(self, V::alarm, 1, 0);
}

// User event 2: bricks become coins and coins bricks; the go-between keeps former bricks out of the
// coin pass.
void qvl_Object_obj_levelmanager_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Replace(self, other, R::obj_brick, R::obj_coinchange);
    Replace(self, other, R::obj_coin, R::obj_brick);
    Replace(self, other, R::obj_coinchange, R::obj_coin);
}

// User event 3: no more music in this room.
void qvl_Object_obj_levelmanager_Other_13(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::musicdisabled, 1);
    Stop(self, other, kit::Get(self, V::sectionmusic));
    Stop(self, other, kit::Value(R::snd_glimmon));
    Stop(self, other, kit::Value(R::snd_switchsong));
}

// Alarm 11: while the thud sounds, the view shakes 4 pixels up and down every 7 steps.
void qvl_Object_obj_levelmanager_Alarm_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Playing(self, other, kit::Value(R::snd_krumpf))) return;
    const bool odd = kit::ToInt(kit::Get(self, V::anim).Real()) % 2 == 1;
    kit::Set(self, V::view_yview, kit::Get(self, V::view_yview, 0).Real() + (odd ? 4 : -4), 0);
    kit::Set(self, V::alarm, 7, 11);
}
