// The sparks that run around solid terrain, keeping it on their right: clockwise around a block,
// counter-clockwise inside a hollow. A wall rising ahead turns them left, the end of their wall
// turns them right; after a turn they run 4 steps untested, which carries them round the corner.
// They keep none of the walkers' step: no gravity, walls, bumping or walk toward the player. The
// fast one runs three times as fast, the giant one has a box twice the size but probes with the
// same pixel offsets as the little one and is drawn unscaled.
#include "level_runtime/Parents.h"

namespace {

constexpr double kProbe = 8;      // how far the creation looks for terrain
constexpr double kTurnRun = 4;    // untested steps after a turn
constexpr double kStartIn = 2;    // steps before it moves
constexpr double kFast = 3;

bool SolidAt(CInstance* self, CInstance* other, double x, double y) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, x, y, R::obj_solid));
}

// Settings, then a nudge of `nudge` px toward a solid found 8 px away, sideways first, then up or
// down from the new x: its box ends touching the terrain. The giant one is scaled first, so its
// probes see its large box.
void SparkStart(CInstance* self, CInstance* other, double nudge, bool giant) {
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::alarm, kStartIn, 10);
    kit::Set(self, V::image_speed, 0.15);
    if (giant) {
        kit::Set(self, V::image_xscale, 2);
        kit::Set(self, V::image_yscale, 2);
    }
    kit::Set(self, V::ready, 0);
    const double y = kit::Num(self, V::y);
    double x = kit::Num(self, V::x);
    if (SolidAt(self, other, x + kProbe, y)) x += nudge;
    else if (SolidAt(self, other, x - kProbe, y)) x -= nudge;
    kit::Set(self, V::x, x);
    if (SolidAt(self, other, x, y + kProbe)) kit::Set(self, V::y, y + nudge);
    else if (SolidAt(self, other, x, y - kProbe)) kit::Set(self, V::y, y - nudge);
}

// For each way it runs: the inner-corner probe (1 px ahead, 3 px off the hugged wall), the left
// turn it gives, and the right turn when its wall ends.
struct Way {
    double dir, dx, dy, left, right;
};
constexpr Way kWays[] = {{90, -3, -1, 180, 0}, {0, 1, -3, 90, 270}, {270, 3, 1, 0, 180}, {180, -1, 3, 270, 90}};

}  // namespace

void qvl_Object_obj_littlespark_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SparkStart(self, other, 2, false);
}

void qvl_Object_obj_giantspark_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SparkStart(self, other, 4, true);
}

// Off it goes, along the wall the nudge found: up a wall on its right, down one on its left, right
// over a floor, left under a ceiling (the floor or ceiling wins); with nothing found, right.
void qvl_Object_obj_littlespark_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::speed, 1);
    const kit::Value x = kit::Get(self, V::x), y = kit::Get(self, V::y);
    if (kit::Gt(x, kit::Get(self, V::xstart))) kit::Set(self, V::direction, 90);
    else if (kit::Lt(x, kit::Get(self, V::xstart))) kit::Set(self, V::direction, 270);
    if (kit::Gt(y, kit::Get(self, V::ystart))) kit::Set(self, V::direction, 0);
    else if (kit::Lt(y, kit::Get(self, V::ystart))) kit::Set(self, V::direction, 180);
}

void qvl_Object_obj_fastspark_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::speed, kFast);
}

// A wall ahead turns it left; otherwise, touching nothing beside it (one-way tops count above and
// below only), it has run past its wall's end and turns right. The probes run before it starts
// moving too.
void qvl_Object_obj_littlespark_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::ready), 0)) return;
    const kit::Value dir = kit::Get(self, V::direction);
    kit::Set(self, V::prevdir, dir);
    const Way* way = nullptr;
    for (const Way& w : kWays)
        if (kit::Eq(dir, w.dir)) way = &w;
    if (!way) return;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (SolidAt(self, other, x + way->dx, y + way->dy)) {
        kit::Set(self, V::direction, way->left);
    } else {
        const parents::Box b = parents::BoxOf(self);
        const bool touching = parents::Rect(self, other, b.l + 3, b.t - 1, b.r - 3, b.b + 1, R::obj_solidtop, false) ||
                              parents::Rect(self, other, b.l - 1, b.t + 3, b.r + 1, b.b - 3, R::obj_solid, false);
        if (!touching) kit::Set(self, V::direction, way->right);
    }
    if (kit::Eq(kit::Get(self, V::direction), kit::Get(self, V::prevdir))) return;
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::alarm, kTurnRun, 0);
}

void qvl_Object_obj_littlespark_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}

void qvl_Object_obj_littlespark_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// The picture at its own size: the scale serves only the box.
void qvl_Object_obj_giantspark_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Get(self, V::x), kit::Get(self, V::y));
}
