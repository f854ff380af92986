// Combo scoring: each hit of a chain is worth the next rung of the popup's ladder and can play the
// next note of a rising scale; from the eighth hit on every hit is a life. The chain counter is the
// scorer's `hitpoint`, reset by whoever owns it when the chain ends.
#include "level/Level_Build.h"
#include "qvl_resources.h"

// scr_musicalscale(scorer, victim, note)
RValue& qvl_Script_scr_musicalscale(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    static constexpr int kNotes[7] = {R::snd_kick,  R::snd_kick2, R::snd_kick3, R::snd_kick4,
                                      R::snd_kick5, R::snd_kick6, R::snd_kick7};
    const int scorer = level::Arg(argc, args, 0).Int(), victim = level::Arg(argc, args, 1).Int();
    const bool note = kit::Cond(level::Arg(argc, args, 2));
    const double left = kit::GetOf(victim, V::bbox_left).Real(), right = kit::GetOf(victim, V::bbox_right).Real();
    const kit::Value x = kit::Call(B::round, self, other, (left + right) / 2 - 8);
    const kit::Value y = kit::Call(B::round, self, other, kit::GetOf(victim, V::y));
    const kit::Value popup = kit::Create(self, other, x.Real(), y.Real(), R::obj_score);
    const double hit = kit::GetOf(scorer, V::hitpoint).Real();
    const int step = kit::ToInt(hit);
    const bool rung = step >= 0 && step <= 6;
    if (note) kit::Call(B::audio_play_sound, self, other, rung ? kNotes[step] : R::snd_kick7, 0, 0);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, popup.Int(), [&] { kit::EventUser(s, o, rung ? step : 7); });
    kit::SetOf(scorer, V::hitpoint, hit + 1);
    return kit::Return(result, kit::Value(0));
}
