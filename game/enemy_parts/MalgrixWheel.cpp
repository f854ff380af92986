// The wheel's parts: the platforms that circle its hub, the riders that stand on them and spit fire,
// and the fire itself, which the chained fire-biter spits too, slower and in its own look.
//
// A platform is never put on the circle: it moves at 0.75 px a step along a direction that turns
// clockwise a little each step, so it traces the circle by itself. A jump against its underside
// bumps it (a drawn rise and fall, the box stays) and knocks its rider off. It carries a player
// standing on it and shoves one its side runs into.
#include <cmath>
#include <iterator>

#include "enemy_parts/EnemyShot.h"
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"
#include "mechanisms/Riding.h"

namespace {

constexpr double kPlatformSpeed = 0.75;
constexpr double kTurn = 0.89625;  // degrees a step, clockwise: a lap of about 402 steps
constexpr double kBump[] = {2, 4, 6, 8, 6, 4};
constexpr int kBumpTicks = 7;       // the six rises, then the tick that sets it down
constexpr double kInAir = 2;        // the player's state while jumping or falling
constexpr double kRiderRise = 32;   // a rider's y above its platform's
constexpr double kPlatformBelow = 40;
constexpr double kFirstFrame = 0, kIdle = 1, kShooting = 2;
constexpr double kShotFrameSteps = 8;
constexpr double kFireSpeed = 2;

// The rider's platform, or -1 when it has none (made away from any platform, or its platform gone).
int Platform(CInstance* self, CInstance* other) {
    const kit::Value p = kit::Get(self, V::myplatform);
    if (!p.IsNumber() || !kit::Cond(kit::Call(B::instance_exists, self, other, p))) return -1;
    return p.Int();
}

// An alarm keeps whole steps, rounded half to even: a wait that would round to 0 never goes off,
// and a rider's shots only come from the shot that re-arms itself. Such a wait becomes one step.
double AtLeastOneStep(double wait) { return std::nearbyint(wait) == 0 ? 1 : wait; }

}  // namespace

// ---- The platform ----

void qvl_Object_obj_malgrix_platform_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::speed, kPlatformSpeed);
    kit::Set(self, V::offsetnext, 0);
    kit::Set(self, V::offset, 0);
}

// A jump from below reaches the row under the box; only a platform at rest starts a bump.
void qvl_Object_obj_malgrix_platform_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::offset), 0)) {
        const parents::Box b = parents::BoxOf(self);
        const kit::Value player = parents::Find(self, other, b.l, b.b, b.r, b.b + 1, R::obj_vorlo, false);
        if (kit::Ne(player, kit::kNoone) && kit::Eq(kit::GetOf(player.Int(), V::state), kInAir))
            kit::Set(self, V::alarm, 1, 0);
    }
    kit::Set(self, V::direction, kit::Num(self, V::direction) - kTurn);
}

void qvl_Object_obj_malgrix_platform_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const double next = kit::Num(self, V::offsetnext);
    if (next >= 0 && next < static_cast<double>(std::size(kBump))) kit::Set(self, V::offset, kBump[static_cast<int>(next)]);
    kit::Set(self, V::offsetnext, next + 1);
    if (kit::Eq(next + 1, kBumpTicks)) {
        kit::Set(self, V::offset, 0);
        kit::Set(self, V::offsetnext, 0);
    } else {
        kit::Set(self, V::alarm, 1, 0);
    }
}

// After the motion: the player standing on it goes along, and its leading side shoves a player it
// runs into, walls or not.
void qvl_Object_obj_malgrix_platform_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
    mechanisms::Shove(self, other, R::obj_vorlo);
}

void qvl_Object_obj_malgrix_platform_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite, self, other, R::spr_malgrix_platform, 0, kit::Get(self, V::x),
              kit::Num(self, V::y) - kit::Num(self, V::offset));
}

// ---- The rider: hard, not stompable, on the platform 40 px below where it is made ----

void qvl_Object_obj_malgrix_enemy_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, 1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, 2, 10);
    kit::Set(self, V::myplatform, kit::Call(B::collision_point, self, other, kit::Get(self, V::x),
                                            kit::Num(self, V::y) + kPlatformBelow, R::obj_malgrix_platform, 0, 0));
}

void qvl_Object_obj_malgrix_enemy_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_index, kIdle);
    kit::Set(self, V::alarm, AtLeastOneStep(kit::Call(B::random, self, other, 40).Real()), 0);
}

// The timer runs on out of view; only the shot waits for the view.
void qvl_Object_obj_malgrix_enemy_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 60 + kit::Call(B::random, self, other, 40).Real(), 0);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) return;
    const int fire = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_malgrix_fire);
    kit::SetOf(fire, V::sprite_index, R::spr_malgrix_fire);
    kit::Set(self, V::image_index, kShooting);
    kit::Play(self, other, R::snd_magmo);
    kit::Set(self, V::alarm, kShotFrameSteps, 1);
}

void qvl_Object_obj_malgrix_enemy_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, kIdle);
}

// A bump of its platform knocks it off. After its first two steps it faces the player.
void qvl_Object_obj_malgrix_enemy_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int platform = Platform(self, other);
    if (platform >= 0 && kit::Gt(kit::GetOf(platform, V::offset), 0)) {
        kit::Play(self, other, R::snd_kick);
        kit::EventUser(self, other, 0);
    }
    if (kit::Ne(kit::Get(self, V::image_index), kFirstFrame) && enemyshot::PlayerExists(self))
        kit::Set(self, V::direct, kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? 1 : -1);
}

// It stands on the platform's true place, whatever the bump draws. Without a platform it stays.
void qvl_Object_obj_malgrix_enemy_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int platform = Platform(self, other);
    if (platform < 0) return;
    kit::Set(self, V::x, kit::GetOf(platform, V::x));
    kit::Set(self, V::y, kit::NumOf(platform, V::y) - kRiderRise);
}

void qvl_Object_obj_malgrix_enemy_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16).Real();
    remains::DeadBody(self, other, x, y, kit::Get(self, V::sprite_index).Int());
    kit::Destroy(self, other);
}

void qvl_Object_obj_malgrix_enemy_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- The fire: straight at the player, through everything ----

void qvl_Object_obj_malgrix_fire_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::speed, kFireSpeed);
    if (enemyshot::PlayerExists(self))
        kit::Set(self, V::direction, kit::Call(B::point_direction, self, other, kit::Get(self, V::x), kit::Get(self, V::y),
                                               kit::GetOf(R::obj_vorlo, V::x), kit::GetOf(R::obj_vorlo, V::y)));
    else
        kit::Set(self, V::direction, kit::Call(B::random, self, other, 360));
    if (kit::Gt(kit::Get(self, V::hspeed), 0)) kit::Set(self, V::image_xscale, -1);
}

void qvl_Object_obj_malgrix_fire_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_malgrix_fire_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}
