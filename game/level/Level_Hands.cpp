// Whether the player may take something into its hands in this frame: a pull needs a fresh press of
// the control key and the ground, a hold only the key down and no climb, wall or spin.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kVkControl = 17;

bool PlayerIs(const CompiledVariable& v, double value) { return kit::Eq(kit::GetOf(R::obj_vorlo, v), value); }
bool PlayerBelow(const CompiledVariable& v, double value) { return kit::Lt(kit::GetOf(R::obj_vorlo, v), value); }

// The conditions both share after the key: empty hands, not ducking, in the given states, controls on.
bool HandsFree(double stateBelow) {
    return PlayerIs(V::holding, 0) && PlayerIs(V::isduck, 0) && PlayerBelow(V::state, stateBelow);
}

}  // namespace

RValue& qvl_Script_scr_canpull(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    const bool can = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) &&
                     kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, kVkControl)) && HandsFree(2) &&
                     PlayerIs(V::disablecontrols, 0);
    return kit::Return(result, kit::Value(can ? 1 : 0));
}

RValue& qvl_Script_scr_canhold(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    const bool can = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) &&
                     kit::Cond(kit::Call(B::keyboard_check, self, other, kVkControl)) && HandsFree(3) &&
                     PlayerIs(V::stompstyle, 0) && PlayerIs(V::disablecontrols, 0);
    return kit::Return(result, kit::Value(can ? 1 : 0));
}
