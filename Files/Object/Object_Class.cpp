#include "Object/Object_Class.h"

#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"

CObject::CObject(int32_t index_) : index(index_) {}

CObject::~CObject() {
    MM_Free(name);
    MM_Free(physicsPoints);
    instances.Clear(0);
    instancesAll.Clear(0);
}

void CObject::SetName(const char* text) {
    MM_Free(name);
    name = text && *text ? ZKStrDup(text) : nullptr;
}

void CObject::SetPhysicsPoints(const PhysicsPoint* points, int32_t count) {
    MM_Free(physicsPoints);
    physicsPoints = nullptr;
    physicsPointCount = 0;
    if (points == nullptr || count < 1) return;
    physicsPoints = static_cast<PhysicsPoint*>(MM_Alloc(sizeof(PhysicsPoint) * static_cast<size_t>(count)));
    std::memcpy(physicsPoints, points, sizeof(PhysicsPoint) * static_cast<size_t>(count));
    physicsPointCount = count;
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

CObject* Object_Construct(int32_t index) { return new CObject(index); }

bool Object_ReadEntry(CObject*, const DataView& block, size_t record) { return block.Has(record, 4); }

bool Object_PrepareEvents(CObject*) { return true; }
