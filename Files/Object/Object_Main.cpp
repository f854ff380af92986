/*
 * Keeps the object-definition registry: a hash table keyed by index, a slot count, and a separate
 * array of deleted definitions that stay allocated until Object_Free. Load and Add make
 * definitions through Object_Construct. Delete moves a definition from the table to the deleted
 * array and rebuilds the event lists. Object_Prepare prepares each definition's events, links
 * parents and rejects any parent cycle before the per-event lists are built, so those lists are
 * only built over chains that end.
 */
#include "Object/Object_Main.h"

#include <cstdio>
#include <cstring>

#include "Code/Code_ChunkList.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Services/Console.h"

namespace {
CHash<CObject>* g_objects = nullptr;
// One past the highest index ever inserted or added; deletion never lowers it.
int g_objectCount = 0;
// Deleted definitions, freed with the registry.
CObject** g_deleted = nullptr;
// Length of g_deleted; it grows by one with each Object_Delete.
int g_deletedCount = 0;

// Calls fn(object) for every definition in table order until it answers false.
template <typename Fn>
bool ForEachObject(Fn fn) {
    // With no table yet, the walk visits nothing and counts as complete.
    if (!g_objects) return true;
    CHashIterator<CObject> it(g_objects);
    // Null entries are skipped, and the walk stops as soon as fn answers false.
    for (CObject* o = it.First(); !it.Done(); o = it.Next())
        if (o != nullptr && !fn(o)) return false;
    return true;
}

// True when walking up from the object meets a definition twice.
bool InParentCycle(const CObject* object) {
    // Two walkers climb the parents, fast by two and slow by one per round; on a cycle they meet,
    // and on a chain fast reaches a definition without a parent. For A→B→A: the first round gives
    // slow B and fast A, the second gives slow A and fast A, so the result is true.
    const CObject* slow = object;
    const CObject* fast = object;
    while (fast != nullptr && fast->parent != nullptr) {
        slow = slow->parent;
        fast = fast->parent->parent;
        if (slow == fast) return true;
    }
    return false;
}
}  // namespace

const char* Object_GetName(int index) {
    CObject* object = Object_Lookup(index);
    return object && object->name ? object->name : "<undefined>";
}

CObject* Object_Lookup(int index) {
    if (index < 0 || !g_objects) return nullptr;
    return g_objects->Find(index);
}

bool Object_Exists(int index) { return Object_Lookup(index) != nullptr; }

int Object_GetCount() { return g_objectCount; }

int Object_FindByName(const char* name) {
    int found = -1;
    if (name == nullptr) return found;
    // Stops at the first match in table order; found stays -1 when none matches.
    ForEachObject([&](CObject* o) {
        if (o->name == nullptr || std::strcmp(o->name, name) != 0) return true;
        found = o->index;
        return false;
    });
    return found;
}

void Object_Insert(CObject* object) {
    if (!g_objects) Object_Init();
    // Any definition already under this index is taken out with kDisposeDelete first, so the table
    // never holds two at one index.
    g_objects->DeleteWith(object->index, kDisposeDelete);
    g_objects->Insert(object->index, object);
    // The count only grows: inserting 7 into a count of 3 makes it 8, while inserting 2 leaves it
    // at 3.
    if (object->index >= g_objectCount) g_objectCount = object->index + 1;
}

void Object_Init() {
    // Also frees any previous table, its definitions and the deleted array, so Init serves as a
    // reset.
    Object_Free();
    g_objects = new CHash<CObject>(512);
}

void Object_Free() {
    g_objectCount = 0;
    // Deleted definitions are destroyed only here, since instances and children may still point at
    // them until then.
    for (int i = 0; i < g_deletedCount; ++i) {
        Object_Destruct(g_deleted[i]);
    }
    MM_Free(g_deleted);
    g_deleted = nullptr;
    g_deletedCount = 0;
    // The deleted array is emptied even when no table exists.
    if (!g_objects) return;
    g_objects->Clear(kDisposeDelete);
    delete g_objects;
    g_objects = nullptr;
}

int Object_Add() {
    if (!g_objects) Object_Init();
    // The new index is the count, so Add never reuses a deleted index or a slot the chunk left
    // empty.
    const int index = g_objectCount;
    CObject* object = Object_Construct(index);
    char name[32];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    Object_SetName(object, name);
    g_objects->Insert(index, object);
    g_objectCount = index + 1;
    return index;
}

bool Object_Delete(int index) {
    CObject* object = Object_Lookup(index);
    if (object == nullptr) return false;
    // Removed from the table without disposing it, because the record moves into g_deleted.
    g_objects->Delete(index);
    // The array grows by one entry per deletion.
    g_deleted = static_cast<CObject**>(MM_Realloc(g_deleted, sizeof(CObject*) * static_cast<size_t>(g_deletedCount + 1)));
    g_deleted[g_deletedCount++] = object;
    // The lists are rebuilt so that none still names the deleted object.
    Object_RebuildEventLists();
    return true;
}

namespace {
// Cleared by Object_Load before reading; otherwise it changes only through Object_SetDataMarked.
bool g_dataMarked = false;
}  // namespace

bool Object_DataMarked() { return g_dataMarked; }
void Object_SetDataMarked(bool marked) { g_dataMarked = marked; }

bool Object_Load(const DataView& block, size_t offset, size_t length) {
    // A fresh registry, so a load replaces every definition held before.
    Object_Init();
    g_dataMarked = false;
    // The first callback receives the chunk's slot count; the second runs once per record and
    // stops the walk by returning false.
    const bool ok = ChunkList_Walk(
        block, offset, length, [](int32_t n) { g_objectCount = n; },
        [&](int32_t i, size_t record, const char* name) {
            // The object is inserted before its record is read, so it stays registered even when
            // reading fails. ReadEntry is given the slot count set by the first callback.
            CObject* object = Object_Construct(i);
            g_objects->Insert(i, object);
            const char* why = nullptr;
            const bool read = Object_ReadEntry(object, block, record, g_objectCount, &why);
            Object_SetName(object, name);
            // The name is set before this message, so the message can show it.
            if (!read) dbg_output_csol->Output("Object %d (%s): %s\n", i, Object_GetName(i), why);
            return read;
        });
    // Parents are linked even after a failed load, over whatever definitions were read.
    Object_LinkParents();
    return ok;
}

// The unsigned cast turns negatives into huge values, so one comparison rejects them along with
// anything above 99,999; for example, -100 becomes 4294967196.
bool Object_IsParentIndex(int32_t index) { return static_cast<uint32_t>(index) <= 99999u; }

void Object_LinkParents() {
    ForEachObject([](CObject* o) {
        // A definition whose index names no parent keeps its pointer as it is.
        if (!Object_IsParentIndex(o->parentIndex)) return true;
        if (CObject* parent = Object_Lookup(o->parentIndex)) o->parent = parent;
        return true;
    });
}

void Object_ClearAllInstanceLists() {
    ForEachObject([](CObject* o) {
        Object_ClearInstanceLists(o);
        return true;
    });
}

bool Object_Prepare() {
    dbg_csol->Output("Preparing %d objects:\n", g_objectCount);
    // event_object is set before each definition is prepared, and the walk stops at the first one
    // that fails.
    const bool prepared = ForEachObject([](CObject* o) {
        dbg_csol->Output("\tObjects %d: %s\n", o->index, Object_GetName(o->index));
        event_object = o->index;
        return Object_PrepareEvents(o);
    });
    if (!prepared) return false;
    // Parents are linked again after preparation, before the cycle check reads them.
    Object_LinkParents();
    // A definition that is its own ancestor would send every walk up the parents round for ever.
    const bool acyclic = ForEachObject([](CObject* o) {
        if (!InParentCycle(o)) return true;
        dbg_output_csol->Output("Object %d (%s) is its own ancestor\n", o->index, Object_GetName(o->index));
        return false;
    });
    if (!acyclic) return false;
    // Built only once every parent chain is known to end.
    Object_RebuildEventLists();
    return true;
}

