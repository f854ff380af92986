#pragma once
// What nearly every handler uses: a variable read as a number, an instance made or destroyed, a
// sound played. The three calls are the module's own built-in calls (the entries the module lists
// for instance_create, instance_destroy and audio_play_sound), so they run and are observed exactly
// as `kit::Call(B::...)` of the same built-in.
#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_CompiledModule.h"
#include "kit/Kit_Calls.h"
#include "kit/Kit_Variables.h"

namespace kit {

// self.v (or self.v[index]) as a number: undefined reads 0, a string parses.
inline double Num(CInstance* self, const CompiledVariable& v, int index = ARRAY_INDEX_NONE) {
    return Get(self, v, index).Real();
}
// target.v as a number: the first instance of an object, or an instance id; 0 when there is none.
inline double NumOf(int target, const CompiledVariable& v, int index = ARRAY_INDEX_NONE) {
    return GetOf(target, v, index).Real();
}

namespace detail {
// The loaded module's entry of a built-in, found by name and kept in `found`. The module's entries
// are its own static objects, bound in place at load, so one found stays right for the whole
// process. Until the module lists it, an unbound entry stands in, whose call is the runner's error.
inline const CompiledBuiltin& ModuleBuiltin(const char* name, const CompiledBuiltin*& found) {
    if (!found)
        if (const CompiledModuleDescriptor* d = CompiledModule_Get())
            for (CompiledBuiltin** b = d->builtins; b && *b && !found; ++b)
                if (std::strcmp((*b)->name, name) == 0) found = *b;
    static const CompiledBuiltin unbound{"(not in the module)", -1};
    return found ? *found : unbound;
}
}  // namespace detail

// instance_create(x, y, object): the new instance's id (its Create has run).
inline int Create(CInstance* self, CInstance* other, double x, double y, int object) {
    static const CompiledBuiltin* entry = nullptr;
    return Call(detail::ModuleBuiltin("instance_create", entry), self, other, x, y, object).Int();
}
// instance_destroy() of self (what follows it in the handler still runs).
inline void Destroy(CInstance* self, CInstance* other) {
    static const CompiledBuiltin* entry = nullptr;
    Call(detail::ModuleBuiltin("instance_destroy", entry), self, other);
}
// audio_play_sound(sound, priority, false): the sound once.
inline void Play(CInstance* self, CInstance* other, int sound, int priority = 0) {
    static const CompiledBuiltin* entry = nullptr;
    Call(detail::ModuleBuiltin("audio_play_sound", entry), self, other, sound, priority, 0);
}

}  // namespace kit
