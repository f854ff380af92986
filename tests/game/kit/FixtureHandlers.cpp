// The kit fixture's handlers and script, written with the kit as the game's own are.
#include "Fixture.h"

#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"

namespace fixture {
// Appended to in the order handlers run and never cleared here; the tests clear it before each
// phase they check, since it lasts across tests.
std::vector<std::string> g_events;
CInstance* g_scriptSelf = nullptr;
CInstance* g_scriptOther = nullptr;

namespace {
// Records the object index rather than the instance id, so two instances of one object log the
// same text; self must not be null.
void Record(const char* what, CInstance* self) { g_events.push_back(std::string(what) + " " + std::to_string(self->object_index)); }
}  // namespace
}  // namespace fixture

using fixture::Record;

// An object without its own Create, such as obj_leaf in the tests, reaches this one through
// inheritance and logs its own object index.
void qvl_Object_obj_base_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("Create", self);
}
// Other event 4 is logged as RoomStart, the name the tests expect.
void qvl_Object_obj_base_Other_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("RoomStart", self);
}
void qvl_Object_obj_base_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("Step", self);
}
void qvl_Object_obj_base_Step_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("EndStep", self);
}
void qvl_Object_obj_base_Draw_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("Draw", self);
}
void qvl_Object_obj_base_Draw_64(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("DrawGUI", self);
}
// User event 0 lands on Other 10 and user event 3 on Other 13; the tests also reach Other 13
// through a plain perform of event type 7, number 13.
void qvl_Object_obj_base_Other_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("base", self);
}
void qvl_Object_obj_base_Other_13(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("user3", self);
}
void qvl_Object_obj_base_Mouse_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("press", self);
}
// Logging before climbing to the parent is what makes the order leaf, mid, base; swapping the two
// lines reverses it.
void qvl_Object_obj_mid_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Record("mid", self);
    kit::EventInherited(self, other);
}
void qvl_Object_obj_leaf_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Record("leaf", self);
    kit::EventInherited(self, other);
}

void qvl_Object_obj_logger_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("Create", self);
}
void qvl_Object_obj_logger_Other_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("RoomStart", self);
}
// Also reports the keys the tests press: Enter pressed, and key 16 held.
void qvl_Object_obj_logger_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Record("Step", self);
    // Key 13 counts only in the step after its press, key 16 in every step it is held; Cond holds
    // only for numbers above one half.
    if (kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, 13))) Record("enter", self);
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, 16))) Record("shift", self);
}
void qvl_Object_obj_logger_Step_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("EndStep", self);
}
void qvl_Object_obj_logger_Draw_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("Draw", self);
}
void qvl_Object_obj_logger_Draw_64(CInstance* self, CInstance*) {
    QVL_TRACE();
    Record("DrawGUI", self);
}

// Answers its argument count; notes the self and other it ran with.
RValue& qvl_Script_scr_find(CInstance* self, CInstance* other, RValue& result, int argc, RValue**) {
    QVL_TRACE();
    fixture::g_scriptSelf = self;
    fixture::g_scriptOther = other;
    // The incoming result is released before it is overwritten, so nothing it held is kept.
    RValue_Free(&result);
    // argc counts every argument passed, of any kind: a call with 1, "two" and 3 answers 3.
    result = RValue_MakeReal(argc);
    return result;
}
