// The wall runner: the form of the player that runs up walls, along ceilings and down walls on its
// own. Here only its start, as a wall triangle launches it: it takes the player's place.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

// The player hides and gives up its controls while the runner runs, which also keeps the triangles
// from launching a second runner.
void qvl_Object_obj_wallrunner_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::With(self, other, R::obj_spinner, [&] { kit::Destroy(self, other); });
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        kit::SetOf(R::obj_vorlo, V::visible, 0);
        kit::SetOf(R::obj_vorlo, V::disablecontrols, 1);
    }
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::direction, 90);
    kit::Set(self, V::speed, 3);
    kit::Set(self, V::direct, 1);
}
