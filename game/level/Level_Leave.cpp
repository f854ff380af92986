// Framing an attempt at a level: the attempt's state cleared before it starts, and the way back to
// where it was started from when it ends.
#include "level/Level_Leave.h"

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void level::ResetAttempt(CInstance* self) {
    kit::SetGlobal(V::vorlostart, 0);
    kit::SetGlobal(V::carrieditem, -4);
    kit::SetGlobal(V::carriedsprite, -4);
    kit::SetGlobal(V::shallihold, 0);
    kit::SetGlobal(V::pswitch, 0);
    kit::SetGlobal(V::star, 0);
    kit::SetGlobal(V::onoffblock, 0);
    kit::SetGlobal(V::died, 0);
    kit::SetGlobal(V::pallik, 0);
    kit::SetGlobal(V::powerup, 1);
    kit::SetGlobal(V::postchange, -1);
    kit::Set(self, V::health, 3);
    kit::SetGlobal(V::clear, 0);
}

RValue& qvl_Script_scr_clearvars(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    level::ResetAttempt(self);
    kit::Set(self, V::score, 0);
    kit::SetGlobal(V::coins, 0);
    kit::SetGlobal(V::checkpoint_x, -4);
    kit::SetGlobal(V::checkpoint_y, -4);
    kit::SetGlobal(V::checkpoint_section, kit::Value("MAIN"));
    kit::SetGlobal(V::post_section, kit::Value(""));
    return kit::Return(result, kit::Value(0));
}

// The room change happens at the end of the step; the caller's event runs on to its end. The loops a
// level keeps going across its section changes (its music, the P-switch's and the star's) stop
// here, so whichever way the level ends none of them plays on in the menu or the editor; with its
// music stopped the level has none, so the next level starts its own even when it is the same.
RValue& qvl_Script_scr_return(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    QVL_TRACE();
    for (const kit::Value& loop : {kit::GetGlobal(V::levelmusic), kit::Value(R::snd_switchsong), kit::Value(R::snd_glimmon)})
        if (loop.IsNumber()) kit::Call(B::audio_stop_sound, self, other, loop);
    kit::SetGlobal(V::levelmusic, R::snd_gameover);
    kit::Call(B::io_clear, self, other);
    kit::Call(B::keyboard_unset_map, self, other);
    const kit::Value mode = kit::GetGlobal(V::gamemode);
    if (kit::Eq(mode, 0)) {
        kit::SetGlobal(V::rememberview, kit::Get(self, V::view_xview, 0), 0);
        kit::SetGlobal(V::rememberview, kit::Get(self, V::view_yview, 0), 1);
        kit::Call(B::room_goto, self, other, R::rm_editor);
    } else if (kit::Eq(mode, 1)) {
        kit::Call(B::room_goto, self, other, R::rm_mainmenu);
    } else if (kit::Eq(kit::GetGlobal(V::clear), 0)) {
        kit::Call(B::room_goto, self, other, R::rm_mainmenu);
    } else {
        kit::Call(B::room_goto, self, other, R::rm_challenge);
    }
    return kit::Return(result, kit::Value(0));
}
