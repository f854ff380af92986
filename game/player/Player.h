#pragma once
// What the player's event files share: its keys, reading and writing its numbers, sounds, the
// terrain tests by rectangle and point, and the air abilities of the power-up forms.
#include <cmath>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace player {

// Engine key codes; the controller maps X and Z onto Shift and Control.
constexpr int kVkShift = 16, kVkControl = 17, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;

// Power-up forms the movement and terrain code names.
constexpr int kFrog = 6, kBee = 12, kShell = 13, kPenguin = 14, kPropeller = 15, kFlintak = 22, kCrown = 24;

inline bool Held(CInstance* self, CInstance* other, int vk) {
    return kit::Cond(kit::Call(B::keyboard_check, self, other, vk));
}
inline bool Pressed(CInstance* self, CInstance* other, int vk) {
    return kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, vk));
}
inline bool Released(CInstance* self, CInstance* other, int vk) {
    return kit::Cond(kit::Call(B::keyboard_check_released, self, other, vk));
}

// Compared as script code compares: at the run-wide epsilon.
inline bool Is(CInstance* self, const CompiledVariable& v, double value) { return kit::Eq(kit::Get(self, v), value); }
inline bool GlobalIs(const CompiledVariable& v, double value) { return kit::Eq(kit::GetGlobal(v), value); }

inline void Stop(CInstance* self, CInstance* other, int sound) { kit::Call(B::audio_stop_sound, self, other, sound); }

// An instance of `object` (or a descendant) in the rectangle; noone counts as nothing.
inline bool Rect(CInstance* self, CInstance* other, double l, double t, double r, double b, int object, bool precise) {
    return kit::Ne(kit::Call(B::collision_rectangle, self, other, l, t, r, b, object, precise ? 1 : 0, 0), kit::kNoone);
}
inline bool Point(CInstance* self, CInstance* other, double x, double y, int object, bool precise) {
    return kit::Ne(kit::Call(B::collision_point, self, other, x, y, object, precise ? 1 : 0, 0), kit::kNoone);
}
inline bool Meeting(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), object));
}

// The box edges of the current position and mask.
struct Box {
    double l, t, r, b;
};
inline Box BoxOf(CInstance* self) {
    return {kit::Num(self, V::bbox_left), kit::Num(self, V::bbox_top), kit::Num(self, V::bbox_right),
            kit::Num(self, V::bbox_bottom)};
}

// Ground under the feet: a flat top in the row below the box, else a slope by its pixels.
inline bool GroundBelow(CInstance* self, CInstance* other) {
    const Box box = BoxOf(self);
    return Rect(self, other, box.l, box.b + 1, box.r, box.b + 1, R::obj_solidtop, false) ||
           Rect(self, other, box.l, box.b + 1, box.r, box.b + 1, R::obj_slopeparent, true);
}

// Steps 12 and 13 of the movement controller: the forms' moves in the air and the float sound.
void AirAbilities(CInstance* self, CInstance* other);

}  // namespace player
