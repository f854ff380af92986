// The bomb walker pulled up: the lit bomb in the player's hands, upside down like every pulled-up
// enemy; its maker gives it the walker's facing.
#include "enemy_parts/Remains.h"

void qvl_Object_obj_bombguyup_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    remains::CarriedUpsideDown(self);
}
