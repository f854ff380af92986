// The bomb walker pulled up: the lit bomb in the player's hands. It sets the carry parent's start
// itself and hangs upside down; its maker gives it the walker's facing.
#include "enemy_parts/Remains.h"

void qvl_Object_obj_bombguyup_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::held, 0);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::image_yscale, -1);
}
