#pragma once
// The run loop's deferred instance lists, applied after every phase of a step, and the dispatch
// serial that tells a pass which instances were made during it.
#include <cstdint>

#include "Platform/List.h"

class CInstance;

extern List<CInstance>* ActivationList;     // activation changed this step
extern List<CInstance>* ObjectChangeList;   // object changed this step (instance_change)
extern List<CInstance>* DepthChangeList;    // depth changed this step

// Taken and incremented by every event-dispatch pass and by the motion pass.
extern uint64_t g_DispatchSerial;

// Removes a destroyed instance from the three lists.
void Instance_RemoveFromDeferredLists(CInstance* instance);

// Applies the three lists, then empties them: activation changes first (the room moves instances
// between its active and deactivated lists), then object changes (the instance changes object lists
// and is placed again by depth), then depth changes (all taken out of the active list, then all
// placed again by depth).
void Run_ProcessDeferredLists();

// Makes the three lists empty with capacity 32 each; releases them.
void Run_DeferredInit();
void Run_DeferredRelease();
