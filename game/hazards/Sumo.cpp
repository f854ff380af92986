// The sumo thrower paces a ledge: it raises a foot, stomps with a thud that drops a bolt below its
// feet on the side it faces, turns and walks 32 px, and stomps again; so it stomps facing right at
// its start and facing left 32 px further left, in turn. Its step is the shared fall alone: it walks
// through walls and off short ledges. The parents make it hurt on contact and refuse stomps.
#include "hazards/Hazards.h"

namespace {

constexpr int kFirstFoot = 15;
constexpr int kFootUp = 22;
constexpr int kAfterStomp = 70;
constexpr int kWalk = 64;  // steps of 0.5 px: 32 px
constexpr double kPace = 0.5;

}  // namespace

void qvl_Object_obj_sumozenk_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, 1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kFirstFoot, 0);
}

// The foot goes up. Back at the right end it is put exactly on its start, whatever the walk drifted;
// the left end keeps where the walk left it.
void qvl_Object_obj_sumozenk_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_sumozenk_stomp);
    kit::Set(self, V::image_speed, 0.09);
    kit::Set(self, V::hspeed, 0);
    if (parents::Is(self, V::direct, 1)) kit::Set(self, V::x, kit::Get(self, V::xstart));
    kit::Set(self, V::alarm, kFootUp, 1);
}

// The stomp: the bolt's 16-px box starts at x facing right and ends at x facing left, its top 16 px
// under the feet, below a ledge one cell thick.
void qvl_Object_obj_sumozenk_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    kit::Play(self, other, R::snd_krumpf);
    const double direct = kit::Num(self, V::direct);
    kit::Create(self, other, kit::Num(self, V::x) - 8 + 8 * direct, kit::Num(self, V::y) + 48, R::obj_lightning);
    kit::Set(self, V::alarm, kAfterStomp, 2);
}

void qvl_Object_obj_sumozenk_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_sumozenk);
    kit::Set(self, V::image_speed, 0.3);
    const double direct = -kit::Num(self, V::direct);
    kit::Set(self, V::direct, direct);
    kit::Set(self, V::hspeed, kPace * direct);
    kit::Set(self, V::alarm, kWalk, 0);
}

// Only the shared fall; no wall test, on purpose.
void qvl_Object_obj_sumozenk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 4);
}

void qvl_Object_obj_sumozenk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
