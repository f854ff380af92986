#include "Object/Object_Main.h"

#include "Object/Object_Class.h"
#include "Platform/Hash.h"
#include "Runner/Runner_Console.h"

namespace {
CHash<CObject>* g_objects = nullptr;
}

const char* Object_GetName(int index) {
    CObject* object = Object_Lookup(index);
    return object && object->name ? object->name : "<undefined>";
}

CObject* Object_Lookup(int index) {
    if (index < 0 || !g_objects) return nullptr;
    return g_objects->Find(index);
}

bool Object_Exists(int index) { return Object_Lookup(index) != nullptr; }

void Object_Insert(CObject* object) {
    if (!g_objects) Object_Init();
    g_objects->DeleteWith(object->index, kDisposeDelete);
    g_objects->Insert(object->index, object);
}

void Object_Init() {
    Objects_Free();
    g_objects = new CHash<CObject>(512);
}

void Objects_Free() {
    if (!g_objects) return;
    g_objects->Clear(kDisposeDelete);
    delete g_objects;
    g_objects = nullptr;
}

bool Object_Load(const DataView&, size_t, size_t) { return true; }

bool Object_Prepare() {
    // Definitions carry no code to compile yet: preparing them is counting them.
    dbg_csol->Output("Preparing %d objects:\n", g_objects ? g_objects->count : 0);
    return true;
}
