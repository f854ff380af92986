#pragma once
// Small run-wide records and hooks shared by the value runtime, compiled code and the interpreter:
// the owner-object stack that names the object whose variables are being written (for the
// collector's write barrier, and a root of the collector), the values native code holds while it
// calls back into script, and hooks that mark where references are stored or counted.

class ZKObjectBase;
struct RValue;

// Script-object mode: the game's general chunk asks for the script-object runtime. Set at load.
extern bool g_ScriptObjectsInUse;

// Owner-object stack. Push does nothing while script objects are not in use. The collector marks
// every entry: native code pushes the object it is building or working on (a built-in's new result,
// the element store it sorts), which may be held nowhere else while script it calls runs.
void OwnerStack_Push(ZKObjectBase* object);
void OwnerStack_Pop();                 // nothing at depth 0
ZKObjectBase* OwnerStack_Top();        // null at depth 0
ZKObjectBase* OwnerStack_At(int i);    // entry i from the bottom (0 <= i < depth); may be null
int OwnerStack_Depth();
int OwnerStack_Capacity();

// Values native code holds while it may call back into script, newest first: each running
// built-in's self, arguments and result (recorded where it is called: a value the script pushed for
// the call may be written nowhere else, and some built-ins fill their result before they call back),
// and any block of values a built-in gathers meanwhile. A record lives in its holder's C++ frame, so
// holding costs a few stores and no allocation; the collector marks what every record holds.
struct HeldValues {
    const HeldValues* older;
    ZKObjectBase* self;      // null when none
    const RValue* values;    // `count` valid values
    int count;
    const RValue* result;    // null when none
};
extern const HeldValues* g_HeldValues;

// Holds the values for the scope's lifetime.
class HoldValues {
public:
    HoldValues(ZKObjectBase* self, const RValue* values, int count, const RValue* result = nullptr)
        : m_record{g_HeldValues, self, values, count, result} {
        g_HeldValues = &m_record;
    }
    ~HoldValues() { g_HeldValues = m_record.older; }
    HoldValues(const HoldValues&) = delete;
    HoldValues& operator=(const HoldValues&) = delete;

private:
    HeldValues m_record;
};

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
