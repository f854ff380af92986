#pragma once
// Object definitions: the template an instance is made from. This form carries what instances use:
// flags, sprite, mask, depth, parent and the two instance lists. The event table and the physics
// settings come with the definitions themselves.
#include <cstdint>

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

    uint32_t flags = 0x12;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    char* name = nullptr;
    int32_t index;
    bool usesPhysics = false;
    CObject* parent = nullptr;
    SLinkedList<CInstance> instances;      // live instances of exactly this object
    SLinkedList<CInstance> instancesAll;   // live instances of this object and its descendants
};

// Appends the instance to `instances` of the object and to `instancesAll` of it and every ancestor.
void Object_AddInstance(CObject* object, CInstance* instance);
// Removes the first node holding the instance from the same lists; absent instances are ignored.
void Object_RemoveInstance(CObject* object, CInstance* instance);
// Frees the nodes of both lists; the instances are untouched.
void Object_ClearInstanceLists(CObject* object);
