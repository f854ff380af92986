#include "Run/Run_Event.h"

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"

int event_type = 0;
int event_number = 0;
int event_object = 0;
int event_action = 0;
const char* event_shader_name = nullptr;

void Instance_PerformEvent(CInstance* self, CInstance* other, int type, int number) {
    if (!self || !self->objectDef) return;
    const CObject* owner = nullptr;
    CompiledEventFn handler = Object_FindEvent(self->objectDef, type, number, &owner);
    if (!handler) return;
    const int savedType = event_type, savedNumber = event_number, savedObject = event_object;
    event_type = type;
    event_number = number;
    event_object = owner->index;
    handler(self, other);
    event_type = savedType;
    event_number = savedNumber;
    event_object = savedObject;
}
