// The mount's tongue and the fire a red mount spits. The tongue reaches out of the mouth 2 px a step
// up to 24 px and pulls back; the first thing its tip can eat ends the reach and rides back: an
// enemy is swallowed (fire in a red mount's mouth), a shell, a held item or a blue brick goes in the
// mouth, a power-up is let out again at the mount for the rider to take. The fire flies straight
// through everything and defeats the enemies it passes, each worth one step more.
#include "forms/Mount.h"
#include "kit/Kit_Draw.h"
#include "level_runtime/Parents.h"

using namespace forms;
using namespace mount;

namespace {

constexpr double kBase = 20, kMouthDx = -3, kBelowMouth = 20;
constexpr double kStride = 2, kSeg2 = 8, kSeg3 = 16, kTip = 24;
constexpr double kItemOffset = 8;
constexpr double kEatable = 2;   // harder enemies are left alone

// Enemies the tongue knocks over as a bump from below does instead of eating them.
constexpr int kHitInstead[] = {R::obj_roundpudro,   R::obj_krenno,        R::obj_krenno_red,     R::obj_krenno_hyper,
                               R::obj_fluvrek,      R::obj_fluvrek_red,   R::obj_fluvrek_hyper,  R::obj_jumpingkrenno,
                               R::obj_tolvicbeetle, R::obj_quenek,        R::obj_tolvic_ceiling, R::obj_quenek_ceiling,
                               R::obj_dulgam,       R::obj_tinkrel,       R::obj_fusko};

bool Hungry(CInstance* self) { return kit::Eq(kit::Get(self, V::hunger), 0); }

// What is caught ends the reach; the tongue pulls back from where it is.
void Caught(CInstance* self, const kit::Value& sprite, double offset) {
    kit::Set(self, V::hunger, 1);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::foodsprite, sprite);
    kit::Set(self, V::foodoffset, offset);
}
void IntoMouth(const kit::Value& object, const kit::Value& sprite) {
    kit::SetOf(R::obj_pallik, V::inmouth, object);
    kit::SetOf(R::obj_pallik, V::mouthsprite, sprite);
}
void Eat(CInstance* self, CInstance* other) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] { kit::Destroy(s, o); });
}

// A counter that grows by the stride toward `to` (or shrinks toward 0) and stays there.
void Toward(CInstance* self, const CompiledVariable& v, double to) {
    const double now = kit::Num(self, v);
    if (!kit::Eq(now, to)) kit::Set(self, v, now + (to > 0 ? kStride : -kStride));
}

}  // namespace

void qvl_Object_obj_tongue_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hunger, 0);
    kit::Set(self, V::foodsprite, kNone);
    kit::Set(self, V::foodindex, 0);
    kit::Set(self, V::foodoffset, 0);
    kit::Set(self, V::foodobject, kNone);
    kit::Set(self, V::ready, 0);
    for (const CompiledVariable* v : {&V::t2, &V::t3, &V::t4}) kit::Set(self, *v, 0);
}

// Placed from the reach before this step's change, then the reach moves on.
void qvl_Object_obj_tongue_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other) || !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_pallik))) {
        // No rider or no mount (a pipe, the goal, death): the lick is over with nothing caught.
        kit::SetOf(R::obj_pallik, V::licking, 0);
        kit::Destroy(self, other);
        return;
    }
    const double d = PlayerNum(V::direct);
    const double mx = kit::NumOf(R::obj_pallik, V::x), my = kit::NumOf(R::obj_pallik, V::y);
    const double base = mx + kMouthDx + kBase * d;
    kit::Set(self, V::tongue1x, base);
    kit::Set(self, V::tongue2x, base + kit::Num(self, V::t2) * d);
    kit::Set(self, V::tongue3x, base + kit::Num(self, V::t3) * d);
    kit::Set(self, V::x, kit::Call(B::round, self, other, base + kit::Num(self, V::t4) * d));
    kit::Set(self, V::y, my + kBelowMouth);

    if (kit::Eq(kit::Get(self, V::ready), 0)) {
        Toward(self, V::t2, kSeg2);
        Toward(self, V::t3, kSeg3);
        if (kit::Eq(kit::Get(self, V::t4), kTip))
            kit::Set(self, V::ready, 1);
        else
            Toward(self, V::t4, kTip);
        return;
    }
    Toward(self, V::t2, 0);
    Toward(self, V::t3, 0);
    if (!kit::Eq(kit::Get(self, V::t4), 0)) {
        Toward(self, V::t4, 0);
        return;
    }
    // Back in the mouth: it closes; a power-up comes out again where the rider takes it.
    kit::SetOf(R::obj_pallik, V::alarm, 5, 1);
    if (!Hungry(self)) {
        const kit::Value food = kit::Get(self, V::foodobject);
        if (kit::Eq(food, kNone)) {
            if (kit::Eq(kit::GetOf(R::obj_pallik, V::inmouth), kNone)) kit::Play(self, other, R::snd_eat);
        } else {
            kit::Create(self, other, mx, my + 16, food.Int());
        }
    }
    kit::Destroy(self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_tongue_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Hungry(self) || !kit::Lt(kit::Get(other, V::hardness), kEatable)) return;
    const kit::Value kind = kit::Get(other, V::object_index);
    for (const int k : kHitInstead) {
        if (!kit::Eq(kind, k)) continue;
        parents::UserOf(self, other, kit::kOther, 5);
        return;
    }
    const kit::Value sprite = kit::Get(other, V::sprite_index);
    if (kit::Eq(kind, R::obj_shell))
        IntoMouth(kind, sprite);
    else if (kit::Eq(kit::GetGlobal(V::ycolor), kRed))
        kit::SetOf(R::obj_pallik, V::inmouth, R::obj_pallikfire);
    // The shoe pudro's head rides back as its shoe.
    Caught(self, kit::Eq(sprite, R::spr_pellodhead) ? kit::Value(R::spr_pellodshoe) : sprite,
           (kit::Num(other, V::bbox_left) + kit::Num(other, V::bbox_right)) / 2 - kit::Num(other, V::x));
    kit::Set(self, V::foodindex, kit::Get(other, V::image_index));
    Eat(self, other);
}

static_assert(R::obj_powerupparent == 28);
void qvl_Object_obj_tongue_Collision_28(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Hungry(self)) return;
    Caught(self, kit::Get(other, V::sprite_index), kItemOffset);
    kit::Set(self, V::foodobject, kit::Get(other, V::object_index));
    Eat(self, other);
}

// Springs stay where they are; anything else the rider could hold goes in the mouth.
static_assert(R::obj_holdparent == 329);
void qvl_Object_obj_tongue_Collision_329(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value kind = kit::Get(other, V::object_index);
    if (!Hungry(self) || kit::Eq(kind, R::obj_spring_timed) || kit::Eq(kind, R::obj_spring_blue)) return;
    const kit::Value sprite = kit::Get(other, V::sprite_index);
    IntoMouth(kind, sprite);
    Caught(self, sprite, kItemOffset);
    Eat(self, other);
}

// A blue brick goes in the mouth as the brick the rider would throw.
static_assert(R::obj_bluebrick == 98);
void qvl_Object_obj_tongue_Collision_98(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Hungry(self)) return;
    const kit::Value sprite = kit::Get(other, V::throwsprite);
    IntoMouth(R::obj_thrownbrick, sprite);
    Caught(self, sprite, kItemOffset);
    Eat(self, other);
}

void qvl_Object_obj_tongue_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double d = PlayerNum(V::direct);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!Hungry(self))
        kit::Call(B::draw_sprite, self, other, kit::Get(self, V::foodsprite), kit::Get(self, V::foodindex),
                  x + 3 + 3 * d - kit::Num(self, V::foodoffset), y - 4);
    for (const CompiledVariable* v : {&V::tongue1x, &V::tongue2x, &V::tongue3x})
        kit::DrawSpriteExt(B::draw_sprite_ext, self, R::spr_tongue, 1, kit::Num(self, *v) + 3 - 3 * d, y, d, 1, 0, kWhite, 1);
    kit::DrawSpriteExt(B::draw_sprite_ext, self, R::spr_tongue, 0, x + 3 - 3 * d, y, d, 1, 0, kWhite, 1);
}

// ---- The fire ----

void qvl_Object_obj_pallikfire_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::alarm, 1, 0);
}

// Its speed is given after Create: from here on it faces the way it flies.
void qvl_Object_obj_pallikfire_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::hspeed), 0)) kit::Set(self, V::image_xscale, -1);
}

void qvl_Object_obj_pallikfire_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

void qvl_Object_obj_pallikfire_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    RunOver(self, other);
}
