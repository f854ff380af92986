// The conveyor belts: solid cells that push a player standing on them half a pixel a step, left or
// right; a row of one kind shows as one belt with two ends. `image_speed` is both the animation and
// the running flag: the level controller stops both with a P-switch and restarts them after.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

struct Side {
    int object;
    double run;    // image_speed while running
    double push;   // the player's x per step
};
constexpr Side kLeft{R::obj_conveyor_left, -0.25, -0.5};
constexpr Side kRight{R::obj_conveyor_right, 0.25, 0.5};

bool Meets(CInstance* self, CInstance* other, double x, double y, int object) {
    return kit::Cond(kit::Call(B::position_meeting, self, other, x, y, object));
}

void Looks(CInstance* self, CInstance* other, const Side& s) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!Meets(self, other, x - 16, y, s.object)) kit::Set(self, V::sprite_index, R::spr_conveyor_left);
    else if (!Meets(self, other, x + 16, y, s.object)) kit::Set(self, V::sprite_index, R::spr_conveyor_right);
}

bool Found(const kit::Value& hit) { return kit::Ne(hit, kit::kNoone); }

// The player counts while its box meets the cell's top row or the row above it. Nothing solid may
// stand right beside it on the pushed side, and where the cell under its leading edge is of this
// belt too, that cell pushes alone, so a player across two cells moves once.
void Push(CInstance* self, CInstance* other, const Side& s) {
    if (!kit::Eq(kit::Get(self, V::image_speed), s.run)) return;
    const double y = kit::Num(self, V::y);
    if (!Found(kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), y - 1, kit::Get(self, V::bbox_right), y,
                         R::obj_vorlo, 0, 0)))
        return;
    const double lead = s.push < 0 ? kit::NumOf(R::obj_vorlo, V::bbox_left) : kit::NumOf(R::obj_vorlo, V::bbox_right);
    const double beside = s.push < 0 ? lead - 1 : lead + 1;
    const double bottom = kit::NumOf(R::obj_vorlo, V::bbox_bottom);
    if (Found(kit::Call(B::collision_rectangle, self, other, beside, kit::GetOf(R::obj_vorlo, V::bbox_top), beside, bottom - 1,
                        R::obj_solid, 0, 0)))
        return;
    if (Found(kit::Call(B::collision_point, self, other, lead, bottom + 1, s.object, 0, 1))) return;
    kit::SetOf(R::obj_vorlo, V::x, kit::NumOf(R::obj_vorlo, V::x) + s.push);
}

}  // namespace

void qvl_Object_obj_conveyor_left_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kLeft.run);
}
void qvl_Object_obj_conveyor_left_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Looks(self, other, kLeft);
}
void qvl_Object_obj_conveyor_left_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Push(self, other, kLeft);
}

void qvl_Object_obj_conveyor_right_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kRight.run);
}
void qvl_Object_obj_conveyor_right_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Looks(self, other, kRight);
}
void qvl_Object_obj_conveyor_right_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Push(self, other, kRight);
}
