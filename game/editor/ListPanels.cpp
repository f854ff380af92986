// The list panels of a section's music and background. A choice takes effect at once (the editor's
// own music and background are the preview) and is stored in the section's map only when it
// changes what is heard or shown; then the panel closes, as on CLOSE.
#include "editor/Editor_ListPanel.h"
#include "level/Level_Build.h"
#include "level/Level_Names.h"
#include "qvl_resources.h"

namespace editor {

void BuildListPanel(CInstance* self, CInstance* other, int frame, int count, const char* (*name)(int), int icons) {
    kit::EventInherited(self, other);
    kit::Set(self, V::image_index, frame);
    const kit::Value me = kit::Get(self, V::id);
    for (int i = 0; i < count; ++i) {
        const kit::Value b = kit::Create(self, other, 13 + 24 * (i % 15), 63 + 24 * (i / 15), R::obj_button);
        kit::SetOf(b.Int(), V::notifyto, me);
        kit::SetOf(b.Int(), V::text, kit::Value(name(i)));
        kit::SetOf(b.Int(), V::notify, kit::Value(name(i)));
        kit::SetOf(b.Int(), V::image, icons);
        kit::SetOf(b.Int(), V::frame, i);
    }
}

}  // namespace editor

namespace {

constexpr int kNoMusic = 44;

void Heard(CInstance* self, CInstance* other) { kit::Call(B::audio_play_sound, self, other, R::snd_correct, 0, 0); }

void Store(CInstance* self, CInstance* other, const char* key, const kit::Value& note) {
    kit::Call(B::ds_map_replace, self, other, kit::GetOf(R::obj_editor, V::section_data), key, note);
}

}  // namespace

void qvl_Object_obj_ewindow_music_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    editor::BuildListPanel(self, other, 2, level::MusicCount(), level::MusicName, R::spr_editor_music_icons);
}

// The old track stops and the new one loops at the section music's priority; choosing what
// already plays neither restarts it nor rewrites the map.
void qvl_Object_obj_ewindow_music_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Heard(self, other);
    const kit::Value note = kit::Get(self, V::note);
    if (!kit::Eq(note, "CLOSE")) {
        const kit::Value old = kit::GetOf(R::obj_editor, V::music);
        const kit::Value now = kit::CallScript(qvl_Script_scr_gen_music, self, other, note);
        kit::SetOf(R::obj_editor, V::music, now);
        if (kit::Ne(now, old)) {
            Store(self, other, "MUSIC", note);
            kit::Call(B::audio_stop_sound, self, other, old);
            if (kit::Ne(now, kNoMusic)) kit::Call(B::audio_play_sound, self, other, now, 99, 1);
        }
    }
    kit::Call(B::instance_destroy, self, other);
}

void qvl_Object_obj_ewindow_background_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    editor::BuildListPanel(self, other, 1, level::BackgroundCount(), level::BackgroundName,
                           R::spr_editor_background_icons);
}

// Slot 0 shows the choice. An animated background gets one animator of its own, made after the slot
// holds its first frame (the animator picks its sequence from it); every older animator goes first.
void qvl_Object_obj_ewindow_background_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Heard(self, other);
    const kit::Value note = kit::Get(self, V::note);
    if (!kit::Eq(note, "CLOSE")) {
        const kit::Value old = kit::Get(self, V::background_index, 0);
        const kit::Value now = kit::CallScript(qvl_Script_scr_gen_background, self, other, note);
        kit::Set(self, V::background_index, now, 0);
        if (kit::Ne(now, old)) {
            CInstance* s = self;
            CInstance* o = other;
            kit::With(s, o, R::obj_bganimator, [&] { kit::Call(B::instance_destroy, s, o); });
            for (int first : {R::bg_starrynight_0, R::bg_ice_0, R::bg_waterfall_0, R::bg_forest_0})
                if (kit::Eq(now, first)) kit::Create(self, other, 0, 0, R::obj_bganimator);
            Store(self, other, "BACKGROUND", note);
        }
    }
    kit::Call(B::instance_destroy, self, other);
}
