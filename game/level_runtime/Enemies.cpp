// The power-up parent (collected by the player), the enemy parent (walking, turning, the contact
// with the player, bumps from below, the default deaths) and the boss parent (hit points).
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

// What stomping does by `stomp`: an ordinary stomp, and a spin's kill or bounce.
bool Stompable(const kit::Value& stomp) { return kit::Eq(stomp, 0) || kit::Eq(stomp, 3) || kit::Eq(stomp, 5); }
bool SpinKills(const kit::Value& stomp) {
    return kit::Eq(stomp, 0) || kit::Eq(stomp, 4) || (kit::Eq(stomp, 1) && kit::Eq(kit::GetGlobal(V::pallik), 2));
}

// The enemy leaves a state object where it was, showing its sprite and frame, and goes.
void Replace(CInstance* self, CInstance* other, int object) {
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const kit::Value y = kit::Call(B::round, self, other, kit::Num(self, V::y) + kit::Num(self, V::sprite_height));
    const int state = kit::Create(self, other, x.Real(), y.Real(), object);
    kit::SetOf(state, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::SetOf(state, V::image_index, kit::Get(self, V::image_index));
    kit::Destroy(self, other);
}

void SpinOn(CInstance* self, CInstance* player, const kit::Value& stomp) {
    if (SpinKills(stomp)) {
        kit::Set(player, V::vspeed, 0);
        const Box b = BoxOf(self);
        kit::Create(self, player, (b.l + b.r) / 2 - 8, kit::Num(self, V::y), R::obj_spinsmoke);
        kit::Destroy(self, player);
        return;
    }
    UserOf(self, player, kit::kOther, 1);
    kit::Play(self, player, R::snd_stomp);
    kit::Create(self, player, kit::Num(player, V::x), kit::Num(player, V::y) + 32, R::obj_spinthump);
}

void StompedBy(CInstance* self, CInstance* player, const kit::Value& stomp) {
    if (kit::Lt(kit::Get(self, V::vspeed), 0)) {
        kit::Set(self, V::y, kit::Get(self, V::yprevious));
        if (kit::Gt(kit::Get(player, V::vspeed), 0)) kit::Set(player, V::y, kit::Get(player, V::yprevious));
    }
    UserOf(self, player, kit::kOther, 1);
    if (kit::Eq(stomp, 0)) Combo(self, player, kit::Num(player, V::id), kit::Num(self, V::id), 1);
    else if (kit::Eq(stomp, 3)) Combo(self, player, kit::Num(player, V::id), kit::Num(self, V::id), 0);
    kit::Create(self, player, kit::Num(player, V::x), kit::Num(player, V::y) + 32, R::obj_spinthump);
    kit::EventUser(self, player, 1);
}

}  // namespace

// ---- Power-ups ----

void qvl_Object_obj_powerupparent_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
}

// The pickup's sprite says which form the player takes.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_powerupparent_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Popup100(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
    kit::SetGlobal(V::powerup, kit::CallScript(qvl_Script_scr_sprite_get_constant, self, other, kit::Get(self, V::sprite_index)));
    const kit::Value health = kit::Get(self, V::health);
    if (kit::Lt(health, 3)) kit::Set(self, V::health, health.Real() + 1);
    kit::Play(self, other, R::snd_powerup);
    kit::Play(self, other, R::snd_gotcha);
    UserOf(self, other, kit::kOther, 6);
    kit::Destroy(self, other);
}

// ---- Enemies ----

void qvl_Object_obj_enemyparent_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
}

// A standing enemy starts walking toward the player; with no player, left.
void qvl_Object_obj_enemyparent_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!Is(self, V::hspeed, 0)) return;
    const bool right = kit::Cond(kit::Call(B::instance_exists, self, nullptr, R::obj_vorlo)) &&
                       kit::Ge(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
    kit::Set(self, V::hspeed, right ? 0.5 : -0.5);
}

void qvl_Object_obj_enemyparent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 2);
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    const kit::Value h = kit::Get(self, V::hspeed);
    if (kit::Ne(h, 0)) kit::Set(self, V::direct, kit::Call(B::sign, self, other, h));
}

// Separation: away from the first other enemy found; a tie on the centre goes by id, and the size
// of the speed never changes.
void qvl_Object_obj_enemyparent_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const kit::Value found = Find(self, other, b.l, b.t, b.r, b.b - 4, R::obj_enemyparent, false, true);
    if (kit::Eq(found, kit::kNoone)) return;
    const int them = found.Int();
    const double mine = (b.l + b.r) * 0.5;
    const double theirs = (kit::GetOf(them, V::bbox_left).Real() + kit::GetOf(them, V::bbox_right).Real()) * 0.5;
    const double size = std::fabs(kit::Num(self, V::hspeed));
    const bool right = kit::Gt(mine, theirs) || (kit::Eq(mine, theirs) && kit::Gt(kit::Get(self, V::id), kit::GetOf(them, V::id)));
    kit::Set(self, V::hspeed, right ? size : -size);
}

// Ledges, for the children that fire it: on flat ground, a probe 6 pixels inside the leading edge
// reaching 15 pixels below the feet that finds no floor turns the enemy.
void qvl_Object_obj_enemyparent_Other_16(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    if (!Is(self, V::gravity, 0) || Rect(self, other, b.l, b.b, b.r, b.b + 5, R::obj_slopeparent, true)) return;
    const kit::Value h = kit::Get(self, V::hspeed);
    const auto floorAt = [&](double x) { return Rect(self, other, x, b.b - 1, x, b.b + 15, R::obj_solidtop, false); };
    if ((kit::Gt(h, 0) && !floorAt(b.r - 6)) || (kit::Lt(h, 0) && !floorAt(b.l + 6))) kit::Set(self, V::hspeed, -h.Real());
}

// A block bumped from below hits the enemy standing on it.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_enemyparent_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Lt(kit::Get(self, V::hardness), kHard) || !kit::Lt(kit::Get(other, V::vspeed), 0)) return;
    kit::Play(self, other, R::snd_kick);
    Popup100(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
    kit::EventUser(self, other, 5);
}

// The contact with the player, in every step they overlap: above the stomp line (the enemy's top
// before this step's move, plus 5) it is a stomp or a spin, otherwise the player is hit.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_enemyparent_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value stomp = kit::Get(self, V::stomp);
    if (kit::Eq(stomp, -1) || kit::Eq(kit::Get(other, V::invincible), -1) ||
        kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_slider)))
        return;
    const double line = kit::Num(self, V::bbox_top) - kit::Num(self, V::vspeed) + 5;
    if (!kit::Lt(kit::Get(other, V::bbox_bottom), line)) {
        UserOf(self, other, kit::kOther, 0);
        return;
    }
    if (kit::Ne(stomp, 3) && kit::Ne(stomp, 5) && kit::Eq(kit::Get(other, V::stompstyle), 1)) {
        SpinOn(self, other, stomp);
        return;
    }
    if (Stompable(stomp) && kit::Eq(kit::Get(other, V::isswim), 0)) StompedBy(self, other, stomp);
}

// Hit from below: killed, unless a child answers otherwise.
void qvl_Object_obj_enemyparent_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 0);
}

void qvl_Object_obj_enemyparent_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Replace(self, other, R::obj_enemy_stomped);
}

void qvl_Object_obj_enemyparent_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Replace(self, other, R::obj_enemy_dead);
}

// ---- Bosses: a stomp or a kill takes one hit point; each boss shows the hurt (7) and its defeat (8). ----

void qvl_Object_obj_bossparent_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::hitpoints, 0);
}

void qvl_Object_obj_bossparent_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Just hurt: the stomp only sounds.
    if (Is(self, V::ready, 1)) {
        kit::Play(self, other, R::snd_stomp);
        return;
    }
    Combo(self, other, kit::GetOf(R::obj_vorlo, V::id).Real(), kit::Num(self, V::id), 1);
    kit::EventUser(self, other, 0);
}

void qvl_Object_obj_bossparent_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double left = kit::Num(self, V::hitpoints) - 1;
    kit::Set(self, V::hitpoints, left);
    kit::Play(self, other, R::snd_hurt);
    if (kit::Gt(left, 0)) {
        kit::EventUser(self, other, 7);
        return;
    }
    kit::EventUser(self, other, 8);
    kit::EventUser(self, other, 6);
    kit::Destroy(self, other);
}

// Bosses never turn at ledges.
void qvl_Object_obj_bossparent_Other_16(CInstance*, CInstance*) { QVL_TRACE(); }
