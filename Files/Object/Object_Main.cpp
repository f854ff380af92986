#include "Object/Object_Main.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Code/Code_ChunkList.h"
#include "Object/Object_Class.h"
#include "Platform/Hash.h"
#include "Run/Run_Event.h"
#include "Runner/Runner_Console.h"

namespace {
CHash<CObject>* g_objects = nullptr;

// The per-event lists as one block: list k = type * 256 + number holds items[start[k] .. start[k + 1]).
struct EventLists {
    std::vector<int32_t> start;
    std::vector<int32_t> items;
};

struct EventListState {
    EventLists* current;
    std::vector<EventLists*>* retired;   // replaced while a walk was on them
    int walks;
};
EventListState g_eventLists;

bool EventOk(int type, int number) {
    return type >= 0 && type < kEventTypeCount && number >= 0 && number < kEventNumberCount;
}

void FreeRetired() {
    if (!g_eventLists.retired) return;
    for (EventLists* l : *g_eventLists.retired) delete l;
    delete g_eventLists.retired;
    g_eventLists.retired = nullptr;
}

void ReleaseEventLists() {
    delete g_eventLists.current;
    g_eventLists.current = nullptr;
    if (g_eventLists.walks == 0) FreeRetired();
}

// Ancestors are followed at most this far, so a parent loop cannot hang a lookup.
constexpr int kMaxParentDepth = 4096;
int g_objectCount = 0;

// Calls fn(object) for every definition in table order until it answers false.
template <typename Fn>
bool ForEachObject(Fn fn) {
    if (!g_objects) return true;
    CHashIterator<CObject> it(g_objects);
    for (CObject* o = it.First(); !it.Done(); o = it.Next())
        if (o != nullptr && !fn(o)) return false;
    return true;
}

// True when walking up from the object meets a definition twice.
bool InParentCycle(const CObject* object) {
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
    ForEachObject([&](CObject* o) {
        if (o->name == nullptr || std::strcmp(o->name, name) != 0) return true;
        found = o->index;
        return false;
    });
    return found;
}

void Object_Insert(CObject* object) {
    if (!g_objects) Object_Init();
    g_objects->DeleteWith(object->index, kDisposeDelete);
    g_objects->Insert(object->index, object);
    if (object->index >= g_objectCount) g_objectCount = object->index + 1;
}

void Object_Init() {
    Object_Free();
    g_objects = new CHash<CObject>(512);
}

void Object_Free() {
    g_objectCount = 0;
    ReleaseEventLists();
    if (!g_objects) return;
    g_objects->Clear(kDisposeDelete);
    delete g_objects;
    g_objects = nullptr;
}

void Object_SetEvent(CObject* object, int type, int number, CompiledEventFn handler) {
    if (!object || !EventOk(type, number)) return;
    auto& events = object->events;
    auto it = std::find_if(events.begin(), events.end(),
                           [&](const CObject::OwnEvent& e) { return e.type == type && e.number == number; });
    if (it != events.end()) {
        if (handler) it->handler = handler;
        else events.erase(it);
    } else if (handler) {
        events.push_back(CObject::OwnEvent{type, number, handler});
    }
}

CompiledEventFn Object_GetOwnEvent(const CObject* object, int type, int number) {
    if (!object) return nullptr;
    for (const CObject::OwnEvent& e : object->events)
        if (e.type == type && e.number == number) return e.handler;
    return nullptr;
}

CompiledEventFn Object_FindEvent(const CObject* object, int type, int number, const CObject** owner) {
    int depth = 0;
    for (const CObject* o = object; o && depth < kMaxParentDepth; o = o->parent, ++depth)
        if (CompiledEventFn fn = Object_GetOwnEvent(o, type, number)) {
            if (owner) *owner = o;
            return fn;
        }
    return nullptr;
}

bool Object_HasEvent(const CObject* object, int type, int number) {
    return Object_FindEvent(object, type, number) != nullptr;
}

void Object_RebuildEventLists() {
    auto lists = std::make_unique<EventLists>();
    const int listCount = kEventTypeCount * kEventNumberCount;
    lists->start.assign(listCount + 1, 0);
    std::vector<CObject*> objects;
    if (g_objects) {
        CHashIterator<CObject> it(g_objects);
        for (CObject* o = it.First(); o; o = it.Next()) objects.push_back(o);
    }
    std::sort(objects.begin(), objects.end(), [](const CObject* a, const CObject* b) { return a->index < b->index; });
    // Each object once per event it handles, its own or inherited.
    std::vector<std::vector<int32_t>> perList(listCount);
    for (CObject* o : objects) {
        int depth = 0;
        for (const CObject* a = o; a && depth < kMaxParentDepth; a = a->parent, ++depth)
            for (const CObject::OwnEvent& e : a->events) {
                std::vector<int32_t>& l = perList[e.type * kEventNumberCount + e.number];
                if (l.empty() || l.back() != o->index) l.push_back(o->index);
            }
    }
    for (int k = 0; k < listCount; ++k) {
        lists->start[k + 1] = lists->start[k] + static_cast<int32_t>(perList[k].size());
        lists->items.insert(lists->items.end(), perList[k].begin(), perList[k].end());
    }
    if (g_eventLists.current && g_eventLists.walks > 0) {
        if (!g_eventLists.retired) g_eventLists.retired = new std::vector<EventLists*>;
        g_eventLists.retired->push_back(g_eventLists.current);
    } else {
        delete g_eventLists.current;
    }
    g_eventLists.current = lists.release();
}

int Object_EventListCount(int type, int number) {
    const EventLists* l = g_eventLists.current;
    if (!l || !EventOk(type, number)) return 0;
    int k = type * kEventNumberCount + number;
    return l->start[k + 1] - l->start[k];
}

ObjectEventWalk::ObjectEventWalk(int type, int number) : m_items(nullptr), m_count(0) {
    ++g_eventLists.walks;
    const EventLists* l = g_eventLists.current;
    if (!l || !EventOk(type, number)) return;
    int k = type * kEventNumberCount + number;
    m_items = l->items.data() + l->start[k];
    m_count = l->start[k + 1] - l->start[k];
}

ObjectEventWalk::~ObjectEventWalk() {
    if (--g_eventLists.walks == 0) FreeRetired();
}

bool Object_Load(const DataView& block, size_t offset, size_t length) {
    Object_Init();
    const bool ok = ChunkList_Walk(
        block, offset, length, [](int32_t n) { g_objectCount = n; },
        [&](int32_t i, size_t record, const char* name) {
            CObject* object = Object_Construct(i);
            object->SetName(name);
            g_objects->Insert(i, object);
            return Object_ReadEntry(object, block, record);
        });
    Object_LinkParents();
    return ok;
}

bool Object_IsParentIndex(int32_t index) { return static_cast<uint32_t>(index) <= 99999u; }

void Object_LinkParents() {
    ForEachObject([](CObject* o) {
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
    const bool prepared = ForEachObject([](CObject* o) {
        dbg_csol->Output("\tObjects %d: %s\n", o->index, Object_GetName(o->index));
        event_object = o->index;
        return Object_PrepareEvents(o);
    });
    if (!prepared) return false;
    Object_LinkParents();
    // A definition that is its own ancestor would send every walk up the parents round for ever.
    const bool acyclic = ForEachObject([](CObject* o) {
        if (!InParentCycle(o)) return true;
        dbg_output_csol->Output("Object %d (%s) is its own ancestor\n", o->index, Object_GetName(o->index));
        return false;
    });
    if (!acyclic) return false;
    Object_RebuildEventLists();
    return true;
}

void Object_FreeEventLists() { ReleaseEventLists(); }
