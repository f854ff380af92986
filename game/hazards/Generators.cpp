// The view-edge generators: unseen and never culled, each keeps up a stream of hazards from the
// edges of the view (never from where it stands) while the player is strictly inside its range,
// and looks again every 10 steps while not. Nothing caps how many are about: the shots end
// themselves once out of sight. The view is read where the last frame left it.
#include "hazards/Hazards.h"

namespace {

struct Member {
    void (*spawn)(CInstance* self, CInstance* other);
    int every;  // steps to the next spawn after one
};

constexpr int kFirst = 80, kLookAgain = 10;
constexpr double kCell = 16;

struct View {
    double x, y, w, h;
};
View ViewOf(CInstance* self) {
    return {kit::Num(self, V::view_xview, 0), kit::Num(self, V::view_yview, 0), kit::Num(self, V::view_wview, 0),
            kit::Num(self, V::view_hview, 0)};
}

// A random column of the view snapped to the 16-px grid (a half cell rounds to even).
double Column(CInstance* self, CInstance* other, const View& v) {
    const double at = (v.x + kit::Call(B::random, self, other, v.w).Real()) / kCell;
    return kit::Call(B::round, self, other, at).Real() * kCell;
}

// One diagonal bullet from each corner of the view, aimed inward; each starts within the margin in
// which the bullets end themselves. The frame goes before the way.
struct Corner {
    double dx, dy;  // from the view's left or top edge (-6), or from its right or bottom edge (-10)
    bool right, bottom;
    double frame;   // < 0: left at the ball's own
    double direction;
};
constexpr Corner kCorners[4] = {
    {-6, -10, false, true, -1, 45},
    {-10, -10, true, true, 3, 135},
    {-10, -6, true, false, 2, 225},
    {-6, -6, false, false, 1, 315},
};

void Bullets(CInstance* self, CInstance* other) {
    const View v = ViewOf(self);
    kit::Play(self, other, R::snd_krumpf);
    for (const Corner& c : kCorners) {
        const double x = (c.right ? v.x + v.w : v.x) + c.dx, y = (c.bottom ? v.y + v.h : v.y) + c.dy;
        const int ball = kit::Create(self, other, x, y, R::obj_cannonball);
        kit::With(self, other, ball, [&] {
            kit::Set(self, V::sprite_index, R::spr_bulletkrabbo_diagonal);
            if (c.frame >= 0) kit::Set(self, V::image_index, c.frame);
            kit::Set(self, V::direction, c.direction);
        });
    }
}

// A bolt from just above the view's top edge.
void Storm(CInstance* self, CInstance* other) {
    const View v = ViewOf(self);
    kit::Create(self, other, Column(self, other, v), v.y - 14, R::obj_lightning);
}

// A fish from just above the view's bottom edge.
void Fish(CInstance* self, CInstance* other) {
    const View v = ViewOf(self);
    kit::Create(self, other, Column(self, other, v), v.y + v.h - 4, R::obj_generatorfinbo);
}

const Member kBullets{Bullets, 200}, kStorm{Storm, 200}, kFish{Fish, 100};

void Create(CInstance* self) {
    hazards::WholeRoomRange(self);
    kit::Set(self, V::alarm, kFirst, 0);
}

void Try(CInstance* self, CInstance* other, const Member& m) {
    if (!hazards::PlayerInRange(self, other)) {
        kit::Set(self, V::alarm, kLookAgain, 0);
        return;
    }
    m.spawn(self, other);
    kit::Set(self, V::alarm, m.every, 0);
}

}  // namespace

void qvl_Object_obj_bulletgenerator_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_bulletgenerator_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Try(self, other, kBullets);
}

void qvl_Object_obj_stormgenerator_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_stormgenerator_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Try(self, other, kStorm);
}

void qvl_Object_obj_finbogenerator_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_finbogenerator_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Try(self, other, kFish);
}
