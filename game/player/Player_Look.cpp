// The player's look, chosen in its end step once the frame's movement has settled: the collision
// mask the next frame's terrain step uses, the sprite for the state and form, and the animation
// speed or the exact frame. It also counts down the throwing pose and the tail wag, and keeps the
// looping skid sound in step with the skid sprite. Facing and drawing are the Draw event's.
#include <initializer_list>

#include "player/Player.h"
#include "player/Player_Sprites.h"

namespace {

using player::Action;
using player::SpriteFor;

// MeterFull counts the meter as full from 6 up, because it tests "not below 6" rather than
// "above".
constexpr double kMeterFull = 6;
// A speed against the facing must pass this small margin before it counts as a skid, so a leftover
// of a few thousandths still shows walking.
constexpr double kSkidSpeed = 0.001;
// Standing shows the last walking frame held still (0.99 stays on frame 0 once rounded down).
constexpr double kStandFrame = 0.99;
constexpr double kSlowAnimation = 0.15;

// Reads the form once, when built, so every form check in one end step sees the same value even if
// something changes it mid-step.
struct Look {
    CInstance* self;
    CInstance* other;
    kit::Value powerup = kit::GetGlobal(V::powerup);

    kit::Value Var(const CompiledVariable& v) const { return kit::Get(self, v); }
    bool Is(const CompiledVariable& v, double value) const { return kit::Eq(kit::Get(self, v), value); }
    void Set(const CompiledVariable& v, const kit::Value& value) const { kit::Set(self, v, value); }
    bool Form(double form) const { return kit::Eq(powerup, form); }
    bool AnyForm(std::initializer_list<double> forms) const {
        for (double f : forms)
            if (Form(f)) return true;
        return false;
    }
    // The sprite for an action depends on the form, looked up through SpriteFor with the form's
    // value.
    int Sprite(Action a) const { return SpriteFor(a, powerup.Real()); }
    bool MeterFull() const { return !kit::Lt(kit::GetOf(R::obj_levelmanager, V::pmeter), kMeterFull); }

    // The skidnow flag makes the looping skid sound start only once; the end step stops it and
    // clears the flag when the sprite is no longer the skid.
    void StartSkidSound() const {
        if (!Is(V::skidnow, 0)) return;
        Set(V::skidnow, 1);
        kit::Call(B::audio_play_sound, self, other, R::snd_skid, 1, 1);
    }
    // The throwing pose: the arm out in the middle of the throw, frame 0 before and after.
    void ThrowFrame() const {
        // Counts above 3 and below 6, such as 4 and 5, show frame 1; every other count shows frame
        // 0.
        const kit::Value firing = Var(V::firing);
        Set(V::image_speed, 0);
        Set(V::image_index, kit::Gt(firing, 3) && kit::Lt(firing, 6) ? 1 : 0);
    }
    // The animation speed follows the sideways speed in either direction: an hspeed of -3 gives
    // 0.3.
    void RunSpeed() const {
        const double h = kit::Num(self, V::hspeed);
        Set(V::image_speed, (h < 0 ? -h : h) / 10);
    }

    // The throw count runs down only in the listed forms and is zeroed in every other form. Forms
    // 4 and 5 wag only while in the air and not spinning. Otherwise the wag is zeroed.
    void Countdowns() const {
        if (AnyForm({2, 3, 7, 8, 9, 11, 14, 16, 21})) {
            if (kit::Gt(Var(V::firing), 0)) Set(V::firing, kit::Num(self, V::firing) - 1);
        } else {
            Set(V::firing, 0);
        }
        if (AnyForm({4, 5}) && Is(V::state, 2) && Is(V::stompstyle, 0)) {
            // The wag stops at 1, so the frame settles on 1. For example, 13 drops to 12, which is
            // not above 12, so it shows frame 2.
            if (kit::Gt(Var(V::wiggle), 1)) Set(V::wiggle, kit::Num(self, V::wiggle) - 1);
            const kit::Value w = Var(V::wiggle);
            if (kit::Gt(w, 12)) Set(V::image_index, 3);
            else if (kit::Gt(w, 8)) Set(V::image_index, 2);
            else if (kit::Gt(w, 4)) Set(V::image_index, 1);
            else if (kit::Gt(w, 1)) Set(V::image_index, 2);
            else if (kit::Eq(w, 1)) Set(V::image_index, 1);
            else if (kit::Lt(w, 1)) Set(V::image_index, 0);
        } else {
            Set(V::wiggle, 0);
        }
    }

    void Standing() const {
        if (kit::Gt(Var(V::firing), 0)) {
            ThrowFrame();
            Set(V::sprite_index, Sprite(Action::Shoot));
        } else {
            Set(V::image_speed, 0);
            Set(V::image_index, kStandFrame);
            Set(V::sprite_index, Sprite(Action::Walk));
        }
    }

    // Motion against the facing is a skid: facing right (1) with hspeed below -0.001. Form 6
    // always shows walking.
    void Moving() const {
        RunSpeed();
        const kit::Value direct = Var(V::direct), h = Var(V::hspeed);
        if (Form(6)) {
            Set(V::sprite_index, Sprite(Action::Walk));
        } else if ((kit::Eq(direct, 1) && kit::Lt(h, -kSkidSpeed)) || (kit::Eq(direct, -1) && kit::Gt(h, kSkidSpeed))) {
            Set(V::sprite_index, Sprite(Action::Skid));
            StartSkidSound();
        } else {
            Set(V::sprite_index, Sprite(MeterFull() ? Action::Run : Action::Walk));
        }
    }

    void InTheAir() const {
        const kit::Value vspeed = Var(V::vspeed);
        // Swimming picks a frame by direction, 1 while rising, and a paddling swimmer keeps what
        // EmptyHands sets afterwards.
        if (Is(V::isswim, 1)) {
            // A paddling frog or penguin keeps its swim animation (set below).
            if (Is(V::noisy, 0)) {
                Set(V::sprite_index, Sprite(Action::Swim));
                Set(V::image_speed, 0);
                Set(V::image_index, kit::Lt(vspeed, 0) ? 1 : 0);
            }
        } else if (Is(V::stompstyle, 1)) {
            if (Form(15)) {
                // A slow fall, between 0 and 2 only, shows the walking blades at 0.3. Any other
                // speed drives the flying blades at a tenth of it, so a vspeed of 4 gives 0.4.
                if (kit::Gt(vspeed, 0) && kit::Lt(vspeed, 2)) {
                    Set(V::image_speed, 0.3);
                    Set(V::sprite_index, R::spr_vorlo_propeller_walk);
                } else {
                    // Rising runs the blades backward.
                    Set(V::image_speed, vspeed.Real() / 10);
                    Set(V::sprite_index, R::spr_vorlo_propeller_fly);
                }
            } else {
                Set(V::image_speed, 0.5);
                Set(V::sprite_index, Sprite(Action::Warp));
            }
        } else if (kit::Gt(Var(V::firing), 0)) {
            ThrowFrame();
            Set(V::sprite_index, Form(14) ? R::spr_vorlo_penguin_shoot2 : Sprite(Action::Swim));
        } else {
            Airborne(vspeed);
        }
    }

    // Forms 10 and 12 only adjust the animation here and then fall through to the jump sprite
    // below, unless a later form matches first.
    void Airborne(const kit::Value& vspeed) const {
        if (AnyForm({10, 12})) {
            if (Is(V::isfloating, 1)) Set(V::image_speed, kSlowAnimation);
            else Set(V::image_index, 0);
        }
        // The squirrel floats while propelling or while falling with jump held. It shows frame 0
        // while rising and frame 1 when falling unpropelled, and it animates while propelling.
        if (Form(18) && (Is(V::squirrelpropel, 1) ||
                         (kit::Gt(vspeed, 0) && player::Held(self, other, player::kVkShift)))) {
            Set(V::sprite_index, R::spr_vorlo_squirrel_float);
            if (kit::Lt(vspeed, 0)) Set(V::image_index, 0);
            else if (Is(V::squirrelpropel, 0)) Set(V::image_index, 1);
            else Set(V::image_speed, kSlowAnimation);
        } else if (Form(22) && Is(V::powerupfly, 1)) {
            Set(V::sprite_index, R::spr_vorlo_flintak_flap);
            Set(V::image_index, kit::Gt(vspeed, 0) ? 0 : 1);
        } else if (Form(24) && kit::Ge(vspeed, 0)) {
            Set(V::image_speed, kSlowAnimation);
            Set(V::sprite_index, kit::Gt(vspeed, 0) ? R::spr_vorlo_crown_fall : R::spr_vorlo_crown_float);
        } else {
            Set(V::sprite_index, Sprite(MeterFull() ? Action::RunJump : Action::Jump));
        }
    }

    void EmptyHands() const {
        if (Is(V::state, 0)) Standing();
        else if (Is(V::state, 1)) Moving();
        else if (Is(V::state, 2)) InTheAir();
        // The frog and penguin swim sprites override whatever the state chose. They animate only
        // while paddling.
        if (AnyForm({6, 14}) && Is(V::isswim, 1)) {
            const kit::Value type = Var(V::swimtype);
            if (kit::Eq(type, 0)) Set(V::sprite_index, Sprite(Action::Swim));
            else if (kit::Eq(type, 1)) Set(V::sprite_index, Sprite(Action::Swim2));
            else if (kit::Eq(type, 2)) Set(V::sprite_index, Sprite(Action::Swim3));
            Set(V::image_speed, Is(V::noisy, 1) ? kSlowAnimation : 0);
        }
    }

    // Carrying keeps only the pose: standing holds the frame, moving animates with the speed, and
    // the air shows frame 1 small (form 0) or frame 2 otherwise. A holding value other than 1 or 2
    // leaves the sprite as it was.
    void FullHands() const {
        if (Is(V::state, 0)) {
            Set(V::image_speed, 0);
            Set(V::image_index, kStandFrame);
        }
        if (Is(V::state, 1)) RunSpeed();
        if (Is(V::state, 2)) {
            Set(V::image_speed, 0);
            Set(V::image_index, Form(0) ? 1 : 2);
        }
        if (Is(V::holding, 1)) Set(V::sprite_index, Sprite(Action::Carry));
        else if (Is(V::holding, 2)) Set(V::sprite_index, Sprite(Action::Hold));
    }

    // Later steps override earlier ones. The mask is set first; climbing (3) and clinging (4)
    // replace the state's sprite, and kicking replaces everything.
    void Upright() const {
        Set(V::mask_index, Form(0) ? R::spr_smallmask : R::spr_bigmask);
        Countdowns();
        if (Is(V::holding, 0)) EmptyHands();
        else FullHands();
        if (Is(V::state, 3)) {
            // The climber animates only while moving.
            Set(V::image_speed, kit::Eq(Var(V::speed), 0) ? 0 : kSlowAnimation);
            Set(V::sprite_index, Sprite(Action::Climb));
        }
        if (Is(V::state, 4)) {
            if (Form(11)) {
                Set(V::sprite_index, R::spr_vorlo_ninja_wallclimb);
                Set(V::image_speed, kit::Eq(Var(V::vspeed), 0) ? 0 : kSlowAnimation);
            } else {
                Set(V::sprite_index, Sprite(Action::Skid));
                // The acorn clings without a sound.
                if (!Form(18)) StartSkidSound();
            }
        }
        if (Is(V::iamkicking, 1)) Set(V::sprite_index, Sprite(Action::Kick));
    }
};

}  // namespace

void qvl_Object_obj_vorlo_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Look look{self, other};
    // Only forms with a ducking pose duck.
    if (look.Form(0) || look.Form(6)) look.Set(V::isduck, 0);
    if (look.Is(V::isduck, 0)) {
        look.Upright();
    } else if (look.Is(V::isduck, 1)) {
        // Ducking freezes the pose's countdowns and the animation.
        look.Set(V::mask_index, R::spr_smallmask);
        look.Set(V::sprite_index, look.Sprite(Action::Duck));
    }
    // The sprite is compared with this frame's skid sprite for the current form, so any other
    // sprite stops the looping skid sound.
    if (kit::Ne(look.Var(V::sprite_index), look.Sprite(Action::Skid)) && look.Is(V::skidnow, 1)) {
        kit::Call(B::audio_stop_sound, self, other, R::snd_skid);
        look.Set(V::skidnow, 0);
    }
}
