// The airship cannons. Each shows its facing as its frame and never animates; each shot is one
// snd_krumpf, and every cannon but the large one puffs smoke for each ball or bomb it makes.
// - The diagonal and bomb cannons are terrain: they never sleep, so they hold their fire while out
//   of sight and look again every 10 steps.
// - The side, four-way and large cannons sleep outside the view band, their timers with them.
#include "hazards/Hazards.h"

namespace {

// The three cannons that take a facing from the grid and then from the markers on their cells.
struct Member {
    double right, left;  // the frame a RIGHT or a LEFT marker gives (RIGHT wins)
    bool hangs;          // a solid over the cell's middle turns it to fire downward
};
const Member kDiagonal{1, 0, true};
const Member kBomb{1, 0, false};
// Its frame 0 barrels point up-right and down-left, so a RIGHT marker gives 0.
const Member kSide{0, 1, false};

constexpr int kFirstShot = 80, kReload = 180, kSideReload = 200, kLookAgain = 10;
constexpr int kVolley = 100, kTurn = 50;
constexpr int kLargeFirst = 100, kLargeReload = 200;

void SetAlarm(CInstance* self, int n, int steps) { kit::Set(self, V::alarm, steps, n); }

bool Frame(CInstance* self, double frame) { return parents::Is(self, V::image_index, frame); }

bool Away(CInstance* self, CInstance* other) { return kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)); }

bool Meets(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), object));
}

int Make(CInstance* self, CInstance* other, double x, double y, int object) { return kit::Create(self, other, x, y, object); }

// A cannon in an even column starts with frame 0 (its x a multiple of 32), one in an odd column with
// frame 1. Kept as the levels were made: even columns fire to the left.
void Create(CInstance* self, CInstance* other) {
    kit::Set(self, V::image_index, kit::Cond(kit::Call(B::place_snapped, self, other, 32, 16)) ? 0 : 1);
    kit::Set(self, V::image_speed, 0);
    SetAlarm(self, 0, kFirstShot);
}

// After the whole section exists: the markers, then the ceiling. Another cannon above is a solid
// too; a one-way top is not.
void RoomStart(CInstance* self, CInstance* other, const Member& m) {
    if (Meets(self, other, R::obj_right)) kit::Set(self, V::image_index, m.right);
    else if (Meets(self, other, R::obj_left)) kit::Set(self, V::image_index, m.left);
    if (m.hangs && kit::Cond(kit::Call(B::position_meeting, self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y) - 8,
                                       R::obj_solid)))
        kit::Set(self, V::image_index, kit::Num(self, V::image_index) + 2);
}

// The sound and the smoke at the cannon's corner; false (and a look again soon) while out of sight.
bool Fire(CInstance* self, CInstance* other) {
    if (Away(self, other)) {
        SetAlarm(self, 0, kLookAgain);
        return false;
    }
    kit::Play(self, other, R::snd_krumpf);
    Make(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
    return true;
}

// The direction of a diagonal cannon's ball by frame: up-left, up-right, down-left, down-right.
constexpr double kDiagonalWay[4] = {135, 45, 225, 315};

// One ball of the four-way cannon: where it starts from the corner, and its way.
struct Barrel {
    double dx, dy, direction;
};
constexpr Barrel kDiagonals[4] = {{16, 0, 45}, {0, 0, 135}, {0, 16, 225}, {16, 16, 315}};
constexpr Barrel kStraights[4] = {{16, 8, 0}, {8, 0, 90}, {0, 8, 180}, {8, 16, 270}};

}  // namespace

// ---- The diagonal cannon ----

void qvl_Object_obj_diacannon_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other);
}

void qvl_Object_obj_diacannon_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RoomStart(self, other, kDiagonal);
}

void qvl_Object_obj_diacannon_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Fire(self, other)) return;
    const int ball = Make(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_cannonball);
    for (int f = 0; f < 4; ++f)
        if (Frame(self, f)) kit::SetOf(ball, V::direction, kDiagonalWay[f]);
    SetAlarm(self, 0, kReload);
}

// ---- The bomb cannon: a bomb up and to its side from just over its top, never downward ----

void qvl_Object_obj_bombcannon_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other);
}

void qvl_Object_obj_bombcannon_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RoomStart(self, other, kBomb);
}

void qvl_Object_obj_bombcannon_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Fire(self, other)) return;
    const int bomb = Make(self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y) - 17, R::obj_cannonbomb);
    kit::SetOf(bomb, V::vspeed, -4);
    kit::SetOf(bomb, V::hspeed, Frame(self, 0) ? -1 : 1);
    SetAlarm(self, 0, kReload);
}

// ---- The side cannon: two opposite barrels, the one toward the player's side fires ----

void qvl_Object_obj_sidecannon_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Create(self, other);
}

void qvl_Object_obj_sidecannon_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RoomStart(self, other, kSide);
}

// The side is judged from the new ball (still on the cannon's corner), which then moves into the
// firing barrel's quarter and puffs its smoke there. No player counts as to the left.
void qvl_Object_obj_sidecannon_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_krumpf);
    const int ball = Make(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_cannonball);
    kit::With(self, other, ball, [&] {
        const bool left = !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) ||
                          kit::Gt(kit::Get(self, V::x), kit::GetOf(R::obj_vorlo, V::x));
        double direction, dx, dy;
        if (Frame(other, 0)) {
            direction = left ? 225 : 45;
            dx = left ? 0 : 16;
            dy = left ? 16 : 0;
        } else {
            direction = left ? 135 : 315;
            dx = dy = left ? 0 : 16;
        }
        kit::Set(self, V::direction, direction);
        kit::Set(self, V::x, kit::Num(self, V::x) + dx);
        kit::Set(self, V::y, kit::Num(self, V::y) + dy);
        Make(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
    });
    SetAlarm(self, 0, kSideReload);
}

// ---- The four-way cannon: four balls a volley, turning between diagonal and straight ----

// Its 32 x 32 solid body is made here, after the terrain was merged, so it stays its own block.
void qvl_Object_obj_quadcannon_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    SetAlarm(self, 0, kVolley);
    const int body = Make(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid);
    kit::SetOf(body, V::image_xscale, 2);
    kit::SetOf(body, V::image_yscale, 2);
}

void qvl_Object_obj_quadcannon_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_krumpf);
    const Barrel* barrels = Frame(self, 0) ? kDiagonals : kStraights;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (int k = 0; k < 4; ++k) {
        const int ball = Make(self, other, x + barrels[k].dx, y + barrels[k].dy, R::obj_cannonball);
        kit::With(self, other, ball, [&] {
            kit::Set(self, V::direction, barrels[k].direction);
            Make(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_smoke);
        });
    }
    SetAlarm(self, 0, kVolley);
    SetAlarm(self, 1, kTurn);
}

// The turn counts on the runner: frame 2 of the two is back at 0 by the next step's animation,
// so the volleys alternate.
void qvl_Object_obj_quadcannon_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, kit::Num(self, V::image_index) + 1);
}

// ---- The large cannon: unseen, a large ball unless the player stands near ----

void qvl_Object_obj_largecannon_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    SetAlarm(self, 0, kLargeFirst);
}

// The ball picks its side and makes its own smoke. A withheld shot still waits the full reload.
void qvl_Object_obj_largecannon_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
        if (kit::Lt(px, x - 32) || kit::Gt(px, x + 64)) {
            kit::Play(self, other, R::snd_krumpf);
            Make(self, other, x, kit::Num(self, V::y), R::obj_largeball);
        }
    }
    SetAlarm(self, 0, kLargeReload);
}
