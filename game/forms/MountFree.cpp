// The mount while nobody rides it: the egg that hatches into a free mount, the free mount that
// waits to be landed on, and the mount that runs off, blinking, when its rider is hit. All three
// fall, land and turn at walls on the physics parent's moves.
#include "forms/Mount.h"

#include "kit/Kit_Draw.h"

using namespace forms;
using namespace mount;

namespace {

constexpr double kEggSpeed = 0.15;
constexpr double kShellBreaks = 12, kYoungFor = 10;
constexpr double kGrace = 80, kBlink = 4, kFaint = 0.4;
constexpr double kRunSpeed = 2, kRunAnim = 0.3, kThrownUp = -4;

// The egg's shell pieces: offset from its corner, flight direction, first frame.
struct Piece {
    double dx, direction, frame;
};
constexpr Piece kPieces[4] = {{8, 45, 1}, {0, 135, 0}, {0, 225, 3}, {8, 315, 2}};

}  // namespace

namespace mount {

void GetOn(CInstance* self, CInstance* player, int Colour::*which) {
    if (!kit::Gt(kit::Get(player, V::vspeed), 0) || !kit::Eq(kit::Get(player, V::holding), 0) ||
        !kit::Eq(kit::Get(player, V::visible), 1))
        return;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Set(player, V::x, x);
    kit::Set(player, V::y, y);
    kit::Set(player, V::holding, 3);
    if (const int c = ColourOf(kit::Get(self, V::sprite_index), which); c >= 0) kit::SetGlobal(V::ycolor, c);
    kit::Create(self, player, x, y, R::obj_pallik);
    kit::Play(self, player, R::snd_pallik);
    kit::Play(self, player, R::snd_pallik_happy);
    kit::Destroy(self, player);
}

void DrawFree(CInstance* self, CInstance* other, double alpha) {
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), kit::Num(self, V::image_index), x,
                       kit::Num(self, V::y), kit::Num(self, V::direct), 1, 0, kWhite, alpha);
}

}  // namespace mount

// ---- The egg ----

void qvl_Object_obj_hatch_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kEggSpeed);
    kit::Play(self, other, R::snd_hatch);
    kit::Set(self, V::alarm, kShellBreaks, 0);
}

// The shell breaks into four pieces from the egg's top corners.
void qvl_Object_obj_hatch_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (const Piece& p : kPieces) {
        const int piece = kit::Create(self, other, x + p.dx, y, R::obj_shard);
        kit::SetOf(piece, V::sprite_index, R::spr_eggbits);
        kit::SetOf(piece, V::direction, p.direction);
        kit::SetOf(piece, V::image_index, p.frame);
    }
}

// The egg has run its frames: the young mount shows, still, with the free mount's box and bottom.
void qvl_Object_obj_hatch_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (const int c = ColourOf(kit::Get(self, V::sprite_index), &Colour::egg); c >= 0)
        kit::Set(self, V::sprite_index, kColours[c].lick);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::mask_index, R::spr_smallmask);
    kit::Set(self, V::x, kit::Num(self, V::x) + 8);
    kit::Set(self, V::y, kit::Num(self, V::y) - 16);
    kit::Set(self, V::alarm, kYoungFor, 1);
}

void qvl_Object_obj_hatch_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int free = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_pallik_abandon);
    if (const int c = ColourOf(kit::Get(self, V::sprite_index), &Colour::lick); c >= 0)
        kit::SetOf(free, V::sprite_index, kColours[c].walk);
    kit::Destroy(self, other);
}

// ---- The free mount ----

void qvl_Object_obj_pallik_abandon_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::direct, 1);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_pallik_abandon_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    GetOn(self, other, &Colour::walk);
}

void qvl_Object_obj_pallik_abandon_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DrawFree(self, other, 1);
}

// ---- The runaway mount ----

// Made by the rider's hit just before the ridden mount goes: the rider is thrown up and the mount
// runs on the way the rider faced.
void qvl_Object_obj_pallik_runaway_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kRunAnim);
    if (HasPlayer(self, other)) {
        kit::Set(self, V::direct, kit::GetOf(R::obj_vorlo, V::direct));
        OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::vspeed, kThrownUp); });
    } else {
        kit::Set(self, V::direct, 1);
    }
    kit::Set(self, V::hspeed, kRunSpeed * kit::Num(self, V::direct));
    kit::SetGlobal(V::pallik, 0);
    kit::Play(self, other, R::snd_losepallik);
    kit::Play(self, other, R::snd_pallik_hurt);
    if (const Colour* c = Ridden()) kit::Set(self, V::sprite_index, c->hold);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kGrace, 0);
    kit::Set(self, V::alarm, 1, 1);
}

void qvl_Object_obj_pallik_runaway_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 1);
}

// The blink while it cannot be ridden: faint, then solid, until the grace time is over.
void qvl_Object_obj_pallik_runaway_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, kFaint);
    kit::Set(self, V::alarm, kBlink, 2);
}

void qvl_Object_obj_pallik_runaway_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    if (kit::Eq(kit::Get(self, V::ready), 0)) kit::Set(self, V::alarm, kBlink, 1);
}

// It faces the way it runs, a wall having perhaps turned it.
void qvl_Object_obj_pallik_runaway_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::direct, kit::Gt(kit::Get(self, V::hspeed), 0) ? 1 : -1);
}

void qvl_Object_obj_pallik_runaway_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 1)) GetOn(self, other, &Colour::hold);
}

void qvl_Object_obj_pallik_runaway_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    DrawFree(self, other, kit::Num(self, V::image_alpha));
}
