#pragma once
// A room as the instance code sees it: its physics world and the live instances, active ones in
// depth order and deactivated ones in the order they were deactivated. The rest of the room record comes with the
// rooms themselves.
#include <cstdint>

#include "Physics/Physics_Fixture.h"

class CInstance;

// A doubly linked list of instances through their next and prev fields.
struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

class CRoom {
public:
    CRoom() = default;
    ~CRoom() { delete physicsWorldObject; }
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    CPhysicsWorld* physicsWorldObject = nullptr;  // owned; null for a room without physics
    bool persistent = false;                      // the room keeps its state when left
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
};
