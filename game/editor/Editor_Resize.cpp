// Section resize: the controller's Shift branch, its write-back (user event 1) and the repeat
// (`delay` and alarm 0). A change is one cell per key per step; the first press makes one change,
// and 30 steps later, with Shift still down, every held arrow repeats each step until a key is let
// go (the release rule sits at the end of the controller's end step).
#include "editor/Editor_Resize.h"

#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kShift = 16;
constexpr int kLeftKey = 37, kUpKey = 38, kRightKey = 39, kDownKey = 40;
constexpr double kMinWidth = 24, kMinHeight = 14;
// Past this many cells a side play refuses the section and the editor resets it at the next load; a
// held key reaches it in minutes, so growth stops there as the minimum does.
constexpr double kMaxCells = level::kMaxSectionCells;

bool Acts(CInstance* self, CInstance* other, int key) {
    if (kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, key))) return true;
    return kit::Eq(kit::Get(self, V::delay), 2) && kit::Cond(kit::Call(B::keyboard_check, self, other, key));
}

// Whether any placeholder touches the line from (x1, y1) to (x2, y2). A placeholder covers exactly
// its cell, so the line through the last column or row finds only the ones standing in it.
bool Blocked(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, x1, y1, x2, y2, R::obj_editor_placeparent, 0, 0);
    return kit::Ne(hit, -4);
}

}  // namespace

namespace editor {

void ResizeKeys(CInstance* self, CInstance* other) {
    auto w = [&] { return kit::Get(self, V::width).Real(); };
    auto h = [&] { return kit::Get(self, V::height).Real(); };
    if (Acts(self, other, kLeftKey) && kit::Gt(w(), kMinWidth) &&
        !Blocked(self, other, 16 * (w() - 1), 0, 16 * (w() - 1), 16 * h()) &&
        !kit::Cond(kit::CallScript(qvl_Script_scr_check_tiles_right, self, other, w(), h()))) {
        kit::Set(self, V::width, w() - 1);
        kit::EventUser(self, other, 1);
    }
    if (Acts(self, other, kRightKey) && kit::Lt(w(), kMaxCells)) {
        kit::Set(self, V::width, w() + 1);
        kit::EventUser(self, other, 1);
    }
    if (Acts(self, other, kUpKey) && kit::Gt(h(), kMinHeight) &&
        !Blocked(self, other, 0, 16 * (h() - 1), 16 * w(), 16 * (h() - 1)) &&
        !kit::Cond(kit::CallScript(qvl_Script_scr_check_tiles_down, self, other, w(), h()))) {
        kit::Set(self, V::height, h() - 1);
        kit::EventUser(self, other, 1);
    }
    if (Acts(self, other, kDownKey) && kit::Lt(h(), kMaxCells)) {
        kit::Set(self, V::height, h() + 1);
        kit::EventUser(self, other, 1);
    }
}

}  // namespace editor

// The write-back of a change: the sound, the section's stored size, and the repeat armed by the
// first change of a press.
void qvl_Object_obj_editor_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_pickup, 0, 0);
    const kit::Value sec = kit::Get(self, V::section_data);
    kit::Call(B::ds_map_replace, self, other, sec, "HEIGHT", kit::Get(self, V::height));
    kit::Call(B::ds_map_replace, self, other, sec, "WIDTH", kit::Get(self, V::width));
    if (kit::Eq(kit::Get(self, V::delay), 0)) {
        kit::Set(self, V::delay, 1);
        kit::Set(self, V::alarm, 30, 0);
    }
}

// Thirty steps after the first change: repeating starts if Shift is still down.
void qvl_Object_obj_editor_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::delay), 1) && kit::Cond(kit::Call(B::keyboard_check, self, other, kShift)))
        kit::Set(self, V::delay, 2);
}
