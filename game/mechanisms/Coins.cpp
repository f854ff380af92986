// The coins that count themselves: the block coin thrown up by a bumped question block, and the
// veggie coin of a coin knocked out of its spot. Each counts at once, hops, and on its way back down
// leaves a 100-point popup and a sparkle.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kHop = -4;
constexpr double kPull = 0.125;

void Hop(CInstance* self, CInstance* other) {
    kit::SetGlobal(V::coins, kit::GetGlobal(V::coins).Real() + 1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::gravity, kPull);
    kit::Play(self, other, R::snd_coin);
}

// The popup at `popupY`, the sparkle 8 px right of the coin at `sparkleY`, and the coin gone.
void Finish(CInstance* self, CInstance* other, double popupY, double sparkleY) {
    const double x = kit::Num(self, V::x);
    Popup100(self, other, x, popupY);
    kit::Create(self, other, x + 8, sparkleY, R::obj_sparkletrail);
    kit::Destroy(self, other);
}

}  // namespace

void qvl_Object_obj_blockcoin_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Hop(self, other);
}

// It finishes just above the block it came from, once falling.
void qvl_Object_obj_blockcoin_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double top = kit::Num(self, V::ystart) - 16;
    if (kit::Gt(kit::Get(self, V::vspeed), 0) && kit::Gt(kit::Get(self, V::y), top)) Finish(self, other, top, top - 8);
}

void qvl_Object_obj_veggiecoin_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Hop(self, other);
}

// It finishes once it has fallen back below where it started.
void qvl_Object_obj_veggiecoin_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double start = kit::Num(self, V::ystart);
    if (kit::Gt(kit::Get(self, V::y), start)) Finish(self, other, start, start - 8);
}
