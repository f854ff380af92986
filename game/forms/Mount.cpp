// The ridden mount. The player keeps moving by its own controls, hidden; every end step the mount
// moves onto whoever stands for the player, picks its sprite from what the rider does, licks or
// spits on Control and adds its colour's trick (yellow: a stomp on landing, blue: flight on Shift,
// both only with a full mouth). It draws itself and the rider.
#include "forms/Mount.h"

#include "kit/Kit_Draw.h"

using namespace forms;
using namespace mount;

namespace {

constexpr double kMouthOpen = 5;     // steps the mouth shows open before the tongue, and after it or a spit
constexpr double kWingBeat = 15;     // steps between wing sounds while flying
constexpr double kWalkSpeed = 0.15;
constexpr double kDepth = -5, kPipeDepth = 11;
constexpr double kDuckRoom = 16;     // a solid this close above keeps a duck
constexpr double kFlyRoom = 3;       // a solid this close above stops the lift
constexpr double kLift = -2;
constexpr double kSpitSpeed = 3;
constexpr double kRiderDx = -5, kRiderDy = -9, kWingDx = -6, kWingDy = 6;

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}
bool MouthEmpty(CInstance* self) { return Empty(self); }
void Put(CInstance* self, const CompiledVariable& v, double value) { kit::Set(self, v, value); }

// with (object) visible = 0
void HideAll(CInstance* self, CInstance* other, int object) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::Set(s, V::visible, 0); });
}

// The frame while on the ground: standing still shows frame 0, moving animates.
void GroundFrame(CInstance* self, bool still) {
    if (still)
        Put(self, V::image_index, 0);
    else
        Put(self, V::image_speed, kWalkSpeed);
}

// Follows a stand-in of the player (goal walk, pipe, note block, section jump), hiding it.
void Follow(CInstance* self, CInstance* other, int object) {
    kit::Set(self, V::x, kit::GetOf(object, V::x));
    kit::Set(self, V::y, kit::GetOf(object, V::y));
    HideAll(self, other, object);
}

// Case 1 of the end step: the rider is the player.
void Ride(CInstance* self, CInstance* other) {
    kit::Set(self, V::x, kit::GetOf(R::obj_vorlo, V::x));
    kit::Set(self, V::y, kit::GetOf(R::obj_vorlo, V::y));
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 0);
        kit::Set(p, V::holding, 3);
    });

    // A duck is undone unless there is no room to stand up.
    if (kit::Eq(kit::GetOf(R::obj_vorlo, V::isduck), 1)) {
        const double l = PlayerNum(V::bbox_left), t = PlayerNum(V::bbox_top), r = PlayerNum(V::bbox_right);
        if (!Rect(self, other, l, t - kDuckRoom, r, t, R::obj_solid, true))
            OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::isduck, 0); });
    }

    const kit::Value state = kit::GetOf(R::obj_vorlo, V::state);
    if (kit::Eq(kit::Get(self, V::licking), 0)) {
        Put(self, V::jumping, kit::Eq(state, 2) ? 1 : 0);
        if (kit::Eq(state, 0) || kit::Eq(state, 1))
            GroundFrame(self, kit::Eq(state, 0));
        else if (MouthEmpty(self))
            Put(self, V::image_index, kit::Gt(kit::GetOf(R::obj_vorlo, V::vspeed), 0) ? 1 : 0);
        else
            Put(self, V::image_index, 1);
    }

    if (kit::Eq(kit::Get(self, V::licking), 0) && Pressed(self, other, kVkControl) &&
        kit::Eq(kit::GetOf(R::obj_vorlo, V::disablecontrols), 0)) {
        if (MouthEmpty(self)) {
            kit::Play(self, other, R::snd_lick);
            Put(self, V::licking, 1);
            kit::Set(self, V::alarm, kMouthOpen, 0);
            Put(self, V::anim, 0);
        } else {
            kit::EventUser(self, other, 0);
        }
    }

    const kit::Value colour = kit::GetGlobal(V::ycolor);
    if (kit::Eq(colour, kYellow) && !MouthEmpty(self)) {
        // The landing is seen against the state of the previous end step.
        if (kit::Eq(kit::Get(self, V::stateprev), 2) && !kit::Eq(state, 2))
            kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 16, R::obj_stomp);
        kit::Set(self, V::stateprev, state);
    } else if (kit::Eq(colour, kBlue)) {
        if (Held(self, other, kVkShift) && kit::Eq(kit::GetOf(R::obj_vorlo, V::isswim), 0) && !MouthEmpty(self)) {
            if (kit::Eq(kit::Get(self, V::flying), 0) && kit::Gt(kit::GetOf(R::obj_vorlo, V::vspeed), 0)) {
                Put(self, V::flying, 1);
                kit::Set(self, V::alarm, 1, 3);
            }
            if (kit::Eq(kit::Get(self, V::flying), 1)) {
                OnPlayer(self, other, [](CInstance* p, CInstance* o) {
                    const double l = kit::Num(p, V::bbox_left), t = kit::Num(p, V::bbox_top);
                    if (!Rect(p, o, l, t - kFlyRoom, kit::Num(p, V::bbox_right), t, R::obj_solid, true))
                        kit::Set(p, V::vspeed, kLift);
                });
                kit::Set(self, V::flyanim, kit::GetOf(R::obj_levelmanager, V::anim));
            } else {
                Put(self, V::flyanim, 0);
            }
        } else {
            Put(self, V::flying, 0);
            Put(self, V::flyanim, 1);
        }
    }
    Put(self, V::depth, kDepth);
}

// The sprite of the colour ridden, from what the mount does; the lick sprite shows `anim`.
void ChooseSprite(CInstance* self) {
    const Colour* c = Ridden();
    if (kit::Eq(kit::Get(self, V::licking), 1)) {
        if (c) Put(self, V::sprite_index, c->lick);
        kit::Set(self, V::image_index, kit::Get(self, V::anim));
    } else if (c) {
        const bool jumping = !kit::Eq(kit::Get(self, V::jumping), 0);
        Put(self, V::sprite_index, !MouthEmpty(self) ? c->hold : jumping ? c->jump : c->walk);
    }
}

// The mount, the rider on it and, for a blue mount with a full mouth, its wings (at the rider's
// alpha), inverted while `flash` (when the shader is there).
void DrawRidden(CInstance* self, CInstance* other, double direct, double mountAlpha, double riderAlpha, bool flash,
                bool wings) {
    flash = flash && kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_invert));
    if (flash) kit::Call(B::shader_set, self, other, R::sha_invert);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real(), y = kit::Num(self, V::y);
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index), x, y,
                       direct, 1, 0, kWhite, mountAlpha);
    const double rider = kit::CallScript(qvl_Script_scr_vorloride, self, other).Real();
    kit::DrawSpriteExt(B::draw_sprite_ext, self, rider, 0, x + kRiderDx * direct, y + kRiderDy, direct, 1, 0, kWhite,
                       riderAlpha);
    if (wings)
        kit::DrawSpriteExt(B::draw_sprite_ext, self, R::spr_wing, kit::Num(self, V::flyanim), x + kWingDx * direct,
                           y + kWingDy, direct, 1, 0, kWhite, riderAlpha);
    if (flash) kit::Call(B::shader_reset, self, other);
}

}  // namespace

void qvl_Object_obj_pallik_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::SetGlobal(V::pallik, 1);
    for (const CompiledVariable* v : {&V::licking, &V::anim, &V::stateprev, &V::jumping, &V::flying}) Put(self, *v, 0);
    Put(self, V::inmouth, kNone);
    Put(self, V::mouthsprite, kNone);
    Put(self, V::flyanim, 1);
    // What the mouth held when the last section ended.
    if (!kit::Eq(kit::GetGlobal(V::carrieditem), kNone)) {
        kit::Set(self, V::inmouth, kit::GetGlobal(V::carrieditem));
        kit::SetGlobal(V::carrieditem, kNone);
        kit::Set(self, V::mouthsprite, kit::GetGlobal(V::carriedsprite));
        kit::SetGlobal(V::carriedsprite, kNone);
    }
}

// The first stand-in found is followed; only the player itself drives the controls and the tricks.
void qvl_Object_obj_pallik_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo)) {
        Ride(self, other);
    } else if (Exists(self, other, R::obj_goalvorlo)) {
        Follow(self, other, R::obj_goalvorlo);
        Put(self, V::jumping, 0);
        GroundFrame(self, kit::Eq(kit::GetOf(R::obj_goalvorlo, V::hspeed), 0));
        Put(self, V::depth, kDepth);
    } else if (Exists(self, other, R::obj_warpvorlo)) {
        Follow(self, other, R::obj_warpvorlo);
        Put(self, V::jumping, 0);
        GroundFrame(self, kit::Eq(kit::GetOf(R::obj_warpvorlo, V::hspeed), 0));
        // Hidden while the pipe carries the player through.
        Put(self, V::visible, kit::Eq(kit::GetOf(R::obj_warpvorlo, V::speed), 3) ? 0 : 1);
        Put(self, V::depth, kPipeDepth);
    } else if (Exists(self, other, R::obj_warpnoteblock) || Exists(self, other, R::obj_jumpspawn)) {
        Follow(self, other, Exists(self, other, R::obj_warpnoteblock) ? R::obj_warpnoteblock : R::obj_jumpspawn);
        Put(self, V::jumping, 1);
        Put(self, V::image_index, 0);
        Put(self, V::depth, kDepth);
    } else if (Exists(self, other, R::obj_deadvorlo)) {
        kit::Destroy(self, other);
    }
    ChooseSprite(self);
}

// The tongue goes out.
void qvl_Object_obj_pallik_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Put(self, V::anim, 1);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_tongue);
}

// The tongue is back: the mouth closes, then the lick is over.
void qvl_Object_obj_pallik_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    Put(self, V::anim, 0);
    kit::Set(self, V::alarm, kMouthOpen, 2);
}

void qvl_Object_obj_pallik_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Put(self, V::licking, 0);
}

// The wing beat, for as long as the flight lasts.
void qvl_Object_obj_pallik_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::flying), 1)) return;
    kit::Play(self, other, R::snd_lick);
    kit::Set(self, V::alarm, kWingBeat, 3);
}

// The spit: fire leaves as three fireballs, anything else as itself, facing the rider's way.
void qvl_Object_obj_pallik_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = PlayerNum(V::direct);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (kit::Eq(kit::Get(self, V::inmouth), R::obj_pallikfire)) {
        kit::Play(self, other, R::snd_flames);
        for (const double vspeed : {-1.0, 1.0, 0.0}) {
            const int fire = kit::Create(self, other, x, y, R::obj_pallikfire);
            kit::SetOf(fire, V::hspeed, kSpitSpeed * direct);
            if (vspeed != 0) kit::SetOf(fire, V::vspeed, vspeed);
        }
    } else {
        kit::Play(self, other, R::snd_spit);
        const int spat = kit::Create(self, other, x - 8 + 2 * direct, y + 1, kit::Get(self, V::inmouth).Int());
        const kit::Value sprite = kit::Get(self, V::mouthsprite);
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, spat, [&] {
            kit::Set(s, V::sprite_index, sprite);
            if (kit::Eq(kit::Get(s, V::object_index), R::obj_shell)) {
                kit::Set(s, V::hspeed, kSpitSpeed * direct);
                kit::EventUser(s, o, 15);
            } else {
                kit::EventUser(s, o, 2);
            }
        });
    }
    Put(self, V::inmouth, kNone);
    Put(self, V::mouthsprite, kNone);
    Put(self, V::licking, 1);
    kit::Set(self, V::alarm, kMouthOpen, 2);
    Put(self, V::anim, 0);
}

// The rider jumps off: a free mount of the same colour stays behind, facing the rider's way.
void qvl_Object_obj_pallik_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int left = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_pallik_abandon);
    if (const Colour* c = Ridden()) kit::SetOf(left, V::sprite_index, c->walk);
    if (Exists(self, other, R::obj_vorlo)) kit::SetOf(left, V::direct, kit::GetOf(R::obj_vorlo, V::direct));
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 1);
        kit::Set(p, V::stompstyle, 1);
    });
    kit::Destroy(self, other);
}

// Whatever the mouth holds comes out, but only at a living player.
void qvl_Object_obj_pallik_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::SetGlobal(V::pallik, 0);
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::holding, 0); });
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_tongue, [&] { kit::Destroy(s, o); });
    if (Exists(self, other, R::obj_vorlo) && !MouthEmpty(self)) kit::EventUser(self, other, 0);
}

// The section ends without the mount's Destroy: the ride goes on in the next one, mouth and all.
void qvl_Object_obj_pallik_Other_5(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::SetGlobal(V::carrieditem, kit::Get(self, V::inmouth));
    kit::SetGlobal(V::carriedsprite, kit::Get(self, V::mouthsprite));
}

void qvl_Object_obj_pallik_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo)) {
        const bool wings = kit::Eq(kit::GetGlobal(V::ycolor), kBlue) && !MouthEmpty(self);
        DrawRidden(self, other, PlayerNum(V::direct), 1, PlayerNum(V::image_alpha),
                   kit::Eq(kit::GetOf(R::obj_vorlo, V::isflashing), 1), wings);
        return;
    }
    for (const int stand : {R::obj_warpvorlo, R::obj_warpnoteblock}) {
        if (!Exists(self, other, stand)) continue;
        const bool flash = stand == R::obj_warpvorlo && kit::Eq(kit::GetOf(stand, V::isflashing), 1);
        DrawRidden(self, other, kit::NumOf(stand, V::direct), 1, 1, flash, false);
        return;
    }
    if (Exists(self, other, R::obj_jumpspawn)) {
        DrawRidden(self, other, 1, 1, 1, false, false);
    } else if (Exists(self, other, R::obj_goalvorlo)) {
        const double alpha = kit::NumOf(R::obj_goalvorlo, V::image_alpha);
        DrawRidden(self, other, kit::NumOf(R::obj_goalvorlo, V::image_xscale), alpha, alpha, false, false);
    }
}
