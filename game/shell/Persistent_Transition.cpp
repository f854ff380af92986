// The game controller's freeze frame: every room change, and every jump to another place of the same
// section, freezes the last picture, darkens it and fades the new scene in while the other instances
// are held still. The same machinery runs the two logos of the first room.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// The view-sized top-left part of the application surface as last drawn, kept as a background.
kit::Value Snapshot(CInstance* self, CInstance* other) {
    return kit::Call(B::background_create_from_surface, self, other, kit::Get(self, V::application_surface), 0, 0,
                     kit::Get(self, V::view_wview, 0), kit::Get(self, V::view_hview, 0), 0, 0);
}

void DeleteSnapshot(CInstance* self, CInstance* other) {
    const kit::Value back = kit::Get(self, V::back);
    if (kit::Cond(kit::Call(B::background_exists, self, other, back))) kit::Call(B::background_delete, self, other, back);
}

// The logo alarms act only in the logo room: a room change during the logos (the Alt+R reset) must
// not freeze, restart or sound in the room it led to.
bool InLogoRoom(CInstance* self) { return kit::Eq(kit::Get(self, V::room), R::rm_logo); }

}  // namespace

// Freeze now: a second call during a freeze keeps the first picture and restarts the count.
void qvl_Object_obj_persistent_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::mode), 0)) {
        kit::Set(self, V::back, Snapshot(self, other));
        kit::Call(B::part_system_automatic_update, self, other, 1, 0);
        kit::Call(B::instance_deactivate_all, self, other, 1);
    }
    kit::Set(self, V::done, 0);
    kit::Set(self, V::mode, 1);
    kit::Set(self, V::alarm, 30, 0);
}

// Room End: the last frame of the room being left becomes the picture.
void qvl_Object_obj_persistent_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::mode, 1);
    DeleteSnapshot(self, other);
    kit::Set(self, V::back, Snapshot(self, other));
    kit::Set(self, V::alarm, 1, 1);
}

// Room Start: after a room change the freeze goes on in the new room.
void qvl_Object_obj_persistent_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::mode), 1)) kit::EventUser(self, other, 0);
}

// The first step in the new room: everything is held but the controller and the intro card.
void qvl_Object_obj_persistent_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_deactivate_all, self, other, 1);
    kit::Call(B::instance_activate_object, self, other, R::obj_vorlostart);
}

// End of the freeze: the scene fades in, unless the intro card is there to take over.
void qvl_Object_obj_persistent_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::mode, 0);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlostart))) {
        kit::Set(self, V::done, 0);
        kit::Call(B::instance_activate_all, self, other);
        kit::Call(B::part_system_automatic_update, self, other, 1, 1);
    }
    DeleteSnapshot(self, other);
}

// The logo step: freeze on the first logo, or leave for the title once the second one shows.
void qvl_Object_obj_persistent_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!InLogoRoom(self)) return;
    if (kit::Eq(kit::Get(self, V::view_xview, 0), 384)) {
        kit::Call(B::room_goto, self, other, R::rm_title);
        return;
    }
    kit::EventUser(self, other, 0);
    kit::Set(self, V::alarm, 30, 6);
}

// The second logo, behind the freeze.
void qvl_Object_obj_persistent_Alarm_6(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!InLogoRoom(self)) return;
    kit::Set(self, V::view_xview, 384, 0);
    kit::Call(B::audio_play_sound, self, other, R::snd_1up, 0, 0);
    kit::Set(self, V::alarm, 150, 4);
}

// The skip watch: Enter (without Alt) ends the logo showing now; the watch ends with the logo room.
void qvl_Object_obj_persistent_Alarm_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!InLogoRoom(self)) return;
    if (kit::Gt(kit::Get(self, V::alarm, 4), 1) && kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, 13)) &&
        !kit::Cond(kit::Call(B::keyboard_check, self, other, 18))) {
        kit::Set(self, V::alarm, 1, 4);
        kit::Call(B::audio_stop_all, self, other);
    }
    kit::Set(self, V::alarm, 1, 7);
}
