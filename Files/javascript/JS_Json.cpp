#include "javascript/JS_Json.h"

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Support.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Object.h"

void JS_ObjectToJson(ZKObjectBase* object, std::vector<JSMember>* members) {
    members->clear();
    if (!object) return;
    if (object->slots && !JS_HasElementStore(object)) {
        for (int id = 0; id < object->FixedSlotCount(); ++id) {
            const RValue* v = &object->slots[id];
            const char* name = RValue_Kind(v) != VALUE_UNSET ? JS_SlotName(object, id) : nullptr;
            if (name && !JS_IsInternalName(name)) members->push_back(JSMember{name, v});
        }
        return;
    }
    bool enumerableOnly = g_ScriptObjectsInUse && object->getOwnProperty;
    JSPropertyIterator it;
    JS_PropertyIterator_Init(&it, object, enumerableOnly ? JS_ATTR_ENUMERABLE : 0);
    it.state = object->slotMap ? 0 : 2;   // members do not depend on the object's slot count
    const char* name;
    while (JS_PropertyIterator_Next(&it, &name)) {
        const RValue* slot = nullptr;
        if (it.state == 1) {
            ZKObjectBase* elements = JS_ElementsOf(object);
            slot = elements ? &elements->slots[it.position - 1] : nullptr;
        } else {
            // The found property is the own slot: the iterator's value was a view of it.
            RValue found;
            JS_FindProperty(object, &found, name);
            slot = RValue_Kind(&found) != VALUE_UNSET ? object->FindSlotByName(name) : nullptr;
        }
        if (slot) members->push_back(JSMember{name, slot});
    }
    JS_PropertyIterator_Release(&it);
}
