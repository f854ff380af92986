// The end-boss item: a level's exit in place of the goal pole. It waits unseen until no boss is left
// and it comes near the view, then shows itself and drops to the ground; touching it clears the level
// and leaves it once the clear jingle has played and at least 350 steps have passed.
#include "bosses/BossRule.h"

namespace {

constexpr double kExitWait = 350;  // steps from the touch to the first exit test

bool Shown(CInstance* self) { return kit::Eq(kit::Get(self, V::visible), 1); }

// The level is cleared: every item stops, the music gives way to the jingle and every player is
// frozen. The frozen player is also made untouchable, as the star makes it: whatever is still alive
// could otherwise hurt it during the wait and its death would race the exit. Alarm 3 is dropped so a
// short invulnerability still running cannot hand it back to 0. Pits stay fatal.
void Clear(CInstance* self, CInstance* other) {
    kit::Set(self, V::visible, 0);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_endboss, [&] { kit::Set(s, V::ready, 1); });
    kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_smoke);
    kit::With(s, o, R::obj_levelmanager, [&] { kit::EventUser(s, o, 3); });
    kit::Play(self, other, R::snd_bossclear, 1);
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::Set(s, V::disablecontrols, 1);
        kit::Set(s, V::invincible, -1);
        kit::Set(s, V::alarm, -1, 3);
    });
    kit::SetGlobal(V::clear, 1);
    kit::Set(self, V::alarm, kExitWait, 0);
}

}  // namespace

void qvl_Object_obj_endboss_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}

// Once touched (this item or another) it does nothing more. Shown, it falls under the physics parent
// and waits for the player; hidden, it shows itself when the rule and the view allow, and falls from
// the next step on.
void qvl_Object_obj_endboss_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 1)) return;
    if (Shown(self)) {
        kit::EventInherited(self, other);
        if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_vorlo)))
            Clear(self, other);
        return;
    }
    if (!bosses::NoBossLeft(self, other)) return;
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) return;
    kit::Set(self, V::visible, 1);
    kit::Play(self, other, R::snd_chest, 0);
    kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_smoke);
}

// The exit: on the first step the jingle no longer plays.
void qvl_Object_obj_endboss_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_bossclear))) {
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    kit::CallScript(qvl_Script_scr_return, self, other);
}

// A bumped block throws up a shown item only: a hidden one runs no physics that would stop the rise,
// and would be carried out of the level before it could ever be shown.
static_assert(R::obj_blockparent == 325);
void qvl_Object_obj_endboss_Collision_325(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Shown(self)) kit::EventInherited(self, other);
}
