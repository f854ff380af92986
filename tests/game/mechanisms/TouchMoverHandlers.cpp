// The handlers of the test touch-started mover (the touch-started protocol and nothing else) and of
// the test creator. They come with the test module, so every program that runs it has them.
#include <map>

#include "Run/Run_Commands.h"
#include "TestCreator.h"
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

// ---- The test creator ----

namespace {

struct Armed {
    testcreator::Creation what;
    CInstance* made = nullptr;
};
std::map<CInstance*, Armed>& Creators() {
    static std::map<CInstance*, Armed> creators;
    return creators;
}

}  // namespace

void testcreator::Arm(CInstance* creator, Creation what) { Creators()[creator] = Armed{std::move(what), nullptr}; }
CInstance* testcreator::Made(CInstance* creator) {
    const auto found = Creators().find(creator);
    return found == Creators().end() ? nullptr : found->second.made;
}

void qvl_Object_obj_test_creator_Alarm_0(CInstance* self, CInstance*) {
    const auto found = Creators().find(self);
    if (found == Creators().end()) return;
    const testcreator::Creation& c = found->second.what;
    CInstance* made = Instance_Create(c.object, static_cast<float>(c.x), static_cast<float>(c.y));
    if (made && c.then) c.then(made);
    found->second.made = made;
}

// The same from alarm 1, the phase of the blocks that release items.
void qvl_Object_obj_test_creator_Alarm_1(CInstance* self, CInstance* other) { qvl_Object_obj_test_creator_Alarm_0(self, other); }
