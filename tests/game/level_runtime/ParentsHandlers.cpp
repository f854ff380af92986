// The handlers of the overlay's test objects: the boss and the block say when their events run.
#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"

void qvl_Object_obj_test_boss_Other_17(CInstance*, CInstance*) { gamerig::Current()->Note("boss hurt"); }
void qvl_Object_obj_test_boss_Other_18(CInstance*, CInstance*) { gamerig::Current()->Note("boss defeated"); }
void qvl_Object_obj_test_block_Other_10(CInstance*, CInstance*) { gamerig::Current()->Note("block bumped"); }

void qvl_Object_obj_test_lift_Create_0(CInstance* self, CInstance*) { kit::Set(self, V::drift, 0); }
void qvl_Object_obj_test_lift_Step_0(CInstance* self, CInstance*) {
    kit::Set(self, V::y, kit::Get(self, V::y).Real() + kit::Get(self, V::drift).Real());
}
