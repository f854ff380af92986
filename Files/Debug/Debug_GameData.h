#pragma once
// What the remote debugger reads of the game and may change in it: values, instances, script
// objects, arrays, data structures, buffers, images, watches, snapshots and the game structure.
//
// Handles the debugger may send back are opaque ids, never addresses:
//  - a script object: its object-table index + 1 in the low word, its generation in the high word;
//  - an array: an id of the link's array table (which holds a reference while the debugger is
//    connected, so the id always names a live record);
//  - code: (bytecode block id << 32) + byte offset, the block id counted from 1 over the code list.
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"

class DebugWriter;
class DebugReader;
class CInstance;
class ZKObjectBase;
class VMBuffer;

void Debug_WriteValue(DebugWriter& w, const RValue* value);
void Debug_WriteInstance(DebugWriter& w, CInstance* instance);

// Command payloads (the reply is written after its header or its batch code).
void Debug_SendInstances(DebugWriter& w, DebugReader& r);          // 7
void Debug_SendObjects(DebugWriter& w, DebugReader& r);            // 8
void Debug_SendWatches(DebugWriter& w, DebugReader& r);            // 10
void Debug_SendSnapshot(DebugWriter& w, DebugReader& r);           // 11
void Debug_SendArrays(DebugWriter& w, DebugReader& r);             // 12
void Debug_SendDataStructures(DebugWriter& w, DebugReader& r);     // 13
void Debug_SendBuffers(DebugWriter& w, DebugReader& r);            // 16
void Debug_SetDataStructureValue(DebugWriter& w, DebugReader& r);  // 17
void Debug_SendImages(DebugWriter& w, DebugReader& r);             // 18
// Command 2: the whole reply, header included.
void Debug_SendGameStructure(DebugWriter& w);

// Handles.
uint64_t Debug_ObjectHandle(const ZKObjectBase* object);
ZKObjectBase* Debug_ObjectFromHandle(uint64_t handle);
uint64_t Debug_ArrayHandle(RefDynamicArray* array);
RefDynamicArray* Debug_ArrayFromHandle(uint64_t handle);
// The code data handle of a bytecode buffer (0 when it has none).
uint64_t Debug_CodeHandle(const VMBuffer* buffer);
// The instruction word a code handle names: null unless it lies inside its block, is 4-byte
// aligned and starts an instruction.
uint8_t* Debug_CodeWordFromHandle(uint64_t handle);

// The global names already sent (newer format): true when the slot's name goes with it this time.
bool Debug_MarkGlobalNameSent(int slot);

// The text error objects keep as their call stack: always empty.
const char* Debug_GetCallstackText();

// Shared with the link: the console capture as a reply text (emptied), the memory-in-use figure,
// and an expression block of the request run as a watch.
void Debug_WriteCapturedTextTo(DebugWriter& w);
uint32_t Debug_MemoryInUse(const DebugWriter& reply);
void Debug_EvaluateExpression(DebugReader& r, RValue* result);

// Forgets the link's tables (the array references are dropped); the link calls it when it ends.
void Debug_ReleaseGameData();
