// The message block: bumped from below like any block, it opens the message box with its text once
// it is back at rest; it can be read again a while after the box is closed.
#include "level_runtime/Parents.h"

using namespace parents;

// The parent's Create is repeated rather than inherited, with the text a message modifier replaces.
void qvl_Object_obj_messageblock_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::varmsg, kit::Value("No message has been set. Please give me a message modifier!"));
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::mysolid, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid));
}

// Back at rest: the box opens with this block's text. The box holds this block too, so the wait
// before the next bump (alarm 2) runs only once the box is closed.
void qvl_Object_obj_messageblock_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Play(self, other, R::snd_message);
    kit::Play(self, other, R::snd_hoohoo);
    const int box = kit::Create(self, other, 0, 0, R::obj_messagebox);
    kit::SetOf(box, V::varmsg, kit::Get(self, V::varmsg));
    kit::Set(self, V::alarm, 24, 2);
}

void qvl_Object_obj_messageblock_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}
