// The gesture_* built-ins: the recogniser's parameters, times in seconds to scripts.
#include "Code/Code_ArgGetters.h"
#include "Function/Function_Families.h"
#include "Code/Code_Function.h"
#include "Code/Code_Result.h"
#include "IO/IO_Gesture.h"

namespace {

// This is the single shared parameter set that every gesture built-in here reads or writes.
GestureParameters& P() { return g_GestureParameters; }

// The member pointer picks which microsecond field a registration writes, so one body serves every
// time parameter.
template <int64_t GestureParameters::*kField>
ZK_BUILTIN(F_SetTime) {
    // Seconds are scaled to microseconds, and the cast truncates toward zero. For example, 0.25
    // becomes 250000, and 0.0000015 becomes 1.
    P().*kField = static_cast<int64_t>(ZKGetReal(args, 0) * 1000000.0);
    // Setters always return 0.
    Function_SetReal(result, 0);
}
// This is the inverse of F_SetTime. For example, 250000 is returned as 0.25.
template <int64_t GestureParameters::*kField>
ZK_BUILTIN(F_GetTime) { Function_SetReal(result, static_cast<double>(P().*kField) / 1000000.0); }

template <float GestureParameters::*kField>
ZK_BUILTIN(F_SetFloat) {
    // The real is narrowed to float when stored, so the getter can return a slightly different
    // value.
    P().*kField = static_cast<float>(ZKGetReal(args, 0));
    Function_SetReal(result, 0);
}
template <float GestureParameters::*kField>
ZK_BUILTIN(F_GetFloat) { Function_SetReal(result, P().*kField); }

ZK_BUILTIN(F_SetTapCount) {
    // The field holds the argument's truth value, so the getter can only return 1 or 0.
    P().tapCount = ZKGetBool(args, 0);
    Function_SetReal(result, 0);
}
ZK_BUILTIN(F_GetTapCount) { Function_SetReal(result, P().tapCount ? 1 : 0); }

}  // namespace

// Each parameter's setter, then its getter, in the parameters' order.
void Function_Gesture_Init() {
    // Setters take one argument and getters none. Every row passes 0 as the fourth argument.
    Function_Add("gesture_drag_time", F_SetTime<&GestureParameters::dragTime>, 1, 0);
    Function_Add("gesture_get_drag_time", F_GetTime<&GestureParameters::dragTime>, 0, 0);
    Function_Add("gesture_drag_distance", F_SetFloat<&GestureParameters::dragDistance>, 1, 0);
    Function_Add("gesture_get_drag_distance", F_GetFloat<&GestureParameters::dragDistance>, 0, 0);
    Function_Add("gesture_flick_speed", F_SetFloat<&GestureParameters::flickSpeed>, 1, 0);
    Function_Add("gesture_get_flick_speed", F_GetFloat<&GestureParameters::flickSpeed>, 0, 0);
    Function_Add("gesture_double_tap_time", F_SetTime<&GestureParameters::doubleTapTime>, 1, 0);
    Function_Add("gesture_get_double_tap_time", F_GetTime<&GestureParameters::doubleTapTime>, 0, 0);
    Function_Add("gesture_double_tap_distance", F_SetFloat<&GestureParameters::doubleTapDistance>, 1, 0);
    Function_Add("gesture_get_double_tap_distance", F_GetFloat<&GestureParameters::doubleTapDistance>, 0, 0);
    Function_Add("gesture_pinch_distance", F_SetFloat<&GestureParameters::pinchDistance>, 1, 0);
    Function_Add("gesture_get_pinch_distance", F_GetFloat<&GestureParameters::pinchDistance>, 0, 0);
    Function_Add("gesture_pinch_angle_towards", F_SetFloat<&GestureParameters::pinchAngleTowards>, 1, 0);
    Function_Add("gesture_get_pinch_angle_towards", F_GetFloat<&GestureParameters::pinchAngleTowards>, 0, 0);
    Function_Add("gesture_pinch_angle_away", F_SetFloat<&GestureParameters::pinchAngleAway>, 1, 0);
    Function_Add("gesture_get_pinch_angle_away", F_GetFloat<&GestureParameters::pinchAngleAway>, 0, 0);
    Function_Add("gesture_rotate_time", F_SetTime<&GestureParameters::rotateTime>, 1, 0);
    Function_Add("gesture_get_rotate_time", F_GetTime<&GestureParameters::rotateTime>, 0, 0);
    Function_Add("gesture_rotate_angle", F_SetFloat<&GestureParameters::rotateAngle>, 1, 0);
    Function_Add("gesture_get_rotate_angle", F_GetFloat<&GestureParameters::rotateAngle>, 0, 0);
    // Tap count uses its own pair because it is a flag, not a time or a float.
    Function_Add("gesture_tap_count", F_SetTapCount, 1, 0);
    Function_Add("gesture_get_tap_count", F_GetTapCount, 0, 0);
}
