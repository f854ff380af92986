#include "Object/Object_Class.h"

#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"

CObject::CObject(int32_t index_) : index(index_) {}

CObject::~CObject() {
    MM_Free(name);
    instances.Clear(0);
    instancesAll.Clear(0);
}

void CObject::SetName(const char* text) {
    MM_Free(name);
    name = text && *text ? ZKStrDup(text) : nullptr;
}

void Object_AddInstance(CObject* object, CInstance* instance) {
    if (!object) return;
    object->instances.Add(instance);
    for (CObject* o = object; o; o = o->parent) o->instancesAll.Add(instance);
}

void Object_RemoveInstance(CObject* object, CInstance* instance) {
    if (!object) return;
    object->instances.Remove(instance);
    for (CObject* o = object; o; o = o->parent) o->instancesAll.Remove(instance);
}

void Object_ClearInstanceLists(CObject* object) {
    object->instances.Clear(0);
    object->instancesAll.Clear(0);
}
