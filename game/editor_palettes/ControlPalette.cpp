// The control palette: the player's four starts, the checkpoint, the two goals and the autoscroller,
// the first eight object types of the level format, in one row of icon buttons. A pick becomes a
// placement cursor; every click closes the window.
#include "editor_palettes/Palette.h"
#include "level/Level_Build.h"
#include "level/Level_Names.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {
constexpr int kEntries = 8;
}  // namespace

void qvl_Object_obj_ewindow_control_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    for (int i = 0; i < kEntries; ++i)
        palette::AddButton(self, other, palette::EntryX(i), palette::EntryY(i), level::ObjectTypeName(i),
                           R::spr_editor_control_icons, i);
}

// Not the base's user event: the window closes on any note, after handing a name of its own (exact
// bytes) to a cursor.
void qvl_Object_obj_ewindow_control_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0);
    const kit::Value note = kit::Get(self, V::note);
    for (int i = 0; i < kEntries; ++i) {
        if (!kit::Eq(note, level::ObjectTypeName(i))) continue;
        palette::HandOver(self, other, note);
        break;
    }
    kit::Call(B::instance_destroy, self, other);
}
