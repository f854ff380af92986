// The masked walkers: walk to and fro with a platform on their heads. The blue kinds turn at
// ledges, the plain ones walk off them; the big kinds are twice the size, carry a platform as wide
// as themselves and are heavy to pull up.
#include "world_enemies/DreamWorld.h"

namespace {
const dream::Setup kBig{.isheavy = 1.0};
}  // namespace

void qvl_Object_obj_hushloguy_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {});
}

void qvl_Object_obj_hushloguy_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

void qvl_Object_obj_hushloguy_b_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {});
}

void qvl_Object_obj_hushloguy_b_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::StepTurningAtLedges(self, other);
}

void qvl_Object_obj_hushloguy_b_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

void qvl_Object_obj_hushloguybig_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, kBig, true);
}

void qvl_Object_obj_hushloguybig_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

void qvl_Object_obj_hushloguybig_b_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, kBig, true);
}

void qvl_Object_obj_hushloguybig_b_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::StepTurningAtLedges(self, other);
}

void qvl_Object_obj_hushloguybig_b_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
