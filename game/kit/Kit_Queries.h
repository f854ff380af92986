#pragma once
// Queries straight through the engine, for handlers that ask them every step: the same answers as
// instance_exists and collision_rectangle through their B:: slots for the same finite numbers and an
// object or id target, without the function table and the script values a call builds. The call
// observer still sees each as that built-in.
#include "Code/Code_CompiledModule.h"
#include "Code/Code_RValue.h"
#include "Function/Function_Game.h"
#include "Run/Run_CollisionQuery.h"
#include "kit/Kit_Calls.h"

namespace kit {

namespace detail {
template <int N> void Observe(const CompiledBuiltin& builtin, CInstance* self, const double (&numbers)[N]) {
    RValue args[N];
    RValue* ptrs[N];
    for (int i = 0; i < N; ++i) {
        args[i] = RValue_MakeReal(numbers[i]);
        ptrs[i] = &args[i];
    }
    g_CallObserver(builtin, self, N, ptrs);
}
}  // namespace detail

// instance_exists(target); `builtin` is the module's instance_exists slot, named to the observer.
inline bool InstanceExists(const CompiledBuiltin& builtin, CInstance* self, CInstance* other, int target) {
    if (g_CallObserver) detail::Observe<1>(builtin, self, {static_cast<double>(target)});
    return F_InstanceExists(self, other, target);
}

// The instance collision_rectangle(x1, y1, x2, y2, object, precise, notme) finds (null for noone).
// `builtin` is the module's collision_rectangle slot.
inline CInstance* RectangleHit(const CompiledBuiltin& builtin, CInstance* self, double x1, double y1, double x2, double y2,
                               int object, bool precise, bool notme) {
    if (g_CallObserver)
        detail::Observe<7>(builtin, self, {x1, y1, x2, y2, static_cast<double>(object), precise ? 1.0 : 0.0, notme ? 1.0 : 0.0});
    return Collision_Rectangle(self, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                               object, precise, notme, nullptr);
}

// Whether an instance of `object` (or of a descendant) meets the rectangle: collision_rectangle(x1,
// y1, x2, y2, object, precise, notme) != noone. `builtin` is the module's collision_rectangle slot.
inline bool RectangleMeets(const CompiledBuiltin& builtin, CInstance* self, double x1, double y1, double x2, double y2,
                           int object, bool precise, bool notme) {
    return RectangleHit(builtin, self, x1, y1, x2, y2, object, precise, notme) != nullptr;
}

}  // namespace kit
