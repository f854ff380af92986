// The seven casting mini-bosses. Awake, a caster chases the player, casts a shot at one period and
// hops at another (wobrin rides its ball and never hops). A hit puts it in its shell for 60 steps;
// it then leaps out toward the player and slides in its shell, or keeps bouncing, until it wakes
// again. The third hit leaves its upright body. One table says how the members differ.
#include "bosses/BossRule.h"
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

// How a member hops: none (no hop alarm is armed), steady (always hopSpeed) or rising (-4, or -7
// on its last hit point, with hopSpeed unused).
enum class Hop { none, steady, rising };
// What the jump sprite does on touching ground: slide switches to the shell sprite and keeps the
// leap's hspeed, while bounce hops again at -3 until the wake-up.
enum class Landing { slide, bounce };

// One member's differences. Every handler below passes its own constant to the shared routines, so
// a new member needs a table entry and the same set of handlers.
struct Caster {
    int walk, attack, shell, jump;  // the sprites of the four roles
    // Steps from a successful wake to the first cast, and from each cast to the next while in
    // view.
    double firstCast, castPeriod;
    double firstHop;  // Alarm 10's hop count
    Hop hop;
    double hopSpeed;  // a steady hop's vspeed
    // Steps between hop checks, counted whether or not a hop happens.
    double hopPeriod;
    double leap;  // vspeed out of the shell
    Landing landing;
    bool thud;  // a thud at each landing in view (these keep prevgravity)
    // The object cast: obj_magiccircle is placed and sent its user event 0; any other object is
    // fired with hspeed 2 * direct.
    int shot;
};

// Trimbo casts first 100 steps after waking, then every 200. It hops first at 75, then every 150,
// at vspeed -4, and leaps at -6 and slides.
const Caster kTrimbo{R::spr_trimbo, R::spr_trimbo_attack, R::spr_trimbo_shell, R::spr_trimbo_jump, 100, 200, 75,
                     Hop::steady, -4, 150, -6, Landing::slide, false, R::obj_magiccircle};
// Havrel makes rising hops from 15 steps on, then every 30, with a thud on each landing in view.
const Caster kHavrel{R::spr_havrel, R::spr_havrel_attack, R::spr_havrel_shell, R::spr_havrel_jump, 100, 200, 15,
                     Hop::rising, 0, 30, -6, Landing::slide, true, R::obj_magiccircle};
// Lisquet casts 5 steps after waking and fires rings, so its shots travel by hspeed.
const Caster kLisquet{R::spr_lisquet, R::spr_lisquet_attack, R::spr_lisquet_shell, R::spr_lisquet_jump, 5, 200, 15,
                      Hop::rising, 0, 60, -6, Landing::slide, false, R::obj_magicring};
// Nozek casts twice as often, every 100 steps, and hops every 30.
const Caster kNozek{R::spr_nozek, R::spr_nozek_attack, R::spr_nozek_shell, R::spr_nozek_jump, 5, 100, 75,
                    Hop::rising, 0, 30, -6, Landing::slide, false, R::obj_magiccircle};
// Galk hops steadily at -3 every 60, leaps out of its shell at only -3 and keeps bouncing,
// thudding on each landing.
const Caster kGalk{R::spr_galk, R::spr_galk_attack, R::spr_galk_shell, R::spr_galk_jump, 100, 200, 75,
                   Hop::steady, -3, 60, -3, Landing::bounce, true, R::obj_magiccircle};
// Wobrin borrows the trimbo shell and jump sprites. With Hop::none its firstHop of -1 is never
// used and no hop alarm is armed.
const Caster kWobrin{R::spr_wobrin, R::spr_wobrin_attack, R::spr_trimbo_shell, R::spr_trimbo_jump, 5, 200, -1,
                     Hop::none, 0, 0, -6, Landing::slide, false, R::obj_magicball};
// Ambrisk is the quickest caster, every 80 steps, and it bounces like galk.
const Caster kAmbrisk{R::spr_ambrisk, R::spr_ambrisk_attack, R::spr_trimbo_shell, R::spr_trimbo_jump, 5, 80, 15,
                      Hop::steady, -3, 60, -3, Landing::bounce, true, R::obj_magiccircle};

constexpr double kRun = 1.5;        // the chase's top speed, a turn's and the leap's
constexpr double kChase = 0.05;     // the chase's pull a step
constexpr double kAwayCast = 200;   // the cast count while out of view, whatever the member
constexpr int kHurt = 60;           // steps in the shell after a hit
// Alarm 0's leap arms alarm[10] this far ahead, so a hit keeps the boss down at least 60 + 100
// steps before the wake-up check.
constexpr int kRecover = 100;       // steps from the leap to the wake-up

bool Grounded(CInstance* self) { return kit::Eq(kit::Get(self, V::gravity), 0); }
bool Showing(CInstance* self, int sprite) { return kit::Eq(kit::Get(self, V::sprite_index), sprite); }
// The same out-of-view script that the shared wake-up check uses.
bool Away(CInstance* self, CInstance* other) { return kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)); }

void Create(CInstance* self) { bosses::MiniBossStart(self); }

// Runs only once the shared check has made the boss active. The cast and hop counts then restart
// from the member's first values, so every wake-up, after a hit too, resets them.
void Wake(CInstance* self, CInstance* other, const Caster& c) {
    if (!bosses::Wake(self, other)) return;
    kit::Set(self, V::sprite_index, c.walk);
    kit::Set(self, V::alarm, c.firstCast, 1);
    if (c.hop != Hop::none) kit::Set(self, V::alarm, c.firstHop, 2);
}

// The cast starts the attack sprite; its wrap (AnimationEnd) makes the shot.
void Cast(CInstance* self, CInstance* other, const Caster& c) {
    // Out of view the cast is put off by 200 steps, not the member's period, and nothing is shown.
    if (Away(self, other)) {
        kit::Set(self, V::alarm, kAwayCast, 1);
        return;
    }
    if (!kit::Eq(kit::Get(self, V::ready), 0)) return;  // Alarm 10 restarts it
    // The attack sprite plays from frame 0 at 0.3 a step, and the next cast is counted from here,
    // before the shot is made.
    kit::Set(self, V::sprite_index, c.attack);
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::alarm, c.castPeriod, 1);
}

// Only the attack sprite's wrap shoots: a hit in between swapped it for the shell.
void Shoot(CInstance* self, CInstance* other, const Caster& c) {
    if (!Showing(self, c.attack)) return;
    // Back to walking before the shot, so a second wrap of the attack sprite cannot shoot again.
    kit::Set(self, V::sprite_index, c.walk);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y), direct = kit::Num(self, V::direct);
    // Facing left (direct -1), a circle appears at x - 14, or another shot at x - 18 moving -2 a
    // step. Facing right, they appear at x + 6 and at x + 2 moving 2.
    if (c.shot == R::obj_magiccircle) {
        const int circle = kit::Create(self, other, x - 4 + 10 * direct, y, c.shot);
        kit::With(self, other, circle, [&] { kit::EventUser(self, other, 0); });
    } else {
        const int shot = kit::Create(self, other, x - 8 + 10 * direct, y, c.shot);
        kit::SetOf(shot, V::hspeed, 2 * direct);
    }
    kit::Play(self, other, R::snd_magic);
}

// A hop only from the ground and the walking sprite, never during a cast; the count runs on anyway.
void HopAlarm(CInstance* self, const Caster& c) {
    if (!kit::Eq(kit::Get(self, V::ready), 0)) return;  // Alarm 10 restarts it
    if (Showing(self, c.walk) && Grounded(self)) {
        // Havrel with one hit point left rises at -7, with more at -4; galk always rises at -3.
        const double rise = c.hop == Hop::rising ? (kit::Eq(kit::Get(self, V::hitpoints), 1) ? -7 : -4) : c.hopSpeed;
        kit::Set(self, V::vspeed, rise);
        // The 1 px lift takes it off the floor's row, and frame 1 is held, not animated, while it
        // is up.
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
        kit::Set(self, V::image_speed, 0);
        kit::Set(self, V::image_index, 1);
    }
    kit::Set(self, V::alarm, c.hopPeriod, 2);
}

// The speeds alarms set this step are already in prevhspeed, so a change across the parent's Step
// is a wall's or another enemy's turn, which sends the boss off at full speed.
void Step(CInstance* self, CInstance* other, const Caster& c) {
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    // Only thudding members record the gravity before the parent's step, and the landing test at
    // the end compares against it.
    if (c.thud) kit::Set(self, V::prevgravity, kit::Get(self, V::gravity));
    kit::EventInherited(self, other);
    const kit::Value h = kit::Get(self, V::hspeed);
    // If the parent turns hspeed from -1.2 to 1.2 at a wall, it becomes 1.5. A change to 0 gives
    // sign 0 and stops the boss.
    if (kit::Ne(h, kit::Get(self, V::prevhspeed))) kit::Set(self, V::hspeed, kit::Call(B::sign, self, other, h).Real() * kRun);
    // The jump sprite on the ground means a leap out of the shell has just ended.
    if (Grounded(self) && Showing(self, c.jump)) {
        if (c.landing == Landing::slide) {
            kit::Set(self, V::sprite_index, c.shell);
        } else {
            // This repeats on every landing until the wake-up's walk sprite ends it.
            kit::Set(self, V::vspeed, -3);
            kit::Set(self, V::y, kit::Num(self, V::y) - 1);
        }
    }
    // Hardness 2 marks an awake boss here: Wake sets it, while Hurt and MiniBossStart set 99, so a
    // sleeping or hurt boss does not chase.
    if (kit::Eq(kit::Get(self, V::hardness), 2) && kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        // A player at the boss's own x counts as left.
        const bool left = kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
        const double speed = kit::Num(self, V::hspeed) + (left ? -kChase : kChase);
        // With hspeed 1.48 and the player to the right, the speed becomes 1.53 and is held at 1.5.
        kit::Set(self, V::hspeed, speed > kRun ? kRun : speed < -kRun ? -kRun : speed);
        kit::Set(self, V::direct, left ? -1 : 1);
    }
    // The walk animation follows speed: at the 1.5 top speed it runs 0.5 frames a step.
    if (Grounded(self) && Showing(self, c.walk)) kit::Set(self, V::image_speed, kit::Num(self, V::speed) / 3);
    // A landing is gravity non-zero before the parent's step and 0 after it.
    if (c.thud && Grounded(self) && kit::Ne(kit::Get(self, V::prevgravity), 0) && !Away(self, other)) kit::Play(self, other, R::snd_krumpf);
}

void Hurt(CInstance* self, const Caster& c) {
    // With ready 1, the cast and hop counts stop at their next alarm, and hardness 99 ends the
    // chase. Both stay until Wake resets them.
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 2);
    // After 60 steps Alarm 0 leaps the boss out.
    kit::Set(self, V::alarm, kHurt, 0);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::sprite_index, c.shell);
    kit::Set(self, V::image_speed, 0.15);
}

void Leap(CInstance* self, CInstance* other, const Caster& c) {
    // The jump sprite is what Step watches for on landing, and the wake-up is counted from the
    // leap.
    kit::Set(self, V::sprite_index, c.jump);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kRecover, 10);
    kit::Set(self, V::vspeed, c.leap);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    // It leaves at top speed toward the player: 1.5 right, or -1.5 when the player is left or
    // absent.
    kit::Set(self, V::hspeed, bosses::TowardPlayer(self, other) * kRun);
}

// The body stands upright and animated, unlike an ordinary enemy's.
void Defeated(CInstance* self, CInstance* other, const Caster& c) {
    // Rounded so the body is placed on whole pixels.
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real();
    const int body = remains::DeadBody(self, other, x, y, c.jump, 0, kit::Num(self, V::direct));
    // Written after DeadBody, so the body ends at yscale 1 and animates at 0.15.
    kit::SetOf(body, V::image_yscale, 1);
    kit::SetOf(body, V::image_speed, 0.15);
}

}  // namespace

// ---- obj_trimbo ----

void qvl_Object_obj_trimbo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    // Every member's Create is the shared asleep start; only wobrin adds to it.
    Create(self);
}
void qvl_Object_obj_trimbo_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Alarm 10 comes from the asleep start, the leap, the out-of-view retry and the boss door.
    Wake(self, other, kTrimbo);
}
void qvl_Object_obj_trimbo_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kTrimbo);
}
void qvl_Object_obj_trimbo_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Alarm 0 is Hurt's 60-step count.
    Leap(self, other, kTrimbo);
}
void qvl_Object_obj_trimbo_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    // Alarm 2 is armed at the wake-up with firstHop, then re-armed with hopPeriod.
    HopAlarm(self, kTrimbo);
}
void qvl_Object_obj_trimbo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kTrimbo);
}
void qvl_Object_obj_trimbo_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Other_7 is the animation end, and Shoot ignores every wrap except the attack sprite's.
    Shoot(self, other, kTrimbo);
}
void qvl_Object_obj_trimbo_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    // Sets the shell state only; hit points are not changed here.
    Hurt(self, kTrimbo);
}
void qvl_Object_obj_trimbo_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // The third hit's body stands in the jump sprite.
    Defeated(self, other, kTrimbo);
}
void qvl_Object_obj_trimbo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_havrel ----

void qvl_Object_obj_havrel_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_havrel_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Havrel differs only by its table entry; the same ten handlers run it.
    Wake(self, other, kHavrel);
}
void qvl_Object_obj_havrel_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kHavrel);
}
void qvl_Object_obj_havrel_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Leap(self, other, kHavrel);
}
void qvl_Object_obj_havrel_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    HopAlarm(self, kHavrel);
}
void qvl_Object_obj_havrel_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kHavrel);
}
void qvl_Object_obj_havrel_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other, kHavrel);
}
void qvl_Object_obj_havrel_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kHavrel);
}
void qvl_Object_obj_havrel_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kHavrel);
}
void qvl_Object_obj_havrel_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_lisquet ----

void qvl_Object_obj_lisquet_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_lisquet_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Lisquet's handlers match trimbo's; its table gives the 5-step first cast and the rings.
    Wake(self, other, kLisquet);
}
void qvl_Object_obj_lisquet_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kLisquet);
}
void qvl_Object_obj_lisquet_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Leap(self, other, kLisquet);
}
void qvl_Object_obj_lisquet_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    HopAlarm(self, kLisquet);
}
void qvl_Object_obj_lisquet_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kLisquet);
}
void qvl_Object_obj_lisquet_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other, kLisquet);
}
void qvl_Object_obj_lisquet_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kLisquet);
}
void qvl_Object_obj_lisquet_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kLisquet);
}
void qvl_Object_obj_lisquet_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_nozek ----

void qvl_Object_obj_nozek_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_nozek_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Nozek's handlers match trimbo's; its table gives the 100-step cast period.
    Wake(self, other, kNozek);
}
void qvl_Object_obj_nozek_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kNozek);
}
void qvl_Object_obj_nozek_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Leap(self, other, kNozek);
}
void qvl_Object_obj_nozek_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    HopAlarm(self, kNozek);
}
void qvl_Object_obj_nozek_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kNozek);
}
void qvl_Object_obj_nozek_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other, kNozek);
}
void qvl_Object_obj_nozek_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kNozek);
}
void qvl_Object_obj_nozek_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kNozek);
}
void qvl_Object_obj_nozek_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_galk ----

void qvl_Object_obj_galk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_galk_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Galk's handlers match trimbo's; its table gives the low leap and the bounce.
    Wake(self, other, kGalk);
}
void qvl_Object_obj_galk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kGalk);
}
void qvl_Object_obj_galk_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Leap(self, other, kGalk);
}
void qvl_Object_obj_galk_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    HopAlarm(self, kGalk);
}
void qvl_Object_obj_galk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kGalk);
}
void qvl_Object_obj_galk_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other, kGalk);
}
void qvl_Object_obj_galk_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kGalk);
}
void qvl_Object_obj_galk_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kGalk);
}
void qvl_Object_obj_galk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_wobrin: rides its ball, which carries the top it stands on ----

// The ball goes under the boss, which then stands 18 px higher, its feet on the ball's top.
void qvl_Object_obj_wobrin_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // The shared start comes first, and the ball is placed from the boss's placed position before
    // the boss is raised.
    Create(self);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    // A boss placed at (100, 200) gets its ball at (92, 214) and stands at y 182.
    const int ball = kit::Create(self, other, x - 8, y + 14, R::obj_wobrinball);
    // The ball is given the boss's id as the one it follows.
    kit::SetOf(ball, V::follow, kit::Get(self, V::id));
    kit::Set(self, V::y, y - 18);
}
void qvl_Object_obj_wobrin_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Wobrin has no Alarm 2 handler, since its table leaves the hop alarm unarmed.
    Wake(self, other, kWobrin);
}
void qvl_Object_obj_wobrin_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kWobrin);
}
void qvl_Object_obj_wobrin_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Leap(self, other, kWobrin);
}
void qvl_Object_obj_wobrin_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kWobrin);
}
void qvl_Object_obj_wobrin_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other, kWobrin);
}
void qvl_Object_obj_wobrin_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kWobrin);
}
// The ball goes with the boss, in a puff, when the boss still stands on it (within 8 px).
void qvl_Object_obj_wobrin_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kWobrin);
    // Looks 8 px below the boss's box for a ball; without one, only the body is left.
    const kit::Value ball = kit::Call(B::collision_point, self, other, kit::Get(self, V::x),
                                      kit::Num(self, V::bbox_bottom) + 8, R::obj_wobrinball, 0, 0);
    if (kit::Eq(ball, kit::kNoone)) return;
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, ball.Int(), [&] {
        kit::Create(s, o, kit::Num(s, V::x), kit::Num(s, V::y), R::obj_smoke);
        kit::Destroy(s, o);
    });
}
void qvl_Object_obj_wobrin_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- obj_ambrisk ----

void qvl_Object_obj_ambrisk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_ambrisk_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Ambrisk's handlers match trimbo's; its table gives the 80-step cast and the bounce.
    Wake(self, other, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Cast(self, other, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Leap(self, other, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    HopAlarm(self, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Step(self, other, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Shoot(self, other, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    Hurt(self, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Defeated(self, other, kAmbrisk);
}
void qvl_Object_obj_ambrisk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
