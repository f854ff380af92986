#pragma once
// Small run-wide records and hooks shared by the value runtime, compiled code and the interpreter:
// the owner-object stack that names the object whose variables are being written (for the
// collector's write barrier), and hooks that mark where references are stored or counted.

class ZKObjectBase;

// Script-object mode: the game's general chunk asks for the script-object runtime. Set at load.
extern bool g_ScriptObjectsInUse;

// Owner-object stack. Push does nothing while script objects are not in use.
void OwnerStack_Push(ZKObjectBase* object);
void OwnerStack_Pop();                 // nothing at depth 0
ZKObjectBase* OwnerStack_Top();        // null at depth 0
int OwnerStack_Depth();
int OwnerStack_Capacity();

// Expression forms for generated code: push around the evaluation of x, and pop afterwards.
template <typename T>
inline T OwnerStack_PushScope(T x, ZKObjectBase* object) {
    OwnerStack_Push(object);
    return x;
}
inline void OwnerStack_PopScope() { OwnerStack_Pop(); }

// Hooks that do nothing in this program; they take no lock and change no state.
inline void GC_WriteBarrier(ZKObjectBase* /*owner*/, ZKObjectBase* /*stored*/) {}
inline void RefCount_Lock() {}
inline void RefCount_Unlock() {}

// The locals record of a call: a new script object with `count` unset slots, class name "Locals",
// and no scope link.
ZKObjectBase* VM_CreateLocals(int count);

// Run-wide start and end of this module's records.
void Support_Init();
void Support_Release();
