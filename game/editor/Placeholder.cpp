// The placeholders of a section's entries in the editor: an object, a marker or a modifier standing
// on its cell and drawing the look its look script gave it (a main sprite with its offsets and
// mirroring, then up to `a_l` parts). A modifier with a text shows that text instead while the
// pointer rests on its cell. A look without a sprite (a name the look scripts do not know, as a
// level written elsewhere may hold) shows a red outline of its cell, so it can be seen and erased.
#include "editor/Editor_Look.h"

#include "Object/Instance.h"
#include "Sprite/Sprite_Registry.h"
#include "kit/Kit_Draw.h"
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kRed = 255, kBlack = 0;
using kit::kWhite;
constexpr int kPart = 32000;   // a two-dimensional index: row * 32000 + column

// Asked of the registry straight: this runs for every part of every placeholder in every frame.
bool SpriteExists(double sprite) { return sprite >= 0 && sprite < 2147483647.0 && Sprite_Exists(static_cast<int>(sprite)); }

// Cell (row, column) of a two-dimensional array value as a number; 0 outside it.
double Cell(const kit::Value& array, int row, int column) {
    const RValue* cell = RValue_ArrayCell(const_cast<RValue*>(array.get()), row * kPart + column);
    return cell ? RValue_GetReal(const_cast<RValue*>(cell)) : 0;
}

}  // namespace

void qvl_Object_obj_editor_placeparent_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::x_offset, 0);
    kit::Set(self, V::y_offset, 0);
    kit::Set(self, V::x_direct, 1);
    kit::Set(self, V::y_direct, 1);
    kit::Set(self, V::a_l, 0);
}

// The parts ignore the main sprite's transform: scale 1, no rotation, white, their own alpha, offset
// from the instance's position.
void editor::DrawLook(CInstance* self, CInstance* other, bool outline) {
    // The instance's own drawing fields are read straight (this runs for every placeholder every frame);
    // the blend colour through its variable, which gives it in the script's byte order.
    const double x = self->x, y = self->y;
    if (SpriteExists(self->sprite_index)) {
        kit::DrawSpriteExt(B::draw_sprite_ext, self, self->sprite_index, self->image_index,
                           x + kit::Get(self, V::x_offset).Real(), y + kit::Get(self, V::y_offset).Real(),
                           kit::Get(self, V::x_direct).Real(), kit::Get(self, V::y_direct).Real(), self->image_angle,
                           kit::Get(self, V::image_blend).Real(), self->image_alpha);
    } else if (outline) {
        const kit::Value found = kit::Call(B::draw_get_colour, self, other);
        kit::Call(B::draw_set_colour, self, other, kRed);
        kit::Call(B::draw_rectangle, self, other, x, y, x + 15, y + 15, 1);
        kit::Call(B::draw_set_colour, self, other, found);
    }
    const kit::Value count = kit::Get(self, V::a_l);
    if (!kit::Lt(0, count)) return;
    // The parts' array read once; its rows from there.
    const kit::Value parts = kit::Get(self, V::a_s);
    for (int i = 0; kit::Lt(i, count); ++i) {
        const double part = Cell(parts, i, 0);
        if (!SpriteExists(part)) continue;
        kit::DrawSpriteExt(B::draw_sprite_ext, self, part, Cell(parts, i, 1), x + Cell(parts, i, 2), y + Cell(parts, i, 3), 1,
                           1, 0, kWhite, Cell(parts, i, 4));
    }
}

std::string editor::CellKey(CInstance* self, CInstance* other, double x, double y) {
    const kit::Value column = kit::Call(B::string, self, other, x / 16), row = kit::Call(B::string, self, other, y / 16);
    return std::string(column.Text() ? column.Text() : "") + "," + (row.Text() ? row.Text() : "");
}

void qvl_Object_obj_editor_placeparent_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    editor::DrawLook(self, other, true);
}

void qvl_Object_obj_editor_modifier_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::cc_text, kit::Value(""));
    kit::EventInherited(self, other);
}

// The text shows while the pointer rests on the cell and nothing covers the level; a message sits
// on a half-dark box. The colour is left white and the alpha 1 for the draws after it.
void qvl_Object_obj_editor_modifier_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value text = kit::Get(self, V::cc_text);
    const kit::Value ready = kit::GetOf(R::obj_editor, V::ready);
    const bool shows = kit::Ne(text, "") && ready.IsNumber() && kit::Eq(ready, 0) &&
                       kit::Eq(kit::Get(self, V::x), kit::GetOf(R::obj_editor, V::xx)) &&
                       kit::Eq(kit::Get(self, V::y), kit::GetOf(R::obj_editor, V::yy));
    if (!shows) {
        kit::EventInherited(self, other);
        return;
    }
    const double x = kit::Get(self, V::x).Real(), y = kit::Get(self, V::y).Real();
    const kit::Value font = kit::Get(self, V::cc_font);
    if (kit::Eq(font, kit::GetGlobal(V::messagefont))) {
        kit::Call(B::draw_set_colour, self, other, kBlack);
        kit::Call(B::draw_set_alpha, self, other, 0.5);
        kit::Call(B::draw_rectangle, self, other, x, y, x + 272, y + 80, 0);
        kit::Call(B::draw_set_alpha, self, other, 1);
    }
    kit::Call(B::draw_set_colour, self, other, kit::Get(self, V::image_blend));
    kit::Call(B::draw_set_font, self, other, font);
    kit::Call(B::draw_text, self, other, x, y, text);
    kit::Call(B::draw_set_colour, self, other, kWhite);
}
