#pragma once
// The interpreter's handlers, shared between its source files. Every handler has the VMHandler
// signature of VM.h: (word, stack pointer, operand bytes, frame) -> new stack pointer.
//
// Slot table (bits 24-28 of the word):
//   0 DoPush  1 DoPushLocal  2 DoPushGlobal  3 DoPushBuiltin  4 DoPushI  5 DoPop  6 DoDup  7 DoConv
//   8 DoMul  9 DoDiv  10 DoRem  11 DoMod  12 DoAdd  13 DoSub  14 DoAnd  15 DoOr  16 DoXor  17 DoNeg
//   18 DoNot  19 DoShl  20 DoShr  21 DoSet  22 DoBranch  23 DoBranchTrue  24 DoBranchFalse  25 DoCall
//   26 DoPushEnv  27 DoPopEnv  28 DoRet  29 DoExit  30, 31 DoPopNull (0xFF is break)
// Specialised forms chosen once per buffer: DoPopLocalValue, DoPushLocalValue, DoConvIntToValue,
// DoPushArgument, DoCallBuiltinFast, DoCallScriptFast, DoPushIArithmetic (push.i with the
// operator after it) and DoSetBranch (set with the bt or bf after it).
//
// Operators (VM_Operators.cpp, VM_Compare.cpp) read their right operand (first type) at the top and
// the left one (second type) under it, and push their result.
#include <vector>

#include "Code/VM.h"

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushI);
VM_HANDLER(DoPop);
VM_HANDLER(DoDup);
VM_HANDLER(DoConv);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoPopLocalValue);
VM_HANDLER(DoPushLocalValue);
VM_HANDLER(DoPushIArithmetic);
VM_HANDLER(DoPushArgument);
VM_HANDLER(DoSetBranch);
VM_HANDLER(DoConvIntToValue);
VM_HANDLER(DoCallBuiltinFast);
VM_HANDLER(DoCallScriptFast);

// Variable forms of push and pop (VM_Variable.cpp).
VM_HANDLER(DoPushVariable);
VM_HANDLER(DoPopVariable);

extern const VMHandler g_VMSlots[32];

// The operator word DoPushIArithmetic runs with the push.i before it: add, sub, mul or mod in
// typed mode of an int32 (top) and a value, with no operand.
inline bool VM_FusesWithPushI(uint32_t next) {
    uint32_t slot = VM_Slot(next);
    return (slot == 8 || slot == 11 || slot == 12 || slot == 13) && (next & 0xE0FFFF00u) == 0x00520000u;
}

// Follows the stack of a code block along every path (VM_StackCheck.cpp): false, with the reason
// and the offset of the instruction, when an instruction pops items of other types than were pushed,
// pops what was never pushed, or paths join with different stacks. The block's instructions and
// targets were checked first; `wordAt` reads an instruction word as the code was written.
// `entries` (a byte per word) gets kEntryCut for code no path from the start reaches whose stack
// disagrees with the code it runs into (it must never run) and kEntryBare for instructions reached
// with no items or a single value on the stack (where a catch block, which starts with the thrown
// value alone, may start).
// `live` gets, for a run ended by an error, the items each instruction leaves under the ones it pops:
// by word the node of those items (-1 unknown), then by word the bytes of its operands (-1 unknown,
// or some taken from under the items pushed: a catch block's thrown value),
// then by word the node of the whole stack the instruction is reached with (-1 unknown), then the nodes (parent << 3 | item class, node 0 the empty stack; classes as VMLiveItem).
constexpr uint8_t kEntryCut = 1, kEntryBare = 2;
enum VMLiveItem : uint8_t { VM_LIVE_PLAIN4, VM_LIVE_PLAIN8, VM_LIVE_STRING, VM_LIVE_VALUE, VM_LIVE_WITH };
bool VM_CheckStack(const uint8_t* code, int size, uint32_t (*wordAt)(const uint8_t*), uint8_t* entries,
                   std::vector<int32_t>* live, const char** why, int* where);

// call.v (VM_CallValue.cpp).
uint8_t* VM_CallValue(uint8_t* sp, VMFrame* frame, int argc);
// Slots of the frame's locals and of the global object by variable id (bounds-checked; null outside).
RValue* VM_LocalSlot(VMFrame* frame, int id);
RValue* VM_GlobalSlot(int id);
// The rotating form of pop.
uint8_t* VM_RotatingPop(uint32_t word, uint8_t* sp, VMFrame* frame);

// The branch word DoSetBranch runs with the set before it: bt or bf.
inline bool VM_FusesWithSet(uint32_t next) { return (next >> 24) == VM_OP_BT || (next >> 24) == VM_OP_BF; }

// Counts a branch; every 4,096th pumps the window messages so long loops keep the window alive.
inline void VM_CountBranch() {
    uint32_t taken = g_VMBranchCount++;
    if ((taken & 0xFFF) == 0xFFF) g_VMPumpMessages();
}

// Reports and ends the run when `bytes` more items cannot be popped (they would reach into the
// call record); true when they can.
bool VM_ReportUnderflow(VMFrame* frame);
inline bool VM_CanPop(const uint8_t* sp, VMFrame* frame, size_t bytes) {
    return static_cast<size_t>(frame->stackBase - sp) >= bytes || VM_ReportUnderflow(frame);
}
// The current script-call depth summed over the frame chain.
int VM_TotalDepth();
