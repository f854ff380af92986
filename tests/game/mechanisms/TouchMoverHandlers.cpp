// The test touch-started mover: the touch-started protocol and nothing else. Its handlers come with
// the test module, so every program that runs the test module has them.
#include "kit/Kit.h"
#include "mechanisms/Markers.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_test_touchmover_Other_4(CInstance* self, CInstance* other) { mechanisms::TouchRoomStart(self, other); }
void qvl_Object_obj_test_touchmover_Collision_538(CInstance* self, CInstance* other) { mechanisms::TouchReact(self, other, R::obj_up); }
void qvl_Object_obj_test_touchmover_Collision_539(CInstance* self, CInstance* other) { mechanisms::TouchReact(self, other, R::obj_down); }
void qvl_Object_obj_test_touchmover_Collision_540(CInstance* self, CInstance* other) { mechanisms::TouchReact(self, other, R::obj_left); }
void qvl_Object_obj_test_touchmover_Collision_541(CInstance* self, CInstance* other) { mechanisms::TouchReact(self, other, R::obj_right); }
void qvl_Object_obj_test_touchmover_Collision_542(CInstance* self, CInstance* other) { mechanisms::TouchReact(self, other, R::obj_endmarker); }
void qvl_Object_obj_test_touchmover_Collision_543(CInstance* self, CInstance* other) { mechanisms::TouchReact(self, other, R::obj_speedmarker); }
