// The animated backgrounds: an animator made with a room whose background slot 0 shows the first
// frame of one of the four animated backgrounds steps that slot through the background's frames,
// round and round. Its first swap, one step after it is made, shows the frame already there, so the
// room's first frame stays eight steps and every later one seven. Destroying it stops the
// animation where it stands.
#include <iterator>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

struct Sequence {
    int frames[6];
    int count;
};
// The starry night and the forest swing back through their middle frame.
constexpr Sequence kSequences[] = {
    {{R::bg_starrynight_0, R::bg_starrynight_1, R::bg_starrynight_2, R::bg_starrynight_1}, 4},
    {{R::bg_ice_0, R::bg_ice_1, R::bg_ice_2, R::bg_ice_3, R::bg_ice_4, R::bg_ice_5}, 6},
    {{R::bg_waterfall_0, R::bg_waterfall_1, R::bg_waterfall_2, R::bg_waterfall_3}, 4},
    {{R::bg_forest_0, R::bg_forest_1, R::bg_forest_2, R::bg_forest_1}, 4},
};
constexpr int kEvery = 7;

}  // namespace

// `anibg` holds the frames in playing order, `numb` the one to show next. On a background that
// does not animate the list stays empty and the alarm never starts.
void qvl_Object_obj_bganimator_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const kit::Value back = kit::Get(self, V::background_index, 0);
    for (const Sequence& seq : kSequences) {
        if (!kit::Eq(back, seq.frames[0])) continue;
        for (int f = 0; f < seq.count; ++f) kit::Set(self, V::anibg, seq.frames[f], f);
        kit::Set(self, V::numb, 0);
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    kit::Set(self, V::numb, 0);
}

void qvl_Object_obj_bganimator_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int length = kit::Call(B::array_length_1d, self, other, kit::Get(self, V::anibg)).Int();
    if (length <= 0) return;
    const int numb = kit::Get(self, V::numb).Int();
    kit::Set(self, V::background_index, kit::Get(self, V::anibg, numb), 0);
    kit::Set(self, V::numb, numb + 1 >= length ? 0 : numb + 1);
    kit::Set(self, V::alarm, kEvery, 0);
}

// ---- One-way scrolling: the camera target may not go back left of the furthest point reached.
// While the controller's barrier is up (the room's first steps, a door at work) the limit simply
// follows the camera, so it starts wherever the room placed it. ----

void qvl_Object_obj_classicscroll_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_levelmanager))) return;
    const kit::Value own = kit::Get(self, V::x);
    kit::With(self, other, R::obj_levelmanager, [&] {
        if (kit::Eq(kit::Get(self, V::barrier), 0) && kit::Lt(kit::Get(self, V::x), own))
            kit::Set(self, V::x, own);
        else
            kit::SetOf(static_cast<int>(kit::Get(other, V::id).Real()), V::x, kit::Get(self, V::x));
    });
}
