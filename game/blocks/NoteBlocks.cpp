// Note blocks: a player landing on one is thrown up (higher from the yellow one with the jump key
// held; into another section from the warp one, when a warp point lies on it); a player jumping into
// one from below bumps it. Either way the block rests again after its cycle and lets its item out,
// downwards when it was landed on and the item chose to rise. The hidden kinds are revealed only
// from below, as their visible kind already bumped.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kEmpty = -1;
constexpr double kHop = 2;         // pixels per step of the block's cycle, each way
constexpr int kHalf = 4;           // steps of each half of the cycle
constexpr double kThrow = -5.2, kHighThrow = -6.7;
constexpr double kRise = -0.5;     // a sprout that chose to rise

void Start(CInstance* block, double vspeed, int alarm) {
    kit::Set(block, V::ready, 1);
    kit::Set(block, V::vspeed, vspeed);
    kit::Set(block, V::alarm, kHalf, alarm);
}

// The visible kind a hidden block turns into.
int Revealed(int hidden) {
    if (hidden == R::obj_yellownoteblock_hidden) return R::obj_noteblock_yellow;
    if (hidden == R::obj_warpnoteblock_hidden) return R::obj_noteblock_warp;
    return R::obj_noteblock;
}

}  // namespace

// Its own contents and turning face; the parent's Create is not run.
void qvl_Object_obj_noteblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::sprout, kEmpty);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

// From below only an airborne player bumps it, silently; from above any player presses it and is
// thrown.
void qvl_Object_obj_noteblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::ready, 0)) return;
    const Box b = BoxOf(self);
    const kit::Value below = Find(self, other, b.l, b.b, b.r, b.b + 1, R::obj_vorlo, false);
    if (kit::Ne(below, kit::kNoone) && kit::Eq(kit::GetOf(below.Int(), V::state), 2)) {
        Start(self, -kHop, 0);
        return;
    }
    if (!Rect(self, other, b.l, b.t - 1, b.r, b.t, R::obj_vorlo, false)) return;
    Start(self, kHop, 2);
    kit::Play(self, other, R::snd_bump);
    kit::EventUser(self, other, 1);
}

// Pressed down: now back up.
void qvl_Object_obj_noteblock_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kHalf, 1);
    kit::Set(self, V::vspeed, -kHop);
}

// At rest: the item comes out, out of the bottom when the block was pressed and the item would rise.
void qvl_Object_obj_noteblock_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Set(self, V::ready, 0);
    const kit::Value sprout = kit::Get(self, V::sprout);
    if (kit::Ne(sprout, kEmpty)) {
        const int item = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_powerupsprout);
        kit::SetOf(item, V::sprite_index, kit::CallScript(qvl_Script_scr_constant_get_sprite, self, other, sprout));
        if (kit::Eq(kit::GetOf(item, V::vspeed), kRise) && Is(self, V::vspeed, -kHop)) kit::SetOf(item, V::vspeed, -kRise);
        kit::Set(self, V::sprout, kEmpty);
    }
    kit::Set(self, V::vspeed, 0);
}

// The plain throw: the same height with or without the jump key, which only adds the spring's sound.
void qvl_Object_obj_noteblock_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::EventUser(s, o, 1);
        kit::Set(s, V::vspeed, kThrow);
        if (Is(s, V::jumpnow, 1)) kit::Play(s, o, R::snd_spring);
    });
}

void qvl_Object_obj_noteblock_yellow_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::EventUser(s, o, 1);
        if (Is(s, V::jumpnow, 1)) {
            kit::Play(s, o, R::snd_superspring);
            kit::Play(s, o, R::snd_hoohoo);
            kit::Set(s, V::vspeed, kHighThrow);
        } else {
            kit::Set(s, V::vspeed, kThrow);
        }
    });
}

// With a warp point on the block and the jump key held, the player rides up out of the section.
void qvl_Object_obj_noteblock_warp_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value warp = kit::Call(B::instance_place, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_warproom);
    if (kit::Eq(warp, kit::kNoone)) {
        kit::EventInherited(self, other);
        return;
    }
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::EventUser(s, o, 1);
        kit::Set(s, V::vspeed, kThrow);
        if (!Is(s, V::jumpnow, 1)) return;
        kit::Play(s, o, R::snd_spring);
        const int ride = kit::Create(s, o, kit::Num(s, V::x), kit::Num(s, V::y), R::obj_warpnoteblock);
        kit::SetOf(ride, V::direct, kit::Get(s, V::direct));
        kit::SetOf(ride, V::holding, kit::Get(s, V::holding));
        kit::SetOf(ride, V::my_dest, kit::GetOf(warp.Int(), V::my_dest));
        kit::SetOf(ride, V::my_section, kit::GetOf(warp.Int(), V::my_section));
        kit::Destroy(s, o);
    });
}

// ---- Hidden note blocks ----

void qvl_Object_obj_noteblock_hidden_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprout, kEmpty);
}

// Only a player whose head came up through the bottom edge in this step reveals the block.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_noteblock_hidden_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vspeed = kit::Num(other, V::vspeed);
    if (!(vspeed < 0) || !(kit::Num(other, V::bbox_top) > kit::Num(self, V::bbox_bottom) + vspeed)) return;
    const int block = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y),
                                  Revealed(kit::Get(self, V::object_index).Int()));
    kit::SetOf(block, V::ready, 1);
    kit::SetOf(block, V::vspeed, -kHop);
    kit::SetOf(block, V::alarm, kHalf, 0);
    kit::SetOf(block, V::sprout, kit::Get(self, V::sprout));
    kit::Destroy(self, other);
}
