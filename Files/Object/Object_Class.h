#pragma once
// Object definitions: the template an instance is made from: flags, sprite, mask, depth, parent,
// the physics settings, the event table and the two instance lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Physics/Physics_Fixture.h"
#include "Platform/SLinkedList.h"

class CEvent;
class CInstance;

// Event types 0 (create) to 14 (pre-create); an event number never exceeds 255.
constexpr int OBJECT_EVENT_TYPES = 15;
constexpr int OBJECT_EVENT_NUMBERS = 256;
enum : int {
    EVENT_CREATE = 0, EVENT_DESTROY = 1, EVENT_ALARM = 2, EVENT_STEP = 3, EVENT_COLLISION = 4, EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6, EVENT_OTHER = 7, EVENT_DRAW = 8, EVENT_KEYPRESS = 9, EVENT_KEYRELEASE = 10, EVENT_TRIGGER = 11,
    EVENT_CLEANUP = 12, EVENT_GESTURE = 13, EVENT_PRECREATE = 14,
};

// Flag bits.
constexpr uint32_t OBJECT_SOLID = 0x1;
constexpr uint32_t OBJECT_VISIBLE = 0x2;
constexpr uint32_t OBJECT_PERSISTENT = 0x4;
constexpr uint32_t OBJECT_COLLISION_EVENTS = 0x8;
constexpr uint32_t OBJECT_IN_TREE = 0x10;

// The first node holding each instance in one of an object's instance lists, so that taking an
// instance out finds its node without walking the list (rooms destroy thousands of instances at
// once). An instance listed more than once keeps its first node and a count.
class InstanceNodeIndex {
public:
    using List = SLinkedList<CInstance>;
    // Appends the instance to the list.
    void Add(List& list, CInstance* instance);
    // Unlinks the first node holding the instance; false when no node does.
    bool Remove(List& list, CInstance* instance);
    void Clear();

private:
    struct Slot {
        CInstance* key;   // null: free
        List::Node* first;
        uint32_t count;
    };
    size_t Home(const CInstance* key) const;
    size_t Find(const CInstance* key) const;   // the key's slot, or the free slot that ends its run
    void Grow();
    void Erase(size_t at);

    std::vector<Slot> m_slots;   // open addressing, a power of two long
    size_t m_used = 0;
};

class CObject {
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Frees the old name and keeps a copy of the text (null or empty text leaves no name).
    void SetName(const char* text);
    // Frees the old shape points and keeps a copy of `count` points (none for null or a count below 1).
    void SetPhysicsPoints(const PhysicsPoint* points, int32_t count);

    uint32_t flags = 0x12;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    char* name = nullptr;
    int32_t index;
    bool usesPhysics = false;
    bool physicsSensor = false;
    int32_t physicsShape = PHYSICS_SHAPE_CIRCLE;
    int32_t physicsGroup = 0;
    float physicsDensity = 0.0f;
    float physicsRestitution = 0.0f;
    float physicsLinearDamping = 0.0f;
    float physicsAngularDamping = 0.0f;
    float physicsFriction = 0.0f;
    bool physicsAwake = false;
    bool physicsKinematic = false;
    int32_t physicsPointCount = 0;
    PhysicsPoint* physicsPoints = nullptr;  // owned
    CObject* parent = nullptr;
    // Per event type, indexed by event number; null where the object has no entry. Owned.
    std::vector<CEvent*> events[OBJECT_EVENT_TYPES];
    SLinkedList<CInstance> instances;      // live instances of exactly this object
    SLinkedList<CInstance> instancesAll;   // live instances of this object and its descendants
    InstanceNodeIndex instancesNodes;      // of `instances`
    InstanceNodeIndex instancesAllNodes;   // of `instancesAll`
    // Advances whenever `instancesAll` gains or loses a node and whenever the bounding box of an
    // instance of this object may have changed (see Object_NoteCollisionChange): the collision
    // queries keep a copy of the list's boxes while this stays the same.
    uint64_t collisionEpoch = 0;
    // The instance whose box change each of the last epochs noted, at the epoch modulo the size (null
    // for a change of the list itself): a copy of the boxes can follow a few changes of single
    // instances instead of being made again.
    static constexpr int kBoxLogSize = 64;
    CInstance* boxLog[kBoxLogSize] = {};
};

// Advances when any object definition is made or deleted, so that nothing keyed by a definition's
// address outlives it.
extern uint64_t g_ObjectTableEpoch;

inline void Object_NoteCollisionChange(CObject* object) {
    if (object == nullptr) return;
    ++object->collisionEpoch;
    object->boxLog[object->collisionEpoch % CObject::kBoxLogSize] = nullptr;
}

// The same for a change of one instance's box alone.
inline void Object_NoteBoxChange(CObject* object, CInstance* instance) {
    if (object == nullptr) return;
    ++object->collisionEpoch;
    object->boxLog[object->collisionEpoch % CObject::kBoxLogSize] = instance;
}

// Appends the instance to `instances` of the object and to `instancesAll` of it and every ancestor.
void Object_AddInstance(CObject* object, CInstance* instance);
// Removes the first node holding the instance from the same lists; absent instances are ignored.
void Object_RemoveInstance(CObject* object, CInstance* instance);
// Gives the object a new parent (nullptr: none) and moves the live instances of it and its descendants
// from the lists of the ancestors it leaves to those of the ancestors it joins. The caller refuses cycles.
void Object_SetParent(CObject* object, CObject* parent);
// Frees the nodes of both lists; the instances are untouched.
void Object_ClearInstanceLists(CObject* object);

struct DataView;

// A new object definition with the index, empty instance lists and no events.
CObject* Object_Construct(int32_t index);
// Restores the defaults (flags 0x12, sprite, depth, parent index and mask -1, no parent), frees the
// name and every event, and empties both instance lists (the instances are untouched).
void Object_Clear(CObject* object);
// Clears and deletes the definition; no instance is deleted through it.
void Object_Destruct(CObject* object);
// Keeps a copy of the text as the name (null or empty: no name).
void Object_SetName(CObject* object, const char* text);
// Keeps the text itself (a memory-manager block) as the name.
void Object_TakeName(CObject* object, char* text);

// The definition the parent index names, looked up now (so a changed parent is seen at once); null
// for a negative or missing index.
CObject* Object_ParentOf(const CObject* object);

// Reads an OBJT record at `record` of the block (its name word is read by the registry) for the
// current format version, after clearing the definition. The record comes from outside: false, with
// a reason in *why when given, when a word, the point list, the event block or an action lies
// outside the block, a point count cannot fit, more than 15 event types are listed, or an event
// number is above 255 or, for a collision, not below `objectCount`.
bool Object_ReadEntry(CObject* object, const DataView& block, size_t record, int32_t objectCount,
                      const char** why = nullptr);
// Prepares every event with event_type and event_number set to its pair; true.
bool Object_PrepareEvents(CObject* object);

// Sets (or, with a null handler, removes) the object's own handler of an event to a compiled
// function; nothing for a type outside 0 .. 14 or a number outside 0 .. 255.
void Object_SetEvent(CObject* object, int type, int number, void (*handler)(CInstance*, CInstance*));

// The object's own entry for (type, number) when it is a handler, else null. A negative number, or a
// type outside 0 .. 14, is reported as the fatal error "Invalid event argument" and finds nothing.
CEvent* Object_GetEvent(CObject* object, int type, int number);
// The handler with inheritance and, for a collision, the fallback to the other object's ancestors.
CEvent* Object_FindEvent(CObject* object, int type, int number);
// True when the object or an ancestor has a handler for (type, number); no collision fallback and
// no argument report.
bool Object_HasEvent(CObject* object, int type, int number);
// True when the index names a parent, grandparent or further ancestor (never the object itself).
bool Object_InheritsFrom(CObject* object, int index);
// The object step of shut-down: definitions are freed with the registry, so nothing is left to do.
void Object_Shutdown();
