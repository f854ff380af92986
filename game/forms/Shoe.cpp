// The shoes. The ridden shoe sits under the hidden player: it takes the player's place at the end of
// every step, keeps the player's stomps spin stomps and its hands full, and draws both. The kind
// (global.ycolor) adds a fire stomp (done by the spin smoke), a stomp on landing, or a short flight.
// A spin jump leaves it behind as the pickup, damage loses it, the goal and a death end it in smoke;
// the controller puts a new one under the player after a section change.
// The pickup is a carried item that the player boards by landing on it; its sprite is its kind.
#include <iterator>

#include "forms/Forms.h"
#include "kit/Kit_Draw.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

// The kinds in order of global.ycolor: plain, fire, stomp, flight.
constexpr int kKindSprites[] = {R::spr_pellodshoe, R::spr_fizzolshoe, R::spr_grumbalshoe, R::spr_cirrikshoe};
constexpr int kStompKind = 2, kFlightKind = 3;

int SpriteOfKind(const kit::Value& kind) {
    for (int k = 1; k < static_cast<int>(std::size(kKindSprites)); ++k)
        if (kit::Eq(kind, k)) return kKindSprites[k];
    return kKindSprites[0];
}
// The kind a sprite shows, -1 for a sprite that is no shoe.
int KindOfSprite(const kit::Value& sprite) {
    for (int k = 0; k < static_cast<int>(std::size(kKindSprites)); ++k)
        if (kit::Eq(sprite, kKindSprites[k])) return k;
    return -1;
}

constexpr double kHops[] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
constexpr double kHopEvery = 2;
constexpr double kWalkAnim = 0.15;
constexpr double kLift = -2, kHeadroom = 3, kStandRoom = 16;
constexpr double kFlightSoundEvery = 15;
constexpr double kOnTop = -5, kInPipe = 11, kPipeSpeed = 3;
constexpr double kRiderUp = 19, kSmallRider = 5;
// The player's state: 0 standing, 1 walking, 2 in the air.
constexpr double kStanding = 0, kWalking = 1, kInAir = 2;

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}
kit::Value Player(const CompiledVariable& v) { return kit::GetOf(R::obj_vorlo, v); }
double PlayerNum(const CompiledVariable& v) { return kit::GetOf(R::obj_vorlo, v).Real(); }

// Under the one who stands in for the player in a scripted move, which the shoe draws.
void Under(CInstance* self, int object) {
    kit::Set(self, V::x, kit::GetOf(object, V::x));
    kit::Set(self, V::y, kit::NumOf(object, V::y) + 16);
    kit::SetOf(object, V::visible, 0);
}

// The flight shoe: Shift held out of water lifts every player 2 px a step while its head has room;
// it starts only while falling.
void Fly(CInstance* self, CInstance* other) {
    if (!forms::Held(self, other, forms::kVkShift) || !kit::Eq(Player(V::isswim), 0)) {
        kit::Set(self, V::flying, 0);
        return;
    }
    if (Is(self, V::flying, 0) && kit::Gt(Player(V::vspeed), 0)) {
        kit::Set(self, V::flying, 1);
        kit::Set(self, V::alarm, 1, 1);
    }
    if (!Is(self, V::flying, 1)) return;
    forms::OnPlayer(self, other, [](CInstance* p, CInstance* o) {
        const Box b = BoxOf(p);
        if (!Rect(p, o, b.l, b.t - kHeadroom, b.r, b.t, R::obj_solid, true)) kit::Set(p, V::vspeed, kLift);
    });
}

void RideEndStep(CInstance* self, CInstance* other) {
    kit::Set(self, V::x, Player(V::x));
    kit::Set(self, V::y, PlayerNum(V::y) + 16);
    // Shown again under the player, however a pipe ride that hid it ended: a warp point into the
    // open hands the player back before the ride ever moves slowly outside the ground.
    kit::Set(self, V::visible, 1);
    forms::OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 0);
        kit::Set(p, V::holding, 3);
        kit::Set(p, V::stompstyle, 1);
    });
    // No ducking in a shoe unless a block is just over the head.
    if (kit::Eq(Player(V::isduck), 1)) {
        const double l = PlayerNum(V::bbox_left), t = PlayerNum(V::bbox_top), r = PlayerNum(V::bbox_right);
        if (!Rect(self, other, l, t - kStandRoom, r, t, R::obj_solid, true))
            forms::OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::isduck, 0); });
    }
    // The frame set here is the one drawn: the animation moves on only at the next step's start.
    const kit::Value state = Player(V::state);
    const kit::Value kind = kit::GetGlobal(V::ycolor);
    if (kit::Eq(state, kStanding)) kit::Set(self, V::image_index, 0);
    else if (kit::Eq(state, kWalking) || (kit::Eq(kind, kFlightKind) && Is(self, V::flying, 1)))
        kit::Set(self, V::image_speed, kWalkAnim);
    else kit::Set(self, V::image_index, 1);

    if (kit::Eq(kind, kStompKind)) {
        if (Is(self, V::stateprev, kInAir) && !kit::Eq(state, kInAir))
            kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_stomp);
        kit::Set(self, V::stateprev, state);
    } else if (kit::Eq(kind, kFlightKind)) {
        Fly(self, other);
    }
    kit::Set(self, V::depth, kOnTop);
}

// The rider and the shoe, flipped with D, through the invert shader while `flash` (when it built).
void DrawRide(CInstance* self, CInstance* other, double direct, bool flash, double riderY, double riderAlpha,
              double shoeFrame, double shoeY) {
    flash = flash && kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_invert));
    if (flash) kit::Call(B::shader_set, self, other, R::sha_invert);
    const double x = forms::Round(self, other, kit::Num(self, V::x));
    const double slide = kit::CallScript(qvl_Script_scr_vorloslide, self, other).Real();
    kit::DrawSpriteExt(B::draw_sprite_ext, self, slide, 0, x - direct, riderY, direct, 1, 0, forms::kWhite, riderAlpha);
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Num(self, V::sprite_index), shoeFrame, x - 8 * direct, shoeY, direct,
                       1, 0, forms::kWhite, 1);
    if (flash) kit::Call(B::shader_reset, self, other);
}

}  // namespace

void qvl_Object_obj_pellodshoe_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::SetGlobal(V::pallik, 2);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::offset, 0);
    kit::Set(self, V::offsetnext, 0);
    kit::Set(self, V::alarm, kHopEvery, 0);
    kit::Set(self, V::stateprev, 0);
    kit::Set(self, V::flying, 0);
    kit::Set(self, V::sprite_index, SpriteOfKind(kit::GetGlobal(V::ycolor)));
}

void qvl_Object_obj_pellodshoe_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::SetGlobal(V::pallik, 0);
    forms::OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::holding, 0); });
}

// The hop while walking: up to 5 px and back down in 20 steps; down again as soon as the walk stops.
void qvl_Object_obj_pellodshoe_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo) && kit::Eq(Player(V::state), kWalking)) {
        const int at = kit::Get(self, V::offsetnext).Int();
        kit::Set(self, V::offset, kHops[at >= 0 && at < static_cast<int>(std::size(kHops)) ? at : 0]);
        kit::Set(self, V::offsetnext, at + 1 >= static_cast<int>(std::size(kHops)) ? 0 : at + 1);
    } else {
        kit::Set(self, V::offsetnext, 0);
        kit::Set(self, V::offset, 0);
    }
    kit::Set(self, V::alarm, kHopEvery, 0);
}

void qvl_Object_obj_pellodshoe_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::flying, 1)) return;
    kit::Play(self, other, R::snd_lick);
    kit::Set(self, V::alarm, kFlightSoundEvery, 1);
}

// After the player's own end step: the first one there is to carry wins.
void qvl_Object_obj_pellodshoe_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo)) {
        RideEndStep(self, other);
    } else if (Exists(self, other, R::obj_warpvorlo)) {
        Under(self, R::obj_warpvorlo);
        kit::Set(self, V::visible, kit::Eq(kit::GetOf(R::obj_warpvorlo, V::speed), kPipeSpeed) ? 0 : 1);
        kit::Set(self, V::depth, kInPipe);
    } else if (Exists(self, other, R::obj_warpnoteblock)) {
        Under(self, R::obj_warpnoteblock);
        kit::Set(self, V::depth, kOnTop);
    } else if (Exists(self, other, R::obj_jumpspawn)) {
        Under(self, R::obj_jumpspawn);
        kit::Set(self, V::depth, kOnTop);
    } else if (Exists(self, other, R::obj_goalvorlo) || Exists(self, other, R::obj_deadvorlo)) {
        kit::Play(self, other, R::snd_magic);
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_statuesmoke);
        kit::Destroy(self, other);
    }
}

// Out of the shoe by a spin jump or an upward stroke: the empty shoe stays, facing the player's way,
// pushed out of a wall it was left in.
void qvl_Object_obj_pellodshoe_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int shoe = kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_getshoe);
    const kit::Value kind = kit::GetGlobal(V::ycolor);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, shoe, [&] {
        kit::Set(s, V::sprite_index, SpriteOfKind(kind));
        if (Exists(s, o, R::obj_vorlo)) kit::Set(s, V::direct, Player(V::direct));
        // One pixel at a time, never further than the section is wide.
        const double most = kit::Num(s, V::room_width);
        for (double n = 0; n < most; ++n) {
            const Box b = BoxOf(s);
            if (!Rect(s, o, b.r, b.t + 4, b.r, b.b - 4, R::obj_solid, true)) break;
            kit::Set(s, V::x, kit::Num(s, V::x) - 1);
        }
        for (double n = 0; n < most; ++n) {
            const Box b = BoxOf(s);
            if (!Rect(s, o, b.l, b.t + 4, b.l, b.b - 4, R::obj_solid, true)) break;
            kit::Set(s, V::x, kit::Num(s, V::x) + 1);
        }
    });
    forms::OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::visible, 1);
        kit::Set(p, V::stompstyle, 1);
    });
    kit::Destroy(self, other);
}

void qvl_Object_obj_pellodshoe_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double lift = kit::Eq(kit::GetGlobal(V::powerup), 0) ? kSmallRider : 0;
    kit::Set(self, V::yoffset, lift);
    const double y = kit::Num(self, V::y), offset = kit::Num(self, V::offset);
    const double frame = kit::Num(self, V::image_index);
    if (Exists(self, other, R::obj_vorlo)) {
        DrawRide(self, other, PlayerNum(V::direct), kit::Eq(Player(V::isflashing), 1), y - kRiderUp - offset - lift,
                 PlayerNum(V::image_alpha), frame, y - offset);
    } else if (Exists(self, other, R::obj_warpvorlo)) {
        DrawRide(self, other, kit::NumOf(R::obj_warpvorlo, V::direct),
                 kit::Eq(kit::GetOf(R::obj_warpvorlo, V::isflashing), 1), y - kRiderUp - lift, 1, 0, y);
    } else if (Exists(self, other, R::obj_warpnoteblock)) {
        DrawRide(self, other, kit::NumOf(R::obj_warpnoteblock, V::direct), false, y - kRiderUp - lift, 1, frame, y);
    } else if (Exists(self, other, R::obj_jumpspawn)) {
        const kit::Value slide = kit::CallScript(qvl_Script_scr_vorloslide, self, other);
        kit::Call(B::draw_sprite, self, other, slide, 0, kit::Num(self, V::x) - 1, y - kRiderUp - lift);
        kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), frame,
                  forms::Round(self, other, kit::Num(self, V::x)) - 8, y);
    }
}

// Landed on with free hands and in sight: the player stands in the shoe where the pickup lay.
void qvl_Object_obj_getshoe_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(Player(V::holding), 0) || !kit::Eq(Player(V::visible), 1)) return;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    forms::OnPlayer(self, other, [&](CInstance* p, CInstance*) {
        kit::Set(p, V::x, x + 8);
        kit::Set(p, V::y, y - 16);
        kit::Set(p, V::holding, 3);
    });
    const int kind = KindOfSprite(kit::Get(self, V::sprite_index));
    if (kind >= 0) kit::SetGlobal(V::ycolor, kind);
    kit::Play(self, other, R::snd_magic);
    kit::Create(self, other, x, y, R::obj_pellodshoe);
    kit::Create(self, other, x + 8, y, R::obj_statuesmoke);
    kit::Destroy(self, other);
}

void qvl_Object_obj_getshoe_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    forms::DrawFacingInBox(self, other);
}
