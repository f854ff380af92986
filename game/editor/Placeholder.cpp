// The placeholders of a section's entries in the editor: an object, a marker or a modifier standing
// on its cell and drawing the look its look script gave it (a main sprite with its offsets and
// mirroring, then up to `a_l` parts). A modifier with a text shows that text instead while the
// pointer rests on its cell. A look without a sprite (a name the look scripts do not know, as a
// level written elsewhere may hold) shows a red outline of its cell, so it can be seen and erased.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kWhite = 0xFFFFFF, kRed = 255, kBlack = 0;
constexpr int kPart = 32000;   // a two-dimensional index: row * 32000 + column

bool SpriteExists(CInstance* self, CInstance* other, const kit::Value& sprite) {
    return sprite.IsNumber() && kit::Cond(kit::Call(B::sprite_exists, self, other, sprite));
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
// from the placeholder's position.
void qvl_Object_obj_editor_placeparent_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Get(self, V::x).Real(), y = kit::Get(self, V::y).Real();
    const kit::Value sprite = kit::Get(self, V::sprite_index);
    if (SpriteExists(self, other, sprite)) {
        kit::Call(B::draw_sprite_ext, self, other, sprite, kit::Get(self, V::image_index),
                  x + kit::Get(self, V::x_offset).Real(), y + kit::Get(self, V::y_offset).Real(), kit::Get(self, V::x_direct),
                  kit::Get(self, V::y_direct), kit::Get(self, V::image_angle), kit::Get(self, V::image_blend),
                  kit::Get(self, V::image_alpha));
    } else {
        const kit::Value found = kit::Call(B::draw_get_colour, self, other);
        kit::Call(B::draw_set_colour, self, other, kRed);
        kit::Call(B::draw_rectangle, self, other, x, y, x + 15, y + 15, 1);
        kit::Call(B::draw_set_colour, self, other, found);
    }
    const kit::Value count = kit::Get(self, V::a_l);
    for (int i = 0; kit::Lt(i, count); ++i) {
        const kit::Value part = kit::Get(self, V::a_s, i * kPart);
        if (!SpriteExists(self, other, part)) continue;
        kit::Call(B::draw_sprite_ext, self, other, part, kit::Get(self, V::a_s, i * kPart + 1),
                  x + kit::Get(self, V::a_s, i * kPart + 2).Real(), y + kit::Get(self, V::a_s, i * kPart + 3).Real(), 1, 1,
                  0, kWhite, kit::Get(self, V::a_s, i * kPart + 4));
    }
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
