// The karate suit's moves: lunging ground strikes that alternate between two strike pictures while
// Control keeps being pressed in the wind-down, or an air kick (a rising kick with Up, a dive with
// Down, else a dash at a fixed height). The player is hidden and driven; what the moves hit is the
// carried block bumper kept 8 px in front of the player. The player is never made unhurtable.
//
// Frames: 0 stance, 1-2 the first strike, 3-4 the second, 5 the air kick. Alarms: 0 next frame,
// 1 previous frame, 2 the lunge, 3 back to the stance, 4 the end, 5 the end of `delay`, 6 the end
// of the dash.
#include "forms/Forms.h"

#include <algorithm>

#include "level_runtime/Parents.h"

using namespace forms;

namespace {

constexpr double kKarate = 23;
enum Attack { kIdle = 0, kWindUp = 1, kStriking = 2 };
constexpr double kAirKick = 2;       // combo of an air kick
constexpr double kBoxAhead = 8;
constexpr double kSwitchedOff = 0;
constexpr double kWindUpSteps = 4, kFollowThrough = 4, kBack = 4, kStance = 8, kEnd = 12, kDelay = 30, kRebound = 20;
constexpr double kDashLong = 25, kDashShort = 10;

double N(CInstance* self, const CompiledVariable& v) { return kit::Num(self, v); }
bool Is(CInstance* self, const CompiledVariable& v, double value) { return kit::Eq(kit::Get(self, v), value); }
void Alarm(CInstance* self, int n, double steps) { kit::Set(self, V::alarm, steps, n); }

}  // namespace

void qvl_Object_obj_karateattack_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 0);
        kit::Set(p, V::disablecontrols, 1);
    });
    const int box = CarriedBumper(self, other, N(self, V::x), N(self, V::y));
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, box, [&] { kit::Set(s, V::mask_index, R::spr_bigmask); });
    kit::Set(self, V::box, box);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::attack, kWindUp);
    kit::Set(self, V::combo, 0);
    kit::Set(self, V::delay, 0);
    kit::Set(self, V::airdash, 0);
    kit::EventUser(self, other, 0);
}

// A move starts: on the ground (Up not held) the wind-up of a strike, else an air kick. Whatever
// wind-down or end was coming is called off.
void qvl_Object_obj_karateattack_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_stomp2);
    kit::Play(self, other, kit::Call(B::choose, self, other, R::snd_hah, R::snd_ya, R::snd_yah).Int());
    const bool up = Held(self, other, kVkUp);
    if (HasPlayer(self, other) && kit::Lt(PlayerNum(V::state), 2) && !up) {
        kit::Set(self, V::image_index, 0);
        kit::Set(self, V::attack, kWindUp);
        Alarm(self, 2, kWindUpSteps);
    } else {
        kit::Set(self, V::attack, kStriking);
        kit::Set(self, V::combo, kAirKick);
        kit::Set(self, V::image_index, 5);
        const bool down = Held(self, other, kVkDown);
        bool dash = false;
        OnPlayer(self, other, [&](CInstance* p, CInstance*) {
            kit::Set(p, V::hspeed, 3 * N(p, V::direct));
            if (up) {
                kit::Set(p, V::vspeed, -4);
                kit::Set(p, V::y, N(p, V::y) - 1);
            } else if (down) {
                kit::Set(p, V::vspeed, 4);
            } else {
                kit::Set(p, V::vspeed, 0);
                dash = true;
            }
        });
        if (dash) {
            kit::Set(self, V::airdash, 1);
            Alarm(self, 6, Forward(self, other, PlayerNum(V::direct)) ? kDashLong : kDashShort);
        }
    }
    kit::Set(self, V::delay, 1);
    Alarm(self, 5, kDelay);
    for (int n : {1, 3, 4}) Alarm(self, n, kSwitchedOff);
}

void qvl_Object_obj_karateattack_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, N(self, V::image_index) + 1);
}

void qvl_Object_obj_karateattack_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, N(self, V::image_index) - 1);
}

// The lunge: the strike picture, and the player pushed forward, harder with forward held.
void qvl_Object_obj_karateattack_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool first = Is(self, V::combo, 0);
    kit::Set(self, V::combo, first ? 1 : 0);
    kit::Set(self, V::image_index, first ? 1 : 3);
    Alarm(self, 0, kFollowThrough);
    kit::Set(self, V::attack, kStriking);
    const double direct = PlayerNum(V::direct);
    const double push = (Forward(self, other, direct) ? 3 : 2) * direct;
    OnPlayer(self, other, [&](CInstance* p, CInstance*) { kit::Set(p, V::hspeed, push); });
}

// Back in the stance with a step backwards, and the end after that.
void qvl_Object_obj_karateattack_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 0);
    Alarm(self, 4, kEnd);
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::hspeed, -N(p, V::direct)); });
}

void qvl_Object_obj_karateattack_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_karateattack_Alarm_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::delay, 0);
}

void qvl_Object_obj_karateattack_Alarm_6(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::airdash, 0);
}

void qvl_Object_obj_karateattack_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // The player's own friction has brought the move to a stop: after the move's delay the wind-down
    // (or the end of an air kick); before it, a wall in front means the move ran into it.
    if (Is(self, V::attack, kStriking) && HasPlayer(self, other) && kit::Eq(PlayerNum(V::hspeed), 0)) {
        if (Is(self, V::delay, 0)) {
            if (Is(self, V::combo, kAirKick)) {
                kit::Destroy(self, other);
            } else {
                kit::Set(self, V::attack, kIdle);
                Alarm(self, 1, kBack);
                Alarm(self, 3, kStance);
            }
        } else if (Is(self, V::delay, 1)) {
            const double direct = PlayerNum(V::direct);
            const double l = PlayerNum(V::bbox_left), r = PlayerNum(V::bbox_right);
            const double t = PlayerNum(V::bbox_top) + 4, b = PlayerNum(V::bbox_bottom) - 1;
            const bool wall = kit::Eq(direct, 1) ? Rect(self, other, r, t, r + 1, b, R::obj_solid, true)
                                                 : Rect(self, other, l - 1, t, l, b, R::obj_solid, true);
            if (wall) {
                OnPlayer(self, other, [&](CInstance* p, CInstance*) { kit::Set(p, V::hspeed, -2 * direct); });
                kit::Set(self, V::airdash, 0);
                if (!Is(self, V::combo, kAirKick)) kit::Set(self, V::image_index, 0);
                Alarm(self, 4, kRebound);
                Alarm(self, 0, kSwitchedOff);
                Alarm(self, 5, kSwitchedOff);
            }
        }
    }
    // An enemy that cannot be hurt, just in front, pushes the player back.
    OnPlayer(self, other, [](CInstance* p, CInstance* o) {
        const double x = N(p, V::x), direct = N(p, V::direct);
        const double reach = x + 12 * direct;
        const kit::Value enemy = parents::Find(p, o, std::min(x, reach), N(p, V::bbox_top) + 4, std::max(x, reach),
                                               N(p, V::bbox_bottom) - 1, R::obj_enemyparent, false);
        if (kit::Ne(enemy, kit::kNoone) && kit::Eq(kit::GetOf(enemy.Int(), V::hardness), parents::kHard))
            kit::Set(p, V::hspeed, -direct);
    });
}

// It follows the player after the player has moved (a dash holding the player at its height), and
// the hit box goes in front; another power-up or no player ends it.
void qvl_Object_obj_karateattack_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other) || !kit::Eq(kit::GetGlobal(V::powerup), kKarate)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::x, PlayerNum(V::x));
    if (Is(self, V::airdash, 1) && !kit::Eq(PlayerNum(V::hspeed), 0)) {
        const double y = N(self, V::y);
        OnPlayer(self, other, [&](CInstance* p, CInstance*) {
            kit::Set(p, V::y, y);
            kit::Set(p, V::vspeed, 0);
        });
    } else {
        kit::Set(self, V::y, PlayerNum(V::y));
    }
    MoveCarried(self, other, kit::Get(self, V::box).Int(), N(self, V::x) + kBoxAhead * PlayerNum(V::direct), N(self, V::y));
}

// Control in the wind-down chains the next strike, turning the player to a direction key held.
static_assert(player::kVkControl == 17);
void qvl_Object_obj_karateattack_KeyPress_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::attack, kIdle)) return;
    const bool left = Held(self, other, kVkLeft), right = Held(self, other, kVkRight);
    OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        if (Is(p, V::direct, 1) && left) kit::Set(p, V::direct, -1);
        else if (Is(p, V::direct, -1) && right) kit::Set(p, V::direct, 1);
    });
    kit::EventUser(self, other, 0);
}

void qvl_Object_obj_karateattack_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    DrawInPlace(self, other, N(self, V::sprite_index), N(self, V::image_index), x, N(self, V::y), PlayerNum(V::direct), 0,
                PlayerNum(V::image_alpha));
}

void qvl_Object_obj_karateattack_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 1);
        kit::Set(p, V::disablecontrols, 0);
    });
    DestroyCarried(self, other, kit::Get(self, V::box).Int());
}
