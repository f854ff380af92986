// The sign character: it turns to the player, shows "!" when the player stands in front of it facing
// it, and on Ctrl talks through the dialogue box. Its lines are the message modifiers laid out from
// its own cell, column by column: the top cell of a column is its own line, the one below an answer.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr int kWhite = 16777215;
constexpr int kCtrl = 17;
constexpr int kListenerEvent = 15;
constexpr double kStanding = 0;   // the player's `state` on the ground

double Lines(CInstance* self, CInstance* other) {
    return kit::Call(B::array_length_1d, self, other, kit::Get(self, V::msg)).Real();
}

// The player stands in the band 12 to 40 px in front of the character, facing it, under control.
bool SeesPlayer(CInstance* self, CInstance* other, int player) {
    if (!Is(self, V::ready, 0) || player == kit::kNoone) return false;
    const double direct = kit::Num(self, V::direct);
    if (kit::Eq(kit::GetOf(player, V::direct), direct)) return false;
    const double x = kit::Num(self, V::x);
    if (!Rect(self, other, x + 12 * direct, kit::Num(self, V::bbox_top), x + 40 * direct, kit::Num(self, V::bbox_bottom),
              R::obj_vorlo, false))
        return false;
    return kit::Eq(kit::GetOf(player, V::disablecontrols), 0);
}

}  // namespace

void qvl_Object_obj_npc_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::msg, kit::Value("No message has been set. Please give me a message modifier!"), 0);
    kit::Set(self, V::sel, 1, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::seesplayer, 0);
    kit::Set(self, V::box, kit::kNoone);
}

// The conversation is read once, from the message modifiers still standing at the section's start:
// cells (0, 0), (0, 1), (1, 0), (1, 1), ... until two in a row are empty. Each one read is used up.
void qvl_Object_obj_npc_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    int misses = 0, column = 0, row = 0, n = 0;
    while (misses < 2) {
        const kit::Value m = kit::Call(B::collision_point, self, other, x + 16 * column, y + 8 + 16 * row, R::obj_cc_message, 0, 0);
        if (kit::Eq(m, kit::kNoone)) {
            ++misses;
        } else {
            misses = 0;
            kit::Set(self, V::msg, kit::GetOf(m.Int(), V::cc_text), n);
            kit::Set(self, V::sel, row == 0 ? 1 : 0, n);
            ++n;
            kit::With(self, other, m.Int(), [&] { kit::Destroy(self, other); });
        }
        if (row == 0) {
            row = 1;
        } else {
            ++column;
            row = 0;
        }
    }
}

void qvl_Object_obj_npc_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // Facing the followed player: the level controller's x (equal faces right).
    const bool left = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_levelmanager)) &&
                      kit::Lt(kit::GetOf(R::obj_levelmanager, V::x), kit::Num(self, V::x));
    kit::Set(self, V::direct, left ? -1 : 1);
    const int player = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) ? R::obj_vorlo : kit::kNoone;
    if (!SeesPlayer(self, other, player)) {
        kit::Set(self, V::seesplayer, 0);
        return;
    }
    kit::Set(self, V::seesplayer, 1);
    if (!kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, kCtrl)) || !kit::Eq(kit::GetOf(player, V::state), kStanding) ||
        kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_dialoguebox)))
        return;
    kit::Play(self, other, R::snd_hello);
    const int box = kit::Create(self, other, 0, 0, R::obj_dialoguebox);
    kit::Set(self, V::box, box);
    kit::SetOf(box, V::spk, kit::Get(self, V::image_index));
    kit::SetOf(box, V::listener, kit::Get(self, V::id));
    kit::Set(self, V::ready, Lines(self, other));
    // The box has just held every other instance; this one must answer it.
    kit::Call(B::instance_activate_object, self, other, kit::Get(self, V::id));
    kit::EventUser(self, other, kListenerEvent);
}

// The box asks for the next line: hand it over with who speaks it, or close the box after the last.
void qvl_Object_obj_npc_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* npc = self;
    const int box = kit::Get(self, V::box).Int();
    if (!kit::Gt(kit::Get(self, V::ready), 0)) {
        kit::With(self, other, box, [&] { kit::Destroy(self, other); });
        return;
    }
    const int k = static_cast<int>(Lines(self, other) - kit::Num(self, V::ready));
    kit::With(self, other, box, [&] {
        kit::Set(self, V::varmsg, kit::Get(npc, V::msg, k));
        kit::Set(self, V::sel, kit::Get(npc, V::sel, k));
        kit::Set(self, V::alarm, 1, 0);
    });
    kit::Set(self, V::ready, kit::Num(self, V::ready) - 1);
}

void qvl_Object_obj_npc_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Num(self, V::x),
              kit::Num(self, V::y), kit::Num(self, V::direct), 1, 0, kWhite, 1);
    if (Is(self, V::seesplayer, 1))
        kit::Call(B::draw_sprite, self, other, R::spr_spritefont, 0, kit::Num(self, V::x) - 4, kit::Num(self, V::y) - 12);
}
