#pragma once
// A room as the instance code sees it: the live instances, active ones in depth order and
// deactivated ones in the order they were deactivated. The rest of the room record comes with the
// rooms themselves.
#include <cstdint>

class CInstance;

// A doubly linked list of instances through their next and prev fields.
struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

class CRoom {
public:
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
};
