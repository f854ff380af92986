// The animated backgrounds: an animator made with a room whose background slot 0 shows the first
// frame of one of the four animated backgrounds steps that slot through the background's frames,
// first one step after it is made and then every seventh step, round and round. Destroying it
// stops the animation where it stands.
#include <iterator>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

struct Sequence {
    int first;
    int frames[6];
    int count;
};
// The starry night and the forest swing back through their middle frame.
constexpr Sequence kSequences[] = {
    {R::bg_starrynight_0, {R::bg_starrynight_0, R::bg_starrynight_1, R::bg_starrynight_2, R::bg_starrynight_1}, 4},
    {R::bg_ice_0, {R::bg_ice_0, R::bg_ice_1, R::bg_ice_2, R::bg_ice_3, R::bg_ice_4, R::bg_ice_5}, 6},
    {R::bg_waterfall_0, {R::bg_waterfall_0, R::bg_waterfall_1, R::bg_waterfall_2, R::bg_waterfall_3}, 4},
    {R::bg_forest_0, {R::bg_forest_0, R::bg_forest_1, R::bg_forest_2, R::bg_forest_1}, 4},
};
constexpr int kEvery = 7;

}  // namespace

void qvl_Object_obj_bganimator_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    // `bgsequence` -1: the slot shows nothing that animates, and the alarm never starts.
    kit::Set(self, V::bgsequence, -1);
    kit::Set(self, V::bgframe, 0);
    const kit::Value back = kit::Get(self, V::background_index, 0);
    for (int s = 0; s < static_cast<int>(std::size(kSequences)); ++s) {
        if (!kit::Eq(back, kSequences[s].first)) continue;
        kit::Set(self, V::bgsequence, s);
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
}

void qvl_Object_obj_bganimator_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const int s = kit::Get(self, V::bgsequence).Int();
    if (s < 0 || s >= static_cast<int>(std::size(kSequences))) return;
    const Sequence& seq = kSequences[s];
    const int next = (kit::Get(self, V::bgframe).Int() + 1) % seq.count;
    kit::Set(self, V::bgframe, next);
    kit::Set(self, V::background_index, seq.frames[next], 0);
    kit::Set(self, V::alarm, kEvery, 0);
}
