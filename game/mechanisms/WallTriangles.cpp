// The wall triangles: corner pieces of wall-running loops, each putting a 45-degree slope into its
// cell. The two floor pieces also launch the wall run: a player running fast enough into the corner,
// on the ground and empty-handed, becomes the wall runner, which takes it from there (and turns at
// the ceiling pieces by its own collisions).
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kFast = 2.9;  // strictly faster than this launches

// Create: the piece's slope in its cell; the slope lives on while the piece is culled.
void Slope(CInstance* self, CInstance* other, int slope) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), slope);
}

// A floor piece's launch table, from the piece's (x, y). The runner faces the way the player ran.
struct Way {
    double speedSign;     // the player's hspeed must lie beyond 2.9 this way
    double point[2];      // an obj_solid must cover this point
    double free[2];       // no obj_solidtop may cover this point (run down only)
    double at[2];         // where the runner starts
    double direct;        // written on the runner (1 is its own)
    double direction;     // written on the runner (90 is its own)
    bool checkFree;
};
struct Piece {
    Way up, down;
};
constexpr Piece kRight = {{1, {24, -8}, {0, 0}, {0, -32}, 1, 90, false},
                          {-1, {8, 24}, {-8, 24}, {-16, 16}, -1, 270, true}};
constexpr Piece kLeft = {{-1, {-8, -8}, {0, 0}, {16, -32}, -1, 90, false},
                         {1, {8, 24}, {24, 24}, {32, 16}, 1, 270, true}};

bool Covered(CInstance* self, CInstance* other, double x, double y, int object) {
    return kit::Cond(kit::Call(B::position_meeting, self, other, x, y, object));
}

// The player must be on the ground and moving, empty-handed and free; a variable that is not a
// number ends it as any other value does.
bool Free(CInstance* player) {
    const auto is = [&](const CompiledVariable& v, double want) {
        const kit::Value got = kit::Get(player, v);
        return got.IsNumber() && kit::Eq(got, want);
    };
    return is(V::state, 1) && is(V::holding, 0) && is(V::isduck, 0) && is(V::isswim, 0) && is(V::disablecontrols, 0);
}

bool Try(CInstance* self, CInstance* other, const Way& l, double hspeed) {
    if (!kit::Gt(l.speedSign * hspeed, kFast)) return false;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!Covered(self, other, x + l.point[0], y + l.point[1], R::obj_solid)) return false;
    if (l.checkFree && Covered(self, other, x + l.free[0], y + l.free[1], R::obj_solidtop)) return false;
    const int runner = kit::Create(self, other, x + l.at[0], y + l.at[1], R::obj_wallrunner);
    if (l.direct != 1 || l.direction != 90)
        kit::With(self, other, runner, [&] {
            if (l.direct != 1) kit::Set(self, V::direct, l.direct);
            if (l.direction != 90) kit::Set(self, V::direction, l.direction);
        });
    return true;
}

// Run up the wall, or else run down the face below the ledge.
void Launch(CInstance* self, CInstance* player, const Piece& p) {
    if (!Free(player)) return;
    const double hspeed = kit::Num(player, V::hspeed);
    if (!Try(self, player, p.up, hspeed)) Try(self, player, p.down, hspeed);
}

}  // namespace

void qvl_Object_obj_walltriangle_r_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Slope(self, other, R::obj_slope_sr); }
void qvl_Object_obj_walltriangle_l_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Slope(self, other, R::obj_slope_sl); }
void qvl_Object_obj_walltriangle_ir_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Slope(self, other, R::obj_islope_sr); }
void qvl_Object_obj_walltriangle_il_Create_0(CInstance* self, CInstance* other) { QVL_TRACE(); Slope(self, other, R::obj_islope_sl); }

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_walltriangle_r_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Launch(self, other, kRight);
}

void qvl_Object_obj_walltriangle_l_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Launch(self, other, kLeft);
}
