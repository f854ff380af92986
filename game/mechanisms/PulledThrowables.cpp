// The things pulled up and carried over the player's head, and what each does once thrown: the
// grass bomb goes off, the upside-down shell becomes a sliding shell, the mushroom block lands as a
// placed block again. Their own steps replace the carry parent's, so a thrown one keeps no fall cap
// of the parent's and is not removed out of view. Also the blue spring of the P-switch.
#include "mechanisms/Throwables.h"

using namespace parents;

namespace {

constexpr int kFuse = 100;
constexpr double kFuseBurn = 0.3;
constexpr double kShellSpeed = 3, kShellSpin = 0.15;

bool Thrown(CInstance* self) { return Is(self, V::held, 1); }

void Blast(CInstance* self, CInstance* other, double x, double y) {
    kit::Create(self, other, x, y, R::obj_explosion);
    kit::Destroy(self, other);
}

// Carried items are drawn upside down above their origins, their boxes with them.
void Upended(CInstance* self) { kit::Set(self, V::image_yscale, -1); }

}  // namespace

// ---- Grass bomb: the fuse burns whether it is carried or thrown, quiet for 100 steps, burning for
// 100 more, then the blast (over the head when still carried). A bomb handed on from the vintrob's
// bomb gets that bomb's fuse written over this one. ----

void qvl_Object_obj_grassbomb_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::alarm, kFuse, 0);
}

void qvl_Object_obj_grassbomb_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kFuseBurn);
    kit::Set(self, V::alarm, kFuse, 1);
}

void qvl_Object_obj_grassbomb_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Blast(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y));
}

// Thrown, it goes off at the first wall or the first floor.
void qvl_Object_obj_grassbomb_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Thrown(self)) return;
    if (throwables::MoveTurned(self, other) || throwables::Grounded(self))
        Blast(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
}

// Thrown onto an enemy it can harm, it goes off; the blast does the harm.
static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_grassbomb_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Thrown(self) && throwables::Soft(other)) Blast(self, other, kit::Num(self, V::x), kit::Num(self, V::y));
}

// ---- Upside-down shell: thrown, it is a sliding shell at once. ----

void qvl_Object_obj_vexo2shellup_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    Upended(self);
}

// The sliding shell starts where the carried one was drawn, at the shell's own speed the way the
// player faces (the player's speed is not added, unlike the usual throw).
void qvl_Object_obj_vexo2shellup_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int shell = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - 16, R::obj_shell);
    kit::SetOf(shell, V::hspeed, kShellSpeed * kit::GetOf(R::obj_vorlo, V::direct).Real());
    kit::SetOf(shell, V::sprite_index, R::spr_vexo2shell);
    kit::SetOf(shell, V::image_speed, kShellSpin);
    UserOf(self, other, shell, 15);
    kit::Destroy(self, other);
}

// ---- Mushroom block: thrown, it flies until it lands clear of the player, then it is a placed
// block again; a wall stops it dead. ----

void qvl_Object_obj_mblockup_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::held, 0);
    kit::Set(self, V::hitpoint, 0);
    Upended(self);
}

// Thrown while sunk into a wall at the side, it is first put out on that wall's near side (unless
// its top middle is inside a solid, where there is no telling which side is near).
void qvl_Object_obj_mblockup_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    if (!kit::Cond(kit::Call(B::position_meeting, self, other, b.l + 8, b.t, R::obj_solid))) {
        const kit::Value wall = kit::Call(B::instance_place, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_solid);
        if (kit::Ne(wall, kit::kNoone)) {
            const int w = wall.Int();
            if (kit::Gt(kit::GetOf(w, V::x), kit::Get(self, V::x)))
                kit::Set(self, V::x, kit::GetOf(w, V::bbox_left).Real() - 16);
            else
                kit::Set(self, V::x, kit::GetOf(w, V::bbox_right).Real() + 1);
        }
    }
    kit::EventInherited(self, other);
}

void qvl_Object_obj_mblockup_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Thrown(self)) return;
    if (throwables::MoveTurned(self, other)) kit::Set(self, V::hspeed, 0);
    if (!throwables::Grounded(self) ||
        kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_vorlo)))
        return;
    const double top = kit::Call(B::round, self, other, kit::Num(self, V::y) - 16).Real();
    kit::Create(self, other, kit::Num(self, V::x), top, R::obj_mblock);
    kit::Destroy(self, other);
}

// ---- Blue spring: nothing at the room's end, so one held through a section change is left behind
// with the P-switch that made it. ----

void qvl_Object_obj_spring_blue_Other_5(CInstance*, CInstance*) { QVL_TRACE(); }
