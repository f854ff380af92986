// The loose shell a shelled enemy leaves. It rests until the player touches it, then is kicked
// (slides at 3 pixels a step, spinning, bouncing off walls, bumping the blocks it strikes side-on
// and knocking out every enemy in its way on a rising chain of points), picked up, stomped to a stop
// or knocked over. Its own state is four variables and three alarms:
// - hardness: 100 (immune) when just made or just off a wall, until alarm 0 finds no bumper and no
//   block on it; then 1 for a tolvic shell, 0 for the others.
// - kicked: 1 while the player who made or kicked it still touches it (alarm 2 clears it once they
//   part); a kicked shell is never kicked again.
// - harmvorlo: 1 once a kicked shell and the player have parted (alarm 1); from then on the enemy
//   parent's contact rules (stomp, spin, hurt) apply.
// - hitpoint: the step of its own chain; every replacement shell starts a new one.
// A shell is a direct child of the enemy parent and is never culled: a sliding shell keeps going
// off screen.
#include "enemy_parts/Remains.h"

namespace {

constexpr double kImmune = 100;
constexpr double kHard = 99;  // shells, bumps and bumpers leave alone what is at least this hard
constexpr double kSlide = 3;
constexpr double kSpin = 0.15;
constexpr double kProbe = 8;  // how far below the shell a bumper still keeps it immune
constexpr double kKnockHop = -3;

bool Meets(CInstance* self, CInstance* other, double l, double t, double r, double b, int object) {
    return kit::Ne(kit::Call(B::collision_rectangle, self, other, l, t, r, b, object, 0, 0), kit::kNoone);
}
bool TouchesPlayer(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_vorlo));
}
bool IsSprite(CInstance* self, int sprite) { return kit::Eq(kit::Get(self, V::sprite_index), sprite); }

// The sprite a shell shows once a bumped block has knocked it over: the upright kinds turn over,
// anything else (already turned, or another enemy's shell) stays as it is.
kit::Value KnockedOver(const kit::Value& sprite) {
    static constexpr int kTurn[][2] = {{R::spr_shell, R::spr_shell_down},
                                      {R::spr_shell_red, R::spr_shell_red_down},
                                      {R::spr_shell_hyper, R::spr_shell_hyper_down},
                                      {R::spr_shell_tolvic, R::spr_shell_tolvic_down}};
    for (const auto& t : kTurn)
        if (kit::Eq(sprite, t[0])) return kit::Value(t[1]);
    return sprite;
}

void Kick(CInstance* self, CInstance* player) {
    kit::Set(self, V::kicked, 1);
    const bool right = kit::Lt(kit::Get(player, V::x), kit::Num(self, V::x) + 8);
    kit::Set(self, V::hspeed, right ? kSlide : -kSlide);
    kit::Play(self, player, R::snd_kick);
    CInstance* s = self;
    CInstance* o = player;
    kit::With(s, o, kit::kOther, [&] { kit::EventUser(s, o, 7); });
    kit::Set(self, V::image_speed, kSpin);
    kit::Set(self, V::alarm, 1, 1);
}

void PickUp(CInstance* self, CInstance* other) {
    const int held = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_shell_held);
    kit::SetOf(held, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::Destroy(self, other);
}

// The struck wall: immune until the bumper it leaves has gone, the block behind the wall bumped and
// the enemies beside it hit, and the flash on the struck side.
void Bounce(CInstance* self, CInstance* other, double prev) {
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Play(self, other, R::snd_bump);
    kit::Set(self, V::hardness, kImmune);
    kit::Set(self, V::alarm, 2, 0);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Create(self, other, x + prev, y, R::obj_blockbumper);
    const double way = kit::Call(B::sign, self, other, prev).Real();
    const int flash = kit::Create(self, other, x + prev + 8 + 8 * way, y + 8, R::obj_smoke);
    kit::SetOf(flash, V::sprite_index, R::spr_shellbump);
}

}  // namespace

void qvl_Object_obj_shell_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, kImmune);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::harmvorlo, 0);
    kit::Set(self, V::kicked, 1);
    kit::Set(self, V::alarm, 1, 0);
    kit::Set(self, V::alarm, 1, 2);
}

// Settles once no bumper is on or just under it and no block meets it (both by boxes).
void qvl_Object_obj_shell_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double l = kit::Num(self, V::bbox_left), t = kit::Num(self, V::bbox_top), r = kit::Num(self, V::bbox_right),
                 b = kit::Num(self, V::bbox_bottom);
    if (Meets(self, other, l, t, r, b + kProbe, R::obj_blockbumper) || Meets(self, other, l, t, r, b, R::obj_blockparent)) {
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    const bool tolvic = IsSprite(self, R::spr_shell_tolvic) || IsSprite(self, R::spr_shell_tolvic_down);
    kit::Set(self, V::hardness, tolvic ? 1 : 0);
}

void qvl_Object_obj_shell_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (TouchesPlayer(self, other)) kit::Set(self, V::alarm, 1, 1);
    else kit::Set(self, V::harmvorlo, 1);
}

void qvl_Object_obj_shell_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (TouchesPlayer(self, other)) kit::Set(self, V::alarm, 1, 2);
    else kit::Set(self, V::kicked, 0);
}

// The physics parent's moves without the enemy parent's keeping apart and facing; a changed speed
// after the horizontal move is a wall.
void qvl_Object_obj_shell_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value prev = kit::Get(self, V::hspeed);
    kit::Set(self, V::prevhspeed, prev);
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    if (kit::Ne(kit::Get(self, V::hspeed), prev)) Bounce(self, other, prev.Real());
}

// A sliding shell knocks out what it meets, on its own chain. The pair walk still runs this for a
// shell another shell destroyed earlier in the step, hence the check that it exists.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_shell_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::hspeed), 0) || !kit::Cond(kit::Call(B::instance_exists, self, other, kit::Get(self, V::id))))
        return;
    if (!kit::Lt(kit::Get(other, V::hardness), kHard)) return;
    kit::CallScript(qvl_Script_scr_musicalscale, self, other, kit::Get(self, V::id), kit::Get(other, V::id), 1);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] { kit::EventUser(s, o, 0); });
}

// The player: an armed shell and a spin from above follow the enemy parent's rules; a shell the
// player has not yet let go of ignores it; otherwise from above it is kicked, from the side picked
// up when the hands may take it, else kicked away from the player.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_shell_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool above = kit::Lt(kit::Get(other, V::bbox_bottom), kit::Num(self, V::bbox_top) - kit::Num(self, V::vspeed) + 5);
    if (kit::Ne(kit::Get(self, V::harmvorlo), 0) || (kit::Ne(kit::Get(other, V::stompstyle), 0) && above)) {
        kit::EventInherited(self, other);
        return;
    }
    if (kit::Ne(kit::Get(self, V::kicked), 0)) return;
    if (!above && kit::Cond(kit::CallScript(qvl_Script_scr_canhold, self, other))) {
        PickUp(self, other);
        return;
    }
    Kick(self, other);
}

// Sent sliding by its creator, who gave it its speed.
void qvl_Object_obj_shell_Other_25(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 1, 1);
    kit::Set(self, V::image_speed, kSpin);
}

// Knocked over by a bumped block: a fresh shell hops up, turned over.
void qvl_Object_obj_shell_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int turned = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - 2, R::obj_shell);
    kit::SetOf(turned, V::vspeed, kKnockHop);
    kit::SetOf(turned, V::sprite_index, KnockedOver(kit::Get(self, V::sprite_index)));
    kit::Destroy(self, other);
}

// Stomped: a fresh resting shell takes its place.
void qvl_Object_obj_shell_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int rest = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_shell);
    kit::SetOf(rest, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::Destroy(self, other);
}

void qvl_Object_obj_shell_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16).Real();
    remains::DeadBody(self, other, x, y, kit::Get(self, V::sprite_index).Int());
    kit::Destroy(self, other);
}
