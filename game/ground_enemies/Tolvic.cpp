// The tolvic beetle and the quenek walk like the pudro and differ in what beats them: the beetle's
// hard shell takes stomps but no fire and is left behind as a kickable shell; the quenek's spikes
// hurt from above, fire kills it, and a bump turns it over. Their ceiling kinds walk upside down
// under the terrain, let go when the ceiling ends ahead or the player passes close below, and land
// as a sliding shell.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

constexpr double kSwoop = 48;     // the player closer than this either side, and lower, drops it
constexpr double kFallCap = 4;
constexpr double kGravity = 0.25;
constexpr double kSlide = 3;      // the landed shell's speed

// A walker's start with its own hardness and answer to contact from above.
void Start(CInstance* self, double hardness, double stomp) {
    WalkerStart(self);
    kit::Set(self, V::hardness, hardness);
    kit::Set(self, V::stomp, stomp);
    kit::Set(self, V::image_speed, 0.15);
}

// ---- Ceiling kinds ----

// Create: neither the walker's nor the parent's runs; from above both hurt.
void CeilingStart(CInstance* self, double hardness) {
    Start(self, hardness, 1);
    kit::Set(self, V::ready, 0);
}

bool SolidAt(CInstance* self, CInstance* other, double x, double y) {
    return kit::Ne(kit::Call(B::collision_point, self, other, x, y, R::obj_solid, 0, 0), kit::kNoone);
}

// Lets go of the ceiling: curled up in `falling`, straight down from now on.
void Drop(CInstance* self, int falling) {
    kit::Set(self, V::gravity, kGravity);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::sprite_index, falling);
    kit::Set(self, V::ready, 1);
}

// The vertical move of a ceiling walker. Clinging: the ceiling is probed 2.5 px ahead of the box's
// middle (x + 2 walking right, x - 3 walking left), so it hangs a little past the edge before it
// lets go. Falling: the row under the box is tested before the engine's move, with no snap, so the
// shell may start a few pixels into the floor.
void CeilingMove(CInstance* self, CInstance* other, int falling) {
    if (!kit::Eq(kit::Get(self, V::ready), 1)) {
        const kit::Value h = kit::Get(self, V::hspeed);
        const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
        bool drop = (kit::Gt(h, 0) && !SolidAt(self, other, x + 2, y - 4)) || (kit::Lt(h, 0) && !SolidAt(self, other, x - 3, y - 4));
        if (!drop && kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
            const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
            drop = kit::Gt(px, x - kSwoop) && kit::Lt(px, x + kSwoop) && kit::Gt(kit::GetOf(R::obj_vorlo, V::y), y);
        }
        if (drop) Drop(self, falling);
        return;
    }
    const double l = kit::Num(self, V::bbox_left), r = kit::Num(self, V::bbox_right), below = kit::Num(self, V::bbox_bottom) + 1;
    const auto ground = [&](int object) {
        return kit::Ne(kit::Call(B::collision_rectangle, self, other, l, below, r, below, object, 0, 0), kit::kNoone);
    };
    if (ground(R::obj_solidtop) || ground(R::obj_slopeparent)) {
        const int shell = LeaveShell(self, other, 0, falling);
        kit::SetOf(shell, V::hspeed, kSlide * kit::Num(self, V::direct));
        kit::With(self, other, shell, [&] { kit::EventUser(self, other, 15); });
        kit::Destroy(self, other);
        return;
    }
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
}

// Clinging: upside down over its own box, feet up, mirrored by its facing. Falling: the curled-up
// sprite as it is.
void CeilingDraw(CInstance* self, CInstance* other) {
    if (!kit::Eq(kit::Get(self, V::ready), 1)) {
        const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
        const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y));
        DrawExt(self, other, x, y.Real() + 16, kit::Get(self, V::direct), -1);
        return;
    }
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Num(self, V::x) - 8, kit::Get(self, V::y));
}

}  // namespace

// ---- Tolvic beetle: stompable, fireproof ----

void qvl_Object_obj_tolvicbeetle_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, 1, 0);
}
void qvl_Object_obj_tolvicbeetle_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    LeaveBody(self, other, R::spr_shell_tolvic);
    kit::Destroy(self, other);
}
// The shell stays where the beetle's box was, at rest.
void qvl_Object_obj_tolvicbeetle_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    LeaveShell(self, other, 0, R::spr_shell_tolvic);
    kit::Destroy(self, other);
}
void qvl_Object_obj_tolvicbeetle_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, R::spr_shell_tolvic_down);
}
void qvl_Object_obj_tolvicbeetle_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

// ---- Quenek: spiky, no stomp; hatched from eggs with nothing set, so Create makes a whole walker ----

void qvl_Object_obj_quenek_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self, 0, 1);
}
// Its dead art is already upside down: drawn upright, level with the quenek.
void qvl_Object_obj_quenek_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Num(self, V::x) - 8);
    const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y));
    const int body = kit::Create(self, other, x.Real(), y.Real(), R::obj_enemy_dead);
    kit::SetOf(body, V::sprite_index, R::spr_quenek_dead);
    kit::SetOf(body, V::image_yscale, 1);
    kit::Destroy(self, other);
}
void qvl_Object_obj_quenek_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, R::spr_quenek_dead);
}
void qvl_Object_obj_quenek_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

// ---- Ceiling tolvic beetle ----

void qvl_Object_obj_tolvic_ceiling_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    CeilingStart(self, 1);
}
void qvl_Object_obj_tolvic_ceiling_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CeilingMove(self, other, R::spr_shell_tolvic_down);
}
void qvl_Object_obj_tolvic_ceiling_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
void qvl_Object_obj_tolvic_ceiling_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CeilingDraw(self, other);
}

// ---- Ceiling quenek ----

void qvl_Object_obj_quenek_ceiling_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    CeilingStart(self, 0);
}
void qvl_Object_obj_quenek_ceiling_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CeilingMove(self, other, R::spr_quenek_dead);
}
void qvl_Object_obj_quenek_ceiling_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
void qvl_Object_obj_quenek_ceiling_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CeilingDraw(self, other);
}
