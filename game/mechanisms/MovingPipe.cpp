// The moving pipe: a 32-px pipe whose body reaches down past the room's bottom. It circles for ever
// from a turning marker on its cell, or rests until direction markers under its top push it; it
// carries a player standing on its top and shoves one standing beside it.
#include <algorithm>

#include "mechanisms/Markers.h"
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_movingpipe_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::type, 0);
}

// The turning markers are looked for with the one-cell box; then the box is stretched to the room's
// bottom. A pipe placed below the room keeps a box of one cell: a negative stretch would flip the box
// up into the room as an unseen wall.
void qvl_Object_obj_movingpipe_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::TurningRoomStart(self, other);
    const double depth = kit::Num(self, V::room_height) - kit::Num(self, V::y);
    kit::Set(self, V::image_yscale, std::max(depth, 1.0));
}

namespace {

// Only the top 16 rows meet the markers, and each marker object counts once however many of it lie
// there.
void DriftByTop(CInstance* self, CInstance* other) {
    static constexpr int kMarkers[] = {R::obj_up, R::obj_down, R::obj_left, R::obj_right};
    const double left = kit::Num(self, V::bbox_left), top = kit::Num(self, V::bbox_top);
    const double right = kit::Num(self, V::bbox_right), bottom = kit::Num(self, V::y) + 15;
    for (int marker : kMarkers) {
        const kit::Value hit = kit::Call(B::collision_rectangle, self, other, left, top, right, bottom, marker, 0, 0);
        if (kit::Ne(hit, kit::kNoone)) mechanisms::Push(self, marker);
    }
}

}  // namespace

void qvl_Object_obj_movingpipe_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::type), 0)) DriftByTop(self, other);
    mechanisms::Turn(self);
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
    mechanisms::Shove(self, other, R::obj_vorlo);
}

// The body is drawn a room's height long whatever the box: it always reaches past the bottom.
void qvl_Object_obj_movingpipe_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Get(self, V::x);
    const double y = kit::Num(self, V::y);
    kit::Call(B::draw_sprite, self, other, R::spr_movingpipe, 0, x, y);
    kit::Call(B::draw_sprite_ext, self, other, R::spr_movingpipe, 1, x, y + 16, 1, kit::Get(self, V::room_height), 0,
              16777215, 1);
}
