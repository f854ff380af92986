#pragma once
// The collector of script objects (script-object mode only): marks everything reachable from the
// roots and frees the rest, and the creation of object values. Instances are never freed here: their
// rooms free them.
#include <cstdint>

#include "Code/Code_RValue.h"
#include "Platform/Hash.h"

class ZKObjectBase;
class CScriptRef;

// One full collection; answers false. Nothing happens while script objects are not in use.
//
// Roots, whether or not a room is current: the global object, what the script-object runtime keeps
// and hands out (the prototypes of new values, the object behind the global scope link), every live
// instance (those of the current room, active and deactivated, the layer-script and camera-script
// instances, the instances kept by stored persistent rooms and the carried persistent ones), every
// data structure's contents, the objects of for-in loops still running, and each running script
// level's locals, arguments, self, other and the values on its stack. The unreachable set is fixed before any "dispose" handler runs; objects the handlers
// create, or make reachable again, survive, and an object's handler runs at most once.
bool GC_Collect();

// Frees every script object (instances excepted) with the "dispose" calls switched off, and forgets
// the global object.
void GC_Shutdown();

// The value becomes an object value holding a new empty object (the instance-variable count of
// unset slots); the old content is not released.
ZKObjectBase* RValue_NewObject(RValue* value);
// The value becomes an object value holding a new function object; the old content is not released.
CScriptRef* RValue_NewScriptRef(RValue* value);

// Counters of the last collection (for tests and the debugger).
struct GCStats {
    int32_t marked;      // objects marked
    int32_t freed;       // objects freed
    int32_t disposed;    // "dispose" handlers run
    int64_t arrayValues; // array values walked
};
extern GCStats g_GCStats;

// The multithreaded-collection switch that debug_event sets; the collector runs on the main thread
// and does not read it.
extern bool g_GCMultithreaded;

// The collector's four generation records.
struct GCGeneration {
    int32_t number;
    CHashMap<int32_t, ZKObjectBase*>* objects;   // capacity 16 when made or reset
    int32_t objectCount;
    int32_t collectionCount;
    int32_t bound;          // the largest int32 when made or reset
    int32_t firstIndex;     // -1 when made or reset
    int32_t lastIndex;      // -1 when made or reset
    float sizeLimit;        // 4096 when made or reset
};
constexpr int kGCGenerationCount = 4;
extern GCGeneration g_GCGenerations[kGCGenerationCount];

// Numbers the records 0 to 3 (when the game data is loaded).
void GC_NumberGenerations();
// While script objects are in use, empties each record's map and sets its counters and bounds back.
void ObjectPool_ResetAll();

// Run-wide start and end of the collector's records.
void GC_Init();
void GC_Release();
