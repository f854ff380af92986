// The tile palette: a scrollable 352 x 136 viewport of the tile sheet in place of entry buttons. A
// cell under the pointer, or a block dragged right and down from a pressed cell, goes to a new
// placement cursor when the button is released over the sheet; the two tabs choose the front or the
// background tile layer. The scroll position outlives the window in the controller's `t_x`, `t_y`.
#include <algorithm>
#include <cmath>

#include "editor_palettes/Palette.h"
#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kLeft = 1, kCtrl = 17, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
constexpr int kWhite = 0xFFFFFF, kGreen = 32768;
// The viewport on the screen and the largest scroll (the sheet, 816 x 512, less the viewport).
constexpr double kLeftEdge = 16, kTopEdge = 66, kRightEdge = 368, kBottomEdge = 202;
constexpr double kMaxX = 464, kMaxY = 376;

kit::Value Controller(const CompiledVariable& v) { return kit::GetOf(R::obj_editor, v); }

// The controller's pointer (screen coordinates) strictly inside the viewport.
bool OnSheet() {
    const kit::Value x = Controller(V::x), y = Controller(V::y);
    return kit::Gt(x, kLeftEdge) && kit::Lt(x, kRightEdge) && kit::Gt(y, kTopEdge) && kit::Lt(y, kBottomEdge);
}

bool Key(CInstance* self, CInstance* other, int key) {
    return kit::Cond(kit::Call(B::keyboard_check, self, other, key));
}

// The cursor that carries the selection: the layer and depth of the tab shown at the release.
void HandOver(CInstance* self, CInstance* other) {
    kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
    const kit::Value cursor = kit::Create(self, other, 0, 0, R::obj_editor_sticky);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, cursor.Int(), [&] {
        kit::Set(s, V::mode, 3);
        kit::Set(s, V::tile_x, kit::Get(o, V::cell_x));
        kit::Set(s, V::tile_y, kit::Get(o, V::cell_y));
        kit::Set(s, V::mtt_x, kit::Get(o, V::mtt_x));
        kit::Set(s, V::mtt_y, kit::Get(o, V::mtt_y));
        const bool front = kit::Eq(kit::Get(o, V::tab), 0);
        kit::Set(s, V::tile_depth, front ? 9 : 12);
        kit::Set(s, V::current_map, kit::Call(B::ds_map_find_value, s, o, Controller(V::section_data),
                                              front ? "TILES" : "TILES_BG"));
    });
    kit::Call(B::instance_destroy, self, other);
}

}  // namespace

void qvl_Object_obj_ewindow_tile_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::Set(self, V::image_index, 5);
    kit::Set(self, V::num_options, 2);
    kit::Set(self, V::x_offset, Controller(V::t_x));
    kit::Set(self, V::y_offset, Controller(V::t_y));
    kit::Set(self, V::ontile, 0);
    kit::Set(self, V::cell_x, 0);
    kit::Set(self, V::cell_y, 0);
    kit::Set(self, V::mtt_mode, 0);
    kit::Set(self, V::mtt_x, 1);
    kit::Set(self, V::mtt_y, 1);
    kit::Set(self, V::tab, 0);
    palette::AddButton(self, other, palette::TabX(0, 2), palette::kTabY, "TILES", R::spr_editor_music_icons, 1);
    palette::AddButton(self, other, palette::TabX(1, 2), palette::kTabY, "BG TILES", R::spr_editor_music_icons, 0);
}

// The tabs change only the layer and the title: sheet, scroll and selection stay.
void qvl_Object_obj_ewindow_tile_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const kit::Value note = kit::Get(self, V::note);
    if (kit::Eq(note, "TILES")) {
        kit::Set(self, V::tab, 0);
        kit::Set(self, V::text, kit::Value("TILES"));
    } else if (kit::Eq(note, "BG TILES")) {
        kit::Set(self, V::tab, 1);
        kit::Set(self, V::text, kit::Value("BACKGROUND TILES"));
    }
}

// Runs after the controller's end step (its ledger place is above the controller's), so the
// pointer it reads is this step's; the sheet cell of a release is therefore always on the sheet.
void qvl_Object_obj_ewindow_tile_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool onSheet = OnSheet();
    // Edge scrolling waits until the pointer has once been over the sheet; from then on the zones
    // reach to the screen's edges and beyond.
    if (onSheet && kit::Eq(kit::Get(self, V::ontile), 0)) kit::Set(self, V::ontile, 1);
    const double step = Key(self, other, kCtrl) ? 15 : 5;
    kit::Set(self, V::mvmnt, step);
    const bool edges = kit::Eq(kit::Get(self, V::ontile), 1);
    const kit::Value px = Controller(V::x), py = Controller(V::y);
    double xo = kit::Get(self, V::x_offset).Real(), yo = kit::Get(self, V::y_offset).Real();
    if (Key(self, other, kKeyLeft) || (edges && kit::Lt(px, 13))) xo -= step;
    if (Key(self, other, kKeyRight) || (edges && kit::Gt(px, 371))) xo += step;
    if (Key(self, other, kKeyUp) || (edges && kit::Lt(py, 39))) yo -= step;
    if (Key(self, other, kKeyDown) || (edges && kit::Gt(py, 205))) yo += step;
    xo = xo < 0 ? 0 : (xo > kMaxX ? kMaxX : xo);
    yo = yo < 0 ? 0 : (yo > kMaxY ? kMaxY : yo);
    kit::Set(self, V::x_offset, xo);
    kit::Set(self, V::y_offset, yo);

    // The pointer in sheet pixels.
    const double mx = kit::Get(self, V::mouse_x).Real() - kit::Get(self, V::view_xview, 0).Real() - kLeftEdge + xo;
    const double my = kit::Get(self, V::mouse_y).Real() - kit::Get(self, V::view_yview, 0).Real() - kTopEdge + yo;
    const double cx = std::floor(mx / 16) * 16, cy = std::floor(my / 16) * 16;
    if (kit::Eq(kit::Get(self, V::mtt_mode), 0)) {
        kit::Set(self, V::cell_x, cx);
        kit::Set(self, V::cell_y, cy);
    } else {
        // A drag grows right and down of its first cell only.
        kit::Set(self, V::mtt_x, std::max(1.0, (cx - kit::Get(self, V::cell_x).Real()) / 16 + 1));
        kit::Set(self, V::mtt_y, std::max(1.0, (cy - kit::Get(self, V::cell_y).Real()) / 16 + 1));
    }

    if (!onSheet) {
        kit::Set(self, V::mtt_mode, 0);
        kit::Set(self, V::mtt_x, 1);
        kit::Set(self, V::mtt_y, 1);
        return;
    }
    if (kit::Cond(kit::Call(B::mouse_check_button_released, self, other, kLeft)))
        HandOver(self, other);
    else if (kit::Cond(kit::Call(B::mouse_check_button_pressed, self, other, kLeft)))
        kit::Set(self, V::mtt_mode, 1);
}

// The frame, the sheet at the scroll, and over it the selection clipped to the viewport. The
// drawing colour is left green.
void qvl_Object_obj_ewindow_tile_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    kit::Call(B::draw_sprite_ext, self, other, R::spr_editor_tilemenu, 0, vx + 13, vy + 63, 1, 1, 0, kWhite, 0.7);
    const kit::Value xo = kit::Get(self, V::x_offset), yo = kit::Get(self, V::y_offset);
    kit::Call(B::draw_background_part, self, other, R::bg_tiles, xo, yo, 352, 136, vx + kLeftEdge, vy + kTopEdge);
    if (!OnSheet()) return;
    kit::Call(B::draw_set_colour, self, other, kGreen);
    kit::Call(B::draw_set_alpha, self, other, 0.4);
    const double left = vx + kLeftEdge + kit::Get(self, V::cell_x).Real() - xo.Real();
    const double top = vy + kTopEdge + kit::Get(self, V::cell_y).Real() - yo.Real();
    const double right = left + 16 * kit::Get(self, V::mtt_x).Real() - 1;
    const double bottom = top + 16 * kit::Get(self, V::mtt_y).Real() - 1;
    kit::Call(B::draw_rectangle, self, other, std::max(left, vx + kLeftEdge), std::max(top, vy + kTopEdge),
              std::min(right, vx + kRightEdge), std::min(bottom, vy + kBottomEdge), 0);
    kit::Call(B::draw_set_alpha, self, other, 1);
}

// The next tile palette opens where this one was scrolled to.
void qvl_Object_obj_ewindow_tile_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::SetOf(R::obj_editor, V::t_x, kit::Get(self, V::x_offset));
    kit::SetOf(R::obj_editor, V::t_y, kit::Get(self, V::y_offset));
}
