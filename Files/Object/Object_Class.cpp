/*
 * Manages object definitions. It creates, clears and destroys them; each construction and
 * destruction advances g_ObjectTableEpoch. It reads a definition's fields, physics settings and
 * event table from a data block record, and answers event lookups along the parent chain, with the
 * number of steps bounded by the object count. It keeps each object's two instance lists:
 * `instances` for this object alone, and `instancesAll` for it and every ancestor reached through
 * `parent`. Each list is paired with an InstanceNodeIndex, an open-addressing table that finds an
 * instance's first node without walking the list. Every change to `instancesAll` advances the
 * object's collision epoch.
 */
#include "Object/Object_Class.h"

#include <climits>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

uint64_t g_ObjectTableEpoch = 1;

CObject::CObject(int32_t index_) : index(index_) { ++g_ObjectTableEpoch; }

// Object_Clear runs first and frees the name, the events and the list nodes; the physics points
// are freed after it.
CObject::~CObject() {
    ++g_ObjectTableEpoch;
    Object_Clear(this);
    MM_Free(physicsPoints);
}

void CObject::SetName(const char* text) {
    MM_Free(name);
    // An empty string is treated like null, so the object is left with no name at all.
    name = text && *text ? ZKStrDup(text) : nullptr;
}

void CObject::SetPhysicsPoints(const PhysicsPoint* points, int32_t count) {
    MM_Free(physicsPoints);
    physicsPoints = nullptr;
    physicsPointCount = 0;
    if (points == nullptr || count < 1) return;
    // For example, a count of 3 allocates and copies 3 * sizeof(PhysicsPoint) bytes.
    physicsPoints = static_cast<PhysicsPoint*>(MM_Alloc(sizeof(PhysicsPoint) * static_cast<size_t>(count)));
    std::memcpy(physicsPoints, points, sizeof(PhysicsPoint) * static_cast<size_t>(count));
    physicsPointCount = count;
}

// --- the instance lists' node index ---------------------------------------------------------------------

size_t InstanceNodeIndex::Home(const CInstance* key) const {
    // The shift drops the low address bits, which alignment leaves mostly constant. The
    // multiplication by an odd constant spreads the rest, and the bits from 32 up are masked by
    // size - 1. This works only because the slot count is a power of two and never zero when it is
    // called.
    const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & (m_slots.size() - 1);
}

size_t InstanceNodeIndex::Find(const CInstance* key) const {
    size_t at = Home(key);
    while (m_slots[at].key != nullptr && m_slots[at].key != key) at = (at + 1) & (m_slots.size() - 1);
    return at;
}

void InstanceNodeIndex::Grow() {
    // The first growth makes 16 slots; each later one doubles. Live keys are rehashed into the new
    // array, and m_used stays the same.
    std::vector<Slot> old(m_slots.empty() ? 16 : m_slots.size() * 2, Slot{nullptr, nullptr, 0});
    old.swap(m_slots);
    for (const Slot& s : old)
        if (s.key != nullptr) m_slots[Find(s.key)] = s;
}

// Frees the slot and moves later slots of the run back where their search would stop short.
void InstanceNodeIndex::Erase(size_t at) {
    const size_t mask = m_slots.size() - 1;
    size_t next = (at + 1) & mask;
    while (m_slots[next].key != nullptr) {
        // Worked example, size 16, at = 5, next = 7: a home of 6 gives 1 < 2, so the slot stays; a
        // home of 4 gives 3 >= 2, so it moves into slot 5 and slot 7 becomes the new gap.
        const size_t home = Home(m_slots[next].key);
        // The slot may move to `at` when its home is not within (at, next].
        if (((next - home) & mask) >= ((next - at) & mask)) {
            m_slots[at] = m_slots[next];
            at = next;
        }
        next = (next + 1) & mask;
    }
    // The last gap of the run is freed.
    m_slots[at] = Slot{nullptr, nullptr, 0};
    --m_used;
}

void InstanceNodeIndex::Add(List& list, CInstance* instance) {
    List::Node* node = list.Add(instance);
    // Null entries are never indexed. Remove finds them with the list's own search.
    if (instance == nullptr) return;   // found by walking the list
    // Also creates the first 16 slots when the table is empty. With 16 slots and 12 keys, (12 + 1)
    // * 4 = 52 > 48, so the table grows. The test runs even when the instance is already a key.
    if ((m_used + 1) * 4 > m_slots.size() * 3) Grow();
    Slot& s = m_slots[Find(instance)];
    if (s.key == nullptr) {
        s = Slot{instance, node, 1};
        ++m_used;
    } else {
        // A repeated instance keeps its first node; only the count rises.
        ++s.count;
    }
}

bool InstanceNodeIndex::Remove(List& list, CInstance* instance) {
    if (instance == nullptr) return list.Remove(instance);
    // Guards Find against an empty table, whose mask would be meaningless.
    if (m_used == 0) return false;
    const size_t at = Find(instance);
    Slot& s = m_slots[at];
    if (s.key == nullptr) return false;
    List::Node* node = s.first;
    if (--s.count > 0) {
        // The count stays equal to the nodes holding the instance. So a later node holding it
        // exists, and the search starts after the node being removed.
        List::Node* later = node->next;
        while (later->item != instance) later = later->next;
        s.first = later;
    } else {
        Erase(at);
    }
    list.RemoveNode(node);
    return true;
}

// Releases the slots; the next Add starts again at 16.
void InstanceNodeIndex::Clear() {
    m_slots.clear();
    m_used = 0;
}

// --- instances ------------------------------------------------------------------------------------------

void Object_AddInstance(CObject* object, CInstance* instance) {
    if (!object) return;
    object->instancesNodes.Add(object->instances, instance);
    // Ancestors are followed through the `parent` pointer. Each one gains a node and a new
    // collision epoch.
    for (CObject* o = object; o; o = o->parent) {
        o->instancesAllNodes.Add(o->instancesAll, instance);
        Object_NoteCollisionChange(o);
    }
}

void Object_RemoveInstance(CObject* object, CInstance* instance) {
    if (!object) return;
    object->instancesNodes.Remove(object->instances, instance);
    for (CObject* o = object; o; o = o->parent) {
        // The epoch advances only for lists that actually lost a node.
        if (o->instancesAllNodes.Remove(o->instancesAll, instance)) Object_NoteCollisionChange(o);
    }
}

void Object_SetParent(CObject* object, CObject* parent) {
    // The instances of the object and of its descendants sit in every ancestor's `instancesAll`:
    // they leave the lists of the ancestors they lose and join those of the ancestors they gain, so
    // no list keeps an instance that is later freed through the new chain.
    std::vector<CInstance*> moved;
    // The collection stops at the first null item in the list.
    for (auto* node = object->instancesAll.first; node != nullptr && node->item != nullptr; node = node->next)
        moved.push_back(node->item);
    // This runs before `parent` changes, because the old chain is walked through that pointer.
    for (CInstance* instance : moved)
        for (CObject* o = object->parent; o; o = o->parent)
            if (o->instancesAllNodes.Remove(o->instancesAll, instance)) Object_NoteCollisionChange(o);
    object->parent = parent;
    // The index is kept in step with the pointer: -1 for no parent.
    object->parentIndex = parent ? parent->index : -1;
    for (CInstance* instance : moved)
        for (CObject* o = parent; o; o = o->parent) {
            o->instancesAllNodes.Add(o->instancesAll, instance);
            Object_NoteCollisionChange(o);
        }
}

void Object_ClearInstanceLists(CObject* object) {
    object->instances.Clear(0);
    object->instancesAll.Clear(0);
    object->instancesNodes.Clear();
    object->instancesAllNodes.Clear();
    // Emptying the list counts as a list change for cached collision boxes.
    Object_NoteCollisionChange(object);
}

CObject* Object_Construct(int32_t index) {
    CObject* object = new CObject(index);
    Object_Clear(object);
    object->index = index;
    object->parent = nullptr;
    return object;
}

// 0x12 is OBJECT_VISIBLE | OBJECT_IN_TREE.
void Object_Clear(CObject* object) {
    object->flags = 0x12;
    object->spriteIndex = -1;
    object->depth = 0;
    object->parentIndex = -1;
    object->maskIndex = -1;
    object->parent = nullptr;
    object->SetName(nullptr);
    for (std::vector<CEvent*>& list : object->events) {
        for (CEvent* e : list) delete e;
        // Swapping with an empty vector releases the capacity, not only the entries.
        std::vector<CEvent*>().swap(list);
    }
    Object_ClearInstanceLists(object);
}

void Object_Destruct(CObject* object) { delete object; }

void Object_SetName(CObject* object, const char* text) { object->SetName(text); }

// Takes ownership without copying; an empty string is kept as it is, unlike SetName.
void Object_TakeName(CObject* object, char* text) {
    MM_Free(object->name);
    object->name = text;
}

namespace {
// Reads an event list {u32 count, entry offsets}; each entry {u32 number, u32 action count, action
// offsets} gives the array of `type` a CEvent at that number unless one stands there already.
const char* ReadEventList(CObject* object, const DataView& block, int type, uint32_t listOffset,
                          int32_t objectCount) {
    uint32_t count;
    if (!block.List(listOffset, block.size, &count)) return "event list lies outside the data";
    std::vector<CEvent*>& list = object->events[type];
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t entry, number;
        block.U32(listOffset + 4 + 4 * static_cast<size_t>(k), &entry);
        if (!block.U32(entry, &number)) return "event entry lies outside the data";
        // A collision's number is the other object's index, bounded by the objects alone.
        if (type == EVENT_COLLISION) {
            if (number >= static_cast<uint32_t>(objectCount)) return "collision with an object index the chunk does not have";
        } else if (number >= static_cast<uint32_t>(OBJECT_EVENT_NUMBERS)) {
            return "event number out of range";
        }
        // For example, number 7 on an empty list grows it to 8 entries, all null except the new
        // one.
        if (list.size() <= number) list.resize(number + 1, nullptr);
        // A repeated number keeps the first entry read; later entries are ignored.
        if (list[number] != nullptr) continue;
        list[number] = new CEvent();
        // The actions start after the entry's number word. A failed load leaves the entry in the
        // list, and Object_Clear deletes it along with the rest.
        if (!list[number]->Load(block, static_cast<size_t>(entry) + 4)) return "event actions lie outside the data";
    }
    return nullptr;
}

const char* ReadEntry(CObject* object, const DataView& block, size_t record, int32_t objectCount) {
    DataCursor c(block, record, block.size);
    c.Skip(4);  // name: read by the registry
    const uint32_t sprite = c.U32();
    // A small index may carry bit 31 as a marker; -1 and other values with bits 28-30 set are whole.
    object->spriteIndex = static_cast<int32_t>((sprite & 0x70000000u) == 0 ? sprite & 0x7FFFFFFFu : sprite);
    // For example, 0x80000005 becomes sprite 5 and marks the data, while 0xFFFFFFFF stays -1 and
    // marks nothing.
    if ((sprite & 0xF0000000u) == 0x80000000u) Object_SetDataMarked(true);
    // Each flag word sets its bit when nonzero and clears it otherwise, in the record's order:
    // visible, solid, then persistent after depth.
    auto flag = [&](uint32_t bit) {
        if (c.U32() != 0) object->flags |= bit;
        else object->flags &= ~bit;
    };
    flag(OBJECT_VISIBLE);
    flag(OBJECT_SOLID);
    object->depth = c.S32();
    flag(OBJECT_PERSISTENT);
    object->parentIndex = c.S32();
    object->maskIndex = c.S32();
    object->usesPhysics = false;
    // Reset here so that records older than version 6 keep no points or physics use from before.
    object->SetPhysicsPoints(nullptr, 0);
    if (g_General.version >= 6) {
        object->usesPhysics = c.U32() != 0;
        object->physicsSensor = c.U32() != 0;
        object->physicsShape = c.S32();
        object->physicsDensity = c.F32();
        object->physicsRestitution = c.F32();
        object->physicsGroup = c.S32();
        object->physicsLinearDamping = c.F32();
        object->physicsAngularDamping = c.F32();
        // The point count comes before the version 9 fields, but the points themselves follow
        // those fields.
        const uint32_t points = c.U32();
        if (g_General.version >= 9) {
            object->physicsFriction = c.F32();
            object->physicsAwake = c.U32() != 0;
            object->physicsKinematic = c.U32() != 0;
        } else {
            object->physicsFriction = 0.2f;
            object->physicsAwake = true;
            object->physicsKinematic = false;
        }
        if (!c.ok) return "entry lies outside the data";
        // Each point is two 4-byte floats, so 40 bytes left allow at most 5 points.
        if (points > c.Left() / 8 || points > static_cast<uint32_t>(INT32_MAX)) return "point count does not fit";
        if (points > 0) {
            std::vector<PhysicsPoint> read(points);
            for (PhysicsPoint& p : read) {
                p.x = c.F32();
                p.y = c.F32();
            }
            object->SetPhysicsPoints(read.data(), static_cast<int32_t>(points));
        }
    }
    const uint32_t types = c.U32();
    if (!c.ok) return "entry lies outside the data";
    if (types > static_cast<uint32_t>(OBJECT_EVENT_TYPES)) return "more than 15 event types";
    // All list offsets are checked to fit before any list is read; type `t` is the position of its
    // offset.
    if (!c.Fits(4 * static_cast<size_t>(types))) return "event block lies outside the data";
    for (uint32_t t = 0; t < types; ++t)
        if (const char* why = ReadEventList(object, block, static_cast<int>(t), c.U32(), objectCount)) return why;
    return nullptr;
}

CEvent* OwnEntry(const CObject* object, int type, int number) {
    const std::vector<CEvent*>& list = object->events[type];
    if (static_cast<size_t>(number) >= list.size()) return nullptr;
    CEvent* e = list[static_cast<size_t>(number)];
    // Entries that are not handlers count as absent.
    return e && e->IsHandler() ? e : nullptr;
}
}  // namespace

CObject* Object_ParentOf(const CObject* object) {
    // Goes by parentIndex, while the instance lists follow the `parent` pointer.
    return object->parentIndex < 0 ? nullptr : Object_Lookup(object->parentIndex);
}

bool Object_ReadEntry(CObject* object, const DataView& block, size_t record, int32_t objectCount,
                      const char** why) {
    // Clearing first means no event, point or flag from an earlier load survives.
    Object_Clear(object);
    const char* failure = ReadEntry(object, block, record, objectCount);
    if (why) *why = failure;
    return failure == nullptr;
}

bool Object_PrepareEvents(CObject* object) {
    for (int type = 0; type < OBJECT_EVENT_TYPES; ++type) {
        const std::vector<CEvent*>& list = object->events[type];
        for (size_t n = 0; n < list.size(); ++n) {
            if (!list[n]) continue;
            // The globals are set before each Prepare, so the event being prepared can read its
            // own type and number.
            event_type = type;
            event_number = static_cast<int>(n);
            if (!list[n]->Prepare()) return false;
        }
    }
    return true;
}

void Object_SetEvent(CObject* object, int type, int number, void (*handler)(CInstance*, CInstance*)) {
    // For a collision, only a negative number is refused; there is no upper bound of 256.
    if (!object || static_cast<unsigned>(type) >= static_cast<unsigned>(OBJECT_EVENT_TYPES) || number < 0 ||
        (type != EVENT_COLLISION && number >= OBJECT_EVENT_NUMBERS))
        return;
    std::vector<CEvent*>& list = object->events[type];
    if (list.size() <= static_cast<size_t>(number)) {
        // Removing beyond the list's end changes nothing and never grows the list.
        if (!handler) return;
        list.resize(static_cast<size_t>(number) + 1, nullptr);
    }
    CEvent*& entry = list[static_cast<size_t>(number)];
    if (!handler) {
        delete entry;
        entry = nullptr;
        return;
    }
    // An existing entry is reused and only its handler is replaced.
    if (!entry) entry = new CEvent();
    entry->SetHandler(handler);
}

CEvent* Object_GetEvent(CObject* object, int type, int number) {
    if (number < 0 || static_cast<unsigned>(type) >= static_cast<unsigned>(OBJECT_EVENT_TYPES)) {
        Error_Report("Invalid event argument", true);
        return nullptr;
    }
    return OwnEntry(object, type, number);
}

CEvent* Object_FindEvent(CObject* object, int type, int number) {
    CObject* owner;
    // The owner found is discarded.
    return Event_FindInheritedFrom(object, type, number, &owner);
}

bool Object_HasEvent(CObject* object, int type, int number) {
    if (number < 0 || static_cast<unsigned>(type) >= static_cast<unsigned>(OBJECT_EVENT_TYPES)) return false;
    // With 3 objects, at most 4 steps are taken.
    int hops = Object_GetCount() + 1;  // a parent cycle cannot send the walk round for ever
    for (CObject* o = object; o && hops-- > 0; o = Object_ParentOf(o))
        if (OwnEntry(o, type, number)) return true;
    return false;
}

bool Object_InheritsFrom(CObject* object, int index) {
    int hops = Object_GetCount() + 1;
    // The walk starts at the parent, so the object's own index never matches.
    for (CObject* o = Object_ParentOf(object); o && hops-- > 0; o = Object_ParentOf(o))
        if (o->index == index) return true;
    return false;
}

void Object_Shutdown() {}
