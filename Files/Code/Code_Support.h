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

// The locals of a script call or run. While script objects are off nothing can hold a call's locals
// past its return, so `count` > 0 locals come from a stack of objects kept for calls (their slot
// arrays kept, outside the object table) and go back there: a call costs no allocation once the
// stack is as deep as the calls. Otherwise the locals are VM_CreateLocals'.
ZKObjectBase* VM_TakeLocals(int count);
// Ends a call's locals: a kept object goes back to the stack with its values released, any other is
// freed (ZKObjectBase::Free).
void VM_GiveBackLocals(ZKObjectBase* locals);
// Something now holds the locals past their call (a function made in it): a kept object becomes an
// ordinary one, registered in the object table; others are left as they are.
void VM_KeepLocals(ZKObjectBase* locals);
// Kept objects waiting on the stack, and those taken and not given back.
int VM_KeptLocalsFree();
int VM_KeptLocalsInUse();

// Run-wide start and end of this module's records.
void Support_Init();
void Support_Release();
