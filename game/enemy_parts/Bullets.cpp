// Bullets and cannon shots: the horizontal, vertical and homing bullets and the large ball (its
// kin: Alarm 0, Step and Draw come down from obj_bullet unless a kind has its own), the cannonball
// and the walking cannon bomb. All are enemies: the enemy parent's contact, bumps and deaths apply,
// but none runs its Create, and only the bomb keeps its Step, so the others fly through terrain.
// Their launchers create them and, for the cannonball and the bomb, write their motion right after.
#include "enemy_parts/EnemyShot.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kSpeed = 1.5;
constexpr double kSteer = 0.05;      // the homing bullet's turn, per step
constexpr int kBehindTiles = 12;     // steps a bullet stays behind its launcher's front tiles
constexpr int kLargeBehind = 24;     // the large ball starts in front: its alarm changes nothing
constexpr int kFuse = 150;           // the bomb walks this long before its fuse is lit
constexpr int kBlast = 50;

void ShotStart(CInstance* self) {
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
}

double Facing(bool right) { return right ? 1 : -1; }

double Rounded(CInstance* self, CInstance* other, const CompiledVariable& v) {
    return kit::Call(B::round, self, other, kit::Get(self, v)).Real();
}

}  // namespace

// ---- The horizontal bullet ----

void qvl_Object_obj_bullet_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ShotStart(self);
    kit::Set(self, V::image_speed, 0);
    const double direct = Facing(enemyshot::PlayerRightOf(self));
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::hspeed, direct * kSpeed);
    kit::Set(self, V::alarm, kBehindTiles, 0);
}

// Out from behind the launcher's tiles.
void qvl_Object_obj_bullet_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::depth, 0);
}

void qvl_Object_obj_bullet_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

// Mirrored about its left edge and moved back by its width, a bullet facing left covers the same
// square as one facing right.
void qvl_Object_obj_bullet_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = kit::Num(self, V::direct);
    ground::DrawExt(self, other, Rounded(self, other, V::x) + 8 - 8 * direct, kit::Get(self, V::y), direct, 1);
}

// ---- The vertical bullet: up toward a player level with it or above, else down ----

void qvl_Object_obj_bullet_side_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ShotStart(self);
    const bool up = enemyshot::PlayerExists(self) && kit::Le(kit::GetOf(R::obj_vorlo, V::y), kit::Get(self, V::y));
    const double direct = Facing(up);
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::vspeed, -direct * kSpeed);
    kit::Set(self, V::alarm, kBehindTiles, 0);
}

void qvl_Object_obj_bullet_side_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = kit::Num(self, V::direct);
    ground::DrawExt(self, other, kit::Get(self, V::x), Rounded(self, other, V::y) + 8 - 8 * direct, 1, direct);
}

// ---- The homing bullet: turns toward the player's side, never faster than it started ----

void qvl_Object_obj_bullet_homing_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ShotStart(self);
    kit::Set(self, V::image_speed, 0.15);
    const double direct = Facing(enemyshot::PlayerRightOf(self));
    kit::Set(self, V::hspeed, direct * kSpeed);
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::alarm, kBehindTiles, 0);
}

// A bullet that went off view still steers this step: its end is only marked.
void qvl_Object_obj_bullet_homing_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
    if (!enemyshot::PlayerExists(self)) return;
    const auto steer = [&](double by, double direct) {
        kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + by);
        kit::Set(self, V::direct, direct);
    };
    if (kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x))) steer(kSteer, 1);
    if (kit::Lt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x))) steer(-kSteer, -1);
    if (kit::Gt(kit::Get(self, V::hspeed), kSpeed)) kit::Set(self, V::hspeed, kSpeed);
    if (kit::Lt(kit::Get(self, V::hspeed), -kSpeed)) kit::Set(self, V::hspeed, -kSpeed);
}

// ---- The large ball: never mirrored; two puffs at the muzzle on its way out ----

void qvl_Object_obj_largeball_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ShotStart(self);
    kit::Set(self, V::direct, 1);
    const bool right = enemyshot::PlayerRightOf(self);
    kit::Set(self, V::hspeed, Facing(right) * kSpeed);
    const double x = kit::Num(self, V::x) + (right ? 24 : -8), y = kit::Num(self, V::y);
    kit::Create(self, other, x, y, R::obj_smoke);
    kit::Create(self, other, x, y + 16, R::obj_smoke);
    kit::Set(self, V::alarm, kLargeBehind, 0);
}

// ---- The cannonball: its creator aims it; until then it flies right ----

void qvl_Object_obj_cannonball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ShotStart(self);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::speed, kSpeed);
}

void qvl_Object_obj_cannonball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

// ---- The cannon bomb: walks under the enemy parent's physics, stops, and blasts ----

void qvl_Object_obj_cannonbomb_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ShotStart(self);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kFuse, 0);
}

// The fuse: it stands still (a bomb in the air still falls) and fizzes.
void qvl_Object_obj_cannonbomb_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::sprite_index, R::spr_cannonbomb2);
    kit::Set(self, V::image_speed, 0.5);
    kit::Set(self, V::alarm, kBlast, 1);
}

// The blast's sprite is centred on its (24, 24): made at the bomb's left edge and top, it covers the
// bomb's box.
void qvl_Object_obj_cannonbomb_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_explosion);
    kit::Destroy(self, other);
}

void qvl_Object_obj_cannonbomb_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
