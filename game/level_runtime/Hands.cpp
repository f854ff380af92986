// The things in the player's hands. A carryable rides over the head until a press of the control key
// throws it; a hold object is picked up with the key down, held in front, and kicked when the key
// is let go. While the player is replaced by a passage object, that object holds the item instead.
#include "level_runtime/Parents.h"

namespace {

using namespace parents;

constexpr int kVkControl = 17;
constexpr double kThrowGravity = 0.25, kThrowSpeed = 2, kKickSpeed = 1.5, kKickHop = -1;
constexpr double kFriction = 0.075, kDeadBand = 0.125;
constexpr double kCarryRise = 11, kHoldHands = 15, kSmallDrop = 10;
constexpr double kHeldDepth = -4, kBounce = -3, kKnockUp = -4;

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}
kit::Value Of(int object, const CompiledVariable& v) { return kit::GetOf(object, v); }
double NumOf(int object, const CompiledVariable& v) { return kit::GetOf(object, v).Real(); }

// Centred on the holder by the sprite, whatever its origin.
void CentreOn(CInstance* self, int holder) {
    kit::Set(self, V::x, NumOf(holder, V::x) - kit::Num(self, V::sprite_width) / 2 + kit::Num(self, V::sprite_xoffset));
}

// The holder carried the item into a pipe or a door: the passage object draws it.
void GiveToPassage(CInstance* self, int passage, double dy) {
    kit::SetOf(passage, V::myitem, kit::Get(self, V::sprite_index));
    kit::Set(self, V::y, NumOf(passage, V::y) + dy);
    kit::SetOf(passage, V::holding, 2);
    kit::Set(self, V::visible, 0);
}

// Empty hands everywhere the item could have been.
void FreeHands(CInstance* self, CInstance* other) {
    for (int holder : {R::obj_vorlo, R::obj_warpvorlo, R::obj_doorvorlo}) {
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, holder, [&] { kit::Set(s, V::holding, 0); });
    }
}

void Remember(CInstance* self) {
    kit::SetGlobal(V::carrieditem, kit::Get(self, V::object_index));
    kit::SetGlobal(V::carriedsprite, kit::Get(self, V::sprite_index));
}

}  // namespace

void qvl_Object_obj_carryparent_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::held, 0);
    kit::Set(self, V::hitpoint, 0);
}

void qvl_Object_obj_carryparent_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 0)) return;
    if (Exists(self, other, R::obj_vorlo)) {
        CentreOn(self, R::obj_vorlo);
        kit::Set(self, V::y, NumOf(R::obj_vorlo, V::y) + kCarryRise);
        kit::SetOf(R::obj_vorlo, V::holding, 1);
        if (kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, kVkControl)) &&
            kit::Eq(Of(R::obj_vorlo, V::disablecontrols), 0)) {
            kit::Set(self, V::held, 1);
            kit::Play(self, other, R::snd_hah);
            kit::Play(self, other, R::snd_throw);
            kit::SetOf(R::obj_vorlo, V::alarm, 2, 0);
            kit::Set(self, V::gravity, kThrowGravity);
            kit::EventUser(self, other, 2);
        }
        kit::Set(self, V::visible, 1);
    } else if (Exists(self, other, R::obj_warpvorlo)) {
        CentreOn(self, R::obj_warpvorlo);
        GiveToPassage(self, R::obj_warpvorlo, 0);
    } else if (Exists(self, other, R::obj_doorvorlo)) {
        CentreOn(self, R::obj_doorvorlo);
        GiveToPassage(self, R::obj_doorvorlo, 16);
    } else if (Exists(self, other, R::obj_warpnoteblock)) {
        CentreOn(self, R::obj_warpnoteblock);
        kit::Set(self, V::y, NumOf(R::obj_warpnoteblock, V::y) + kCarryRise);
        kit::SetOf(R::obj_warpnoteblock, V::holding, 1);
        kit::Set(self, V::visible, 1);
    } else if (Exists(self, other, R::obj_jumpspawn)) {
        CentreOn(self, R::obj_jumpspawn);
        kit::Set(self, V::y, NumOf(R::obj_jumpspawn, V::y) + kCarryRise);
        kit::Set(self, V::visible, 1);
    } else {
        // Nobody to hold it: it drops.
        kit::Set(self, V::held, 1);
        kit::Set(self, V::gravity, kThrowGravity);
        return;
    }
    // An item drawn upside down stays on the carry point: its flipped picture reaches up from there
    // over the head (lowered by its negative height it would hang over the player's body).
    if (kit::Eq(kit::GetGlobal(V::powerup), 0)) kit::Set(self, V::y, kit::Num(self, V::y) + kSmallDrop);
}

// The throw: forward from the player's own speed, level; the gravity makes the arc.
void qvl_Object_obj_carryparent_Other_12(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, NumOf(R::obj_vorlo, V::hspeed) + kThrowSpeed * NumOf(R::obj_vorlo, V::direct));
    kit::Set(self, V::vspeed, 0);
}

// A thrown item passes through terrain and is gone once out of view.
void qvl_Object_obj_carryparent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 1)) return;
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_carryparent_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 1) || !kit::Gt(kit::Get(self, V::vspeed), 0) || !kit::Lt(kit::Get(other, V::hardness), kHard))
        return;
    Combo(self, other, kit::Num(self, V::id), kit::Num(other, V::id), 1);
    kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) / 2);
    kit::Set(self, V::vspeed, kBounce);
    CInstance* s = other;
    CInstance* o = self;
    kit::EventUser(s, o, 0);
}

// Blocks are not bumped by what the player carries.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_carryparent_Collision_325(CInstance*, CInstance*) { QVL_TRACE(); }

void qvl_Object_obj_carryparent_Other_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::held, 0)) Remember(self);
}

void qvl_Object_obj_carryparent_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::held, 0)) FreeHands(self, other);
}

void qvl_Object_obj_holdparent_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::held, 0);
    kit::Set(self, V::direct, 1);
}

// Free, it moves as any physics object and slides to a stop.
void qvl_Object_obj_holdparent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 0)) return;
    kit::EventInherited(self, other);
    if (kit::Gt(kit::Get(self, V::hspeed), 0)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) - kFriction);
    if (kit::Lt(kit::Get(self, V::hspeed), 0)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + kFriction);
    if (kit::Gt(kit::Get(self, V::hspeed), -kDeadBand) && kit::Lt(kit::Get(self, V::hspeed), kDeadBand))
        kit::Set(self, V::hspeed, 0);
}

// Landed on, it only gets the landing signal; touched with the key down, it is picked up.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_holdparent_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 0)) return;
    if (kit::Lt(kit::Get(other, V::bbox_bottom), kit::Num(self, V::bbox_top) - kit::Num(self, V::vspeed) + 5) &&
        kit::Gt(kit::Get(other, V::vspeed), 0)) {
        kit::EventUser(self, other, 1);
        return;
    }
    if (!kit::Cond(kit::CallScript(qvl_Script_scr_canhold, self, other))) return;
    kit::Set(other, V::holding, 2);
    kit::Set(self, V::held, 1);
    kit::Set(self, V::depth, kHeldDepth);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::speed, 0);
}

void qvl_Object_obj_holdparent_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::held, 1)) return;
    if (Exists(self, other, R::obj_vorlo)) {
        kit::Set(self, V::x, NumOf(R::obj_vorlo, V::x) - 8 + 10 * NumOf(R::obj_vorlo, V::direct));
        kit::Set(self, V::y, NumOf(R::obj_vorlo, V::y) + kHoldHands);
        if (kit::Cond(kit::Call(B::keyboard_check, self, other, kVkControl))) {
            kit::SetOf(R::obj_vorlo, V::holding, 2);
            kit::Set(self, V::direct, Of(R::obj_vorlo, V::direct));
        } else if (kit::Eq(Of(R::obj_vorlo, V::disablecontrols), 0)) {
            kit::Play(self, other, R::snd_kick);
            UserOf(self, other, R::obj_vorlo, 7);
            kit::SetOf(R::obj_vorlo, V::holding, 0);
            kit::Set(self, V::held, 0);
            kit::Set(self, V::depth, 0);
            kit::EventUser(self, other, 2);
        }
        kit::Set(self, V::visible, 1);
    } else if (Exists(self, other, R::obj_warpvorlo) || Exists(self, other, R::obj_doorvorlo)) {
        const int passage = Exists(self, other, R::obj_warpvorlo) ? R::obj_warpvorlo : R::obj_doorvorlo;
        kit::Set(self, V::x, NumOf(passage, V::x) - 8);
        GiveToPassage(self, passage, 16);
    } else if (Exists(self, other, R::obj_warpnoteblock)) {
        kit::Set(self, V::x, NumOf(R::obj_warpnoteblock, V::x) - 8 + 10 * NumOf(R::obj_warpnoteblock, V::direct));
        kit::Set(self, V::y, NumOf(R::obj_warpnoteblock, V::y) + kHoldHands);
        kit::SetOf(R::obj_warpnoteblock, V::holding, 2);
        kit::Set(self, V::visible, 1);
    } else if (Exists(self, other, R::obj_jumpspawn)) {
        kit::Set(self, V::x, NumOf(R::obj_jumpspawn, V::x) + 2);
        kit::Set(self, V::y, NumOf(R::obj_jumpspawn, V::y) + kHoldHands);
        kit::Set(self, V::visible, 1);
    } else {
        kit::Set(self, V::held, 0);
    }
}

// Landing signal: the springs, switches and the shoe answer it.
void qvl_Object_obj_holdparent_Other_11(CInstance*, CInstance*) { QVL_TRACE(); }

// The kick: forward from the player's speed with a small hop, none when wedged in a solid; out of
// a slope first.
void qvl_Object_obj_holdparent_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, NumOf(R::obj_vorlo, V::hspeed) + kKickSpeed * NumOf(R::obj_vorlo, V::direct));
    const bool wedged =
        kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_solid));
    kit::Set(self, V::vspeed, wedged ? 0 : kKickHop);
    for (Box b = BoxOf(self); Rect(self, other, b.l, b.b, b.r, b.b, R::obj_slopeparent, true); b = BoxOf(self))
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
}

static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_holdparent_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::held, 0) && kit::Lt(kit::Get(other, V::vspeed), 0)) kit::Set(self, V::vspeed, kKnockUp);
}

void qvl_Object_obj_holdparent_Other_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (Is(self, V::held, 1)) Remember(self);
}

void qvl_Object_obj_holdparent_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::held, 1)) FreeHands(self, other);
}
