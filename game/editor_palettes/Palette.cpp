/*
 * Lays out and builds palette buttons and passes a pick on: positions use a 24-pixel pitch, each
 * button reports to its window, a pick becomes a cursor in the section's OBJECTS map, and a tab
 * switch clears entries for user event 1 to rebuild.
 */
#include "editor_palettes/Palette.h"

#include <cmath>

#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

// Entry 16 is column 1, row 1, so it sits at (37, 87).
double palette::EntryX(int i) { return 13 + 24 * (i % 15); }
double palette::EntryY(int i) { return 63 + 24 * std::floor(i / 15); }
// With two tabs, tab 0 sits at 301 and tab 1 at 325, one pitch each left of the close button at
// 349.
double palette::TabX(int k, int n) { return 349 - 24 * (n - k); }

kit::Value palette::AddButton(CInstance* window, CInstance* other, double x, double y, const char* name, int icon,
                              int frame) {
    const kit::Value b = kit::Create(window, other, x, y, R::obj_button);
    kit::SetOf(b.Int(), V::notifyto, kit::Get(window, V::id));
    kit::SetOf(b.Int(), V::text, kit::Value(name));
    kit::SetOf(b.Int(), V::notify, kit::Value(name));
    kit::SetOf(b.Int(), V::image, icon);
    kit::SetOf(b.Int(), V::frame, frame);
    return b;
}

kit::Value palette::HandOver(CInstance* window, CInstance* other, const kit::Value& name) {
    const kit::Value cursor = kit::Create(window, other, 0, 0, R::obj_editor_sticky);
    CInstance* s = window;
    CInstance* o = other;
    kit::With(s, o, cursor.Int(), [&] {
        kit::Set(s, V::mode, 0);
        kit::Set(s, V::o_name, name);
        const kit::Value section = kit::GetOf(R::obj_editor, V::section_data);
        kit::Set(s, V::current_map, kit::Call(B::ds_map_find_value, s, o, section, "OBJECTS"));
        // Inside the with, so the look lands on the new cursor.
        kit::CallScript(qvl_Script_scr_gen_object_editor, s, o, kit::Get(s, V::id), kit::Get(s, V::o_name));
    });
    return cursor;
}

void palette::SwitchTab(CInstance* window, CInstance* other, int tab) {
    kit::Set(window, V::tab, tab);
    CInstance* s = window;
    CInstance* o = other;
    kit::With(s, o, R::obj_button, [&] {
        // Any button below y 40 goes, whichever window made it; the close and tab buttons at 39
        // stay.
        if (kit::Gt(kit::Get(s, V::y), 40)) kit::Call(B::instance_destroy, s, o);
    });
    kit::EventUser(window, other, 1);
}
