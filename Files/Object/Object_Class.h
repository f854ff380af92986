#pragma once
// Object definitions: the template an instance is made from. This form carries what instances use:
// flags, sprite, mask, depth, parent, the physics settings and the two instance lists. The event
// table comes with the definitions themselves.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Code/Code_CompiledModule.h"
#include "Physics/Physics_Fixture.h"
#include "Platform/SLinkedList.h"

class CInstance;

// Flag bits.
constexpr uint32_t OBJECT_SOLID = 0x1;
constexpr uint32_t OBJECT_VISIBLE = 0x2;
constexpr uint32_t OBJECT_PERSISTENT = 0x4;
constexpr uint32_t OBJECT_COLLISION_EVENTS = 0x8;
constexpr uint32_t OBJECT_IN_TREE = 0x10;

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
    SLinkedList<CInstance> instances;      // live instances of exactly this object
    SLinkedList<CInstance> instancesAll;   // live instances of this object and its descendants
    // The object's own event handlers. First form: compiled handlers set through Object_SetEvent;
    // the definitions' event tables come with the objects' loading.
    struct OwnEvent {
        int32_t type, number;
        CompiledEventFn handler;
    };
    std::vector<OwnEvent> events;
};

// Appends the instance to `instances` of the object and to `instancesAll` of it and every ancestor.
void Object_AddInstance(CObject* object, CInstance* instance);
// Removes the first node holding the instance from the same lists; absent instances are ignored.
void Object_RemoveInstance(CObject* object, CInstance* instance);
// Frees the nodes of both lists; the instances are untouched.
void Object_ClearInstanceLists(CObject* object);

struct DataView;

// A new object definition with the index, empty instance lists and no events.
CObject* Object_Construct(int32_t index);
// Reads the body of an OBJT record into the definition (the registry has read the name). False
// when the record does not fit the block. First form: the record is checked and the definition
// keeps its defaults; the fields and event tables come with the definitions themselves.
bool Object_ReadEntry(CObject* object, const DataView& block, size_t record);
// Prepares every event of the definition; false at the first failure. First form: definitions
// hold no events yet, so there is nothing to prepare.
bool Object_PrepareEvents(CObject* object);
