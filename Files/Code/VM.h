#pragma once
// The bytecode interpreter: instruction words, the value stack, the frame of one run, the handler
// table and the two loops.
//
// Instruction word (little-endian u32):
//   bits 24-28 slot (the handler), bits 24-31 the whole opcode byte (some handlers test it),
//   bit 30 an operand follows (its size by the first type: 8,4,4,8,4,4,4,4 then 0),
//   bits 16-19 first type, 20-23 second type, 8-11 operator mode, 0-15 signed value field,
//   bits 0-22 signed branch offset in words from the instruction (b, bt, bf, pushenv, popenv).
//
// Value stack: one block per run, growing downwards; the stack pointer addresses the top item.
// Items are packed with no padding, so an item may sit on any 4-byte boundary; handlers read and
// write them with VM_Load/VM_Store (memcpy), never through a typed pointer:
//   ".d" 8 bytes double          ".f" 4 bytes float          ".i" 4 bytes int32
//   ".l" 8 bytes int64           ".b" 4 bytes int32 0/1      ".v" 16 bytes RValue
//   ".s" 4 bytes: a handle into the run-wide string-record table (0 = null record); the item owns
//        one reference of the record (VMString_*)
// Two kinds of record also live on the stack, made of full pointers:
//   VMCallRecord under the arguments of every script call (8-byte aligned), and
//   VMEnvRecord words of a with block (8-byte words, see VM_With.cpp).
//
// Handler signature: (word, stack pointer, operand bytes, frame) -> new stack pointer. A handler
// that moves pc sets frame->nextIndex to the offset map's entry of the new pc (VM_Jump does both).
// Handlers that push call VM_Room first: it grows the block or ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Code_RValue.h"
#include "Code/VM_Frame.h"

class CCode;
class CInstance;
class CScript;
class CScriptRef;
class VMBuffer;
class ZKObjectBase;
struct RefString;

// Operand types (nibbles).
enum : uint32_t {
    VM_TYPE_D = 0, VM_TYPE_F = 1, VM_TYPE_I = 2, VM_TYPE_L = 3, VM_TYPE_B = 4, VM_TYPE_V = 5,
    VM_TYPE_S = 6, VM_TYPE_DS = 7, VM_TYPE_DEL = 8, VM_TYPE_U = 9, VM_TYPE_E = 15,
};

// Opcode bytes.
enum : uint32_t {
    VM_OP_PUSH = 0xC0, VM_OP_PUSHV = 0x80, VM_OP_PUSHL = 0xC1, VM_OP_PUSHG = 0xC2, VM_OP_PUSHB = 0xC3,
    VM_OP_PUSHI = 0x84, VM_OP_POP = 0x45, VM_OP_POPV = 0x05, VM_OP_DUP = 0x86, VM_OP_CONV = 0x07,
    VM_OP_MUL = 0x08, VM_OP_DIV = 0x09, VM_OP_REM = 0x0A, VM_OP_MOD = 0x0B, VM_OP_ADD = 0x0C,
    VM_OP_SUB = 0x0D, VM_OP_AND = 0x0E, VM_OP_OR = 0x0F, VM_OP_XOR = 0x10, VM_OP_NEG = 0x11,
    VM_OP_NOT = 0x12, VM_OP_SHL = 0x13, VM_OP_SHR = 0x14, VM_OP_SET = 0x15, VM_OP_B = 0xB6,
    VM_OP_BT = 0xB7, VM_OP_BF = 0xB8, VM_OP_CALL = 0xD9, VM_OP_CALLNOARG = 0x99, VM_OP_PUSHENV = 0xBA,
    VM_OP_POPENV = 0xBB, VM_OP_RET = 0x9C, VM_OP_EXIT = 0x9D, VM_OP_POPZ = 0x9E, VM_OP_BREAK = 0xFF,
};

constexpr uint32_t VM_OPERAND_FLAG = 0x40000000u;
constexpr uint32_t VM_BREAK_WORD = 0xFF0F0000u;   // the debugger's stop
constexpr int VM_STACK_SIZE = 32768;
constexpr int VM_STACK_GROW = 16384;
constexpr int VM_STACK_GROW_BELOW = 1024;          // script calls grow when less than this is left
constexpr int VM_MAX_NESTED_RUNS = 256;            // nested VM_Exec runs before the overflow report

inline uint32_t VM_Slot(uint32_t word) { return (word >> 24) & 0x1F; }
inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xF; }
inline uint32_t VM_TypeByte(uint32_t word) { return (word >> 16) & 0xFF; }
inline int32_t VM_Value(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
inline int32_t VM_BranchOffset(uint32_t word) { return static_cast<int32_t>(word << 9) >> 9; }
// The id of an argument variable (scope -13): the argument's number in bits 0-7, and in bits 8-15
// how many levels up its call lies (0: this call). Every reader decodes it through these two.
inline uint32_t VM_ArgumentNumber(uint32_t id) { return id & 0xFF; }
inline uint32_t VM_ArgumentLevels(uint32_t id) { return (id >> 8) & 0xFF; }
// Bytes after the word: its operand size when the operand flag is set.
inline uint32_t VM_FetchOperandSize(uint32_t word) {
    static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return (word & VM_OPERAND_FLAG) ? kSizes[VM_Type1(word)] : 0;
}

// Unaligned stack access.
template <typename T>
inline T VM_Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void VM_Store(uint8_t* p, const T& v) {
    std::memcpy(p, &v, sizeof v);
}

using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// Forms the fast loop runs in place, without calling the handler: each checks for its plain case
// and otherwise calls the instruction's handler, so both give the same result.
enum VMInlineForm : uint8_t {
    VM_INLINE_CALL,          // call the handler
    VM_INLINE_END,           // the entry past the last instruction
    VM_INLINE_PUSHL,         // push.l of a plain local (arg: slot)
    VM_INLINE_POPL,          // pop.v.v local of a plain value into a plain slot (arg: slot)
    VM_INLINE_PUSHARG,       // push.v args N of this level, or of argumentN, holding a plain value (arg: N)
    VM_INLINE_PUSHI,         // push.i, push.i.e or push.e: an int32 constant (arg: value)
    VM_INLINE_PUSHI_ADD,     // the int32 constant with the add, sub, mul or mod after it (arg: value)
    VM_INLINE_PUSHI_SUB,
    VM_INLINE_PUSHI_MUL,
    VM_INLINE_PUSHI_MOD,
    VM_INLINE_ADD,           // add, sub, mul of a number value and a number value, double or int32 (arg: right size)
    VM_INLINE_SUB,
    VM_INLINE_MUL,
    VM_INLINE_SETBRANCH,     // a comparison with the bt or bf after it (arg: mode | right size << 8)
    VM_INLINE_B,             // b, bt, bf (arg: target instruction index)
    VM_INLINE_BT,
    VM_INLINE_BF,
    VM_INLINE_PUSHL2,        // push.l with a push.l after it (arg: slot; the next entry's arg: its slot)
    // The forms named PUSHL below read their locals through push.l or push.v local (of a number).
    VM_INLINE_PUSHL_ADD,     // push.l with a push.i and its operator after it (arg: slot)
    VM_INLINE_PUSHL_SUB,
    VM_INLINE_PUSHL_MUL,
    VM_INLINE_PUSHL_MOD,
    VM_INLINE_ADD_POPL,      // add, sub, mul with the pop.v.v local after it (arg: right size)
    VM_INLINE_SUB_POPL,
    VM_INLINE_MUL_POPL,
    VM_INLINE_PUSHL_ADD_POPL,   // push.l, push.i, add or sub, and the pop.v.v local after them
    VM_INLINE_PUSHL_SUB_POPL,
    VM_INLINE_CALLSCRIPT,    // call.i of a script, entered in place (arg: script index)
    VM_INLINE_RET,           // ret: a value returned in place (arg: 16), else the handler
    VM_INLINE_PUSHARG_ADD,   // push.v args N with a push.i and its operator after it (arg: N)
    VM_INLINE_PUSHARG_SUB,
    VM_INLINE_PUSHARG_MUL,
    VM_INLINE_PUSHARG_MOD,
    VM_INLINE_PUSHI_SETBRANCH,    // push.i with a comparison and its bt or bf after it (arg: value)
    VM_INLINE_PUSHL2_SETBRANCH,   // two push.l with a comparison of values and its bt or bf after them
    // push.l a; push.l b, push.i k and its operator; add, sub or mul of the two values: a op (b op k)
    VM_INLINE_PUSHL_PUSHLADD_ADD,
    VM_INLINE_PUSHL_PUSHLADD_SUB,
    VM_INLINE_PUSHL_PUSHLADD_MUL,
    VM_INLINE_PUSHL_PUSHLSUB_ADD,
    VM_INLINE_PUSHL_PUSHLSUB_SUB,
    VM_INLINE_PUSHL_PUSHLSUB_MUL,
    VM_INLINE_PUSHL_PUSHLMUL_ADD,
    VM_INLINE_PUSHL_PUSHLMUL_SUB,
    VM_INLINE_PUSHL_PUSHLMUL_MUL,
    VM_INLINE_PUSHL_PUSHLMOD_ADD,
    VM_INLINE_PUSHL_PUSHLMOD_SUB,
    VM_INLINE_PUSHL_PUSHLMOD_MUL,
    // push.l b, push.i k and its operator; add, sub or mul of two values; the pop.v.v local after them
    VM_INLINE_PUSHLADD_ADD_POPL,
    VM_INLINE_PUSHLADD_SUB_POPL,
    VM_INLINE_PUSHLADD_MUL_POPL,
    VM_INLINE_PUSHLSUB_ADD_POPL,
    VM_INLINE_PUSHLSUB_SUB_POPL,
    VM_INLINE_PUSHLSUB_MUL_POPL,
    VM_INLINE_PUSHLMUL_ADD_POPL,
    VM_INLINE_PUSHLMUL_SUB_POPL,
    VM_INLINE_PUSHLMUL_MUL_POPL,
    VM_INLINE_PUSHLMOD_ADD_POPL,
    VM_INLINE_PUSHLMOD_SUB_POPL,
    VM_INLINE_PUSHLMOD_MUL_POPL,
    VM_INLINE_B_PUSHL2_SETBRANCH,   // b to a PUSHL2_SETBRANCH entry, run without a second dispatch
    VM_INLINE_PUSHL_PUSHI_SETBRANCH,     // push.l or push.v args N with a PUSHI_SETBRANCH entry after it
    VM_INLINE_PUSHARG_PUSHI_SETBRANCH,
    VM_INLINE_PUSHV_LOCAL,   // push.v local (scope -7 in the word, no index) of a number (arg: slot)
    VM_INLINE_PUSHD,         // push.d (the constant is read from the code)
    VM_INLINE_PUSHD_ADD,     // push.d with the add, sub, mul or mod (.d.v) after it
    VM_INLINE_PUSHD_SUB,
    VM_INLINE_PUSHD_MUL,
    VM_INLINE_PUSHD_MOD,     // (arg: the whole constant; the mod entry's arg: its magic)
    VM_INLINE_PUSHD_SETBRANCH,   // push.d with a comparison (.d.v) and its bt or bf after it
    VM_INLINE_PUSHV_SELF,    // push.v self / global (scope in the word, no index) of a number (arg: slot)
    VM_INLINE_PUSHV_GLOBAL,
    VM_INLINE_POPV_SELF,     // pop.v.v self / global of a number into a plain slot (arg: slot)
    VM_INLINE_POPV_GLOBAL,
    VM_INLINE_PUSHVL_PUSHD_ADD,   // push.v local with a PUSHD_ADD..PUSHD_MOD entry after it (arg: slot)
    VM_INLINE_PUSHVL_PUSHD_SUB,
    VM_INLINE_PUSHVL_PUSHD_MUL,
    VM_INLINE_PUSHVL_PUSHD_MOD,
    VM_INLINE_PUSHVL_PUSHD_SETBRANCH,   // push.v local with a PUSHD_SETBRANCH entry after it
    VM_INLINE_CONV_V,        // conv.d.v or conv.i.v, mode 0: the number becomes a number value (arg: its size)
    VM_INLINE_PUSHARG_RET,   // push.v args N with the ret of a value after it (arg: N)
    VM_INLINE_ADD_RET,       // add, sub, mul of values with the ret of a value after it (arg: right size)
    VM_INLINE_SUB_RET,
    VM_INLINE_MUL_RET,
    // push.v self / global of a number with an int32 constant and its operator, or its comparison
    // and branch, after it (arg: slot)
    VM_INLINE_PUSHVS_ADD,
    VM_INLINE_PUSHVS_SUB,
    VM_INLINE_PUSHVS_MUL,
    VM_INLINE_PUSHVS_MOD,
    VM_INLINE_PUSHVG_ADD,
    VM_INLINE_PUSHVG_SUB,
    VM_INLINE_PUSHVG_MUL,
    VM_INLINE_PUSHVG_MOD,
    VM_INLINE_PUSHVS_PUSHI_SETBRANCH,
    VM_INLINE_PUSHVG_PUSHI_SETBRANCH,
    // the same with add or sub, and the pop.v.v of the same scope after them (arg: slot)
    VM_INLINE_PUSHVS_ADD_POPV,
    VM_INLINE_PUSHVS_SUB_POPV,
    VM_INLINE_PUSHVG_ADD_POPV,
    VM_INLINE_PUSHVG_SUB_POPV,
    // add, sub, mul of number values with the pop.v.v self / global after it (arg: right size)
    VM_INLINE_ADD_POPVS,
    VM_INLINE_SUB_POPVS,
    VM_INLINE_MUL_POPVS,
    VM_INLINE_ADD_POPVG,
    VM_INLINE_SUB_POPVG,
    VM_INLINE_MUL_POPVG,
    // push.d or push.i with the conv.d.v / conv.i.v after it: the constant pushed as a number value
    VM_INLINE_PUSHD_CONV,
    VM_INLINE_PUSHI_CONV,    // (arg: the constant)
    // push.v args N or push.v local (of a number) with a push.v args after it: both pushed (arg: N or
    // the slot; the second entry's arg is its N)
    VM_INLINE_PUSHARG2,
    VM_INLINE_PUSHVL_PUSHARG,
    // PUSHARG2 or PUSHVL_PUSHARG with add, sub or mul of the two values, and the pop.v.v local or the
    // ret of a value after it: the result stored or returned at once
    VM_INLINE_PUSHARG2_ADD_POPL,
    VM_INLINE_PUSHARG2_SUB_POPL,
    VM_INLINE_PUSHARG2_MUL_POPL,
    VM_INLINE_PUSHVL_PUSHARG_ADD_POPL,
    VM_INLINE_PUSHVL_PUSHARG_SUB_POPL,
    VM_INLINE_PUSHVL_PUSHARG_MUL_POPL,
    VM_INLINE_PUSHVL_PUSHARG_ADD_RET,
    VM_INLINE_PUSHVL_PUSHARG_SUB_RET,
    VM_INLINE_PUSHVL_PUSHARG_MUL_RET,
    // PUSHVL_PUSHD_ADD or _SUB with the pop.v.v local after it: the local takes the result (arg: slot)
    VM_INLINE_PUSHVL_PUSHD_ADD_POPL,
    VM_INLINE_PUSHVL_PUSHD_SUB_POPL,
    VM_INLINE_B_PUSHVL_PUSHD_SETBRANCH,   // b to a PUSHVL_PUSHD_SETBRANCH entry, run without a second dispatch
    VM_INLINE_COUNT
};
// One entry of a buffer's handler table: the handler chosen for the instruction, its pc and the pc
// after it, so the loop steps without decoding the word, and the inline form with its decoded operand.
// The fast loop jumps to `label`, its code for the form, without a table lookup (set when the table
// is built, where the compiler offers label addresses).
struct VMInstruction {
    VMHandler handler;
    int32_t pc;
    int32_t nextPc;
    int32_t arg;
    uint8_t form;            // VMInlineForm
    // The form reads a local through push.v (alone or with others), whose general read also clears
    // the variable read flags; push.l reads leave them.
    uint8_t clearsReadFlags;
    const void* label;
};
static_assert(sizeof(void*) != 8 || sizeof(VMInstruction) == 32, "entries are found by a shift");

// What a call enters: the code object and, read from it and its buffer once, the place and the
// counts the call sets the frame up with.
struct VMCallee {
    CCode* code;
    const uint8_t* codeBase;
    const VMInstruction* handlers;
    int32_t startPc;
    int32_t startIndex;
    int32_t locals;             // the larger of the code's and its buffer's locals count
    uint32_t argFlags;
};
// A call.i of a script, kept after the buffer's handler table (its entry's arg is the distance in
// bytes from the entry): the callee resolved from the script index, valid while the scripts'
// generation is the one it was resolved in.
struct VMCallSite {
    unsigned generation;        // 0: not resolved
    int32_t script;
    int32_t argc;
    int32_t argBytes;           // 16 bytes an argument
    uintptr_t alignMask;        // 7 when the arguments must be 8-byte aligned (there are some), else 0
    VMCallee callee;
};

// Copies a 16-byte item. A number with no flags (upper half zero, as VM_StoreReal writes it) is
// copied by its halves, so each read is served by one earlier store of the item.
inline void VM_Copy16(uint8_t* dst, const uint8_t* src) {
    uint64_t upper = VM_Load<uint64_t>(src + 8);
    if (upper == 0) {
        double d = VM_Load<double>(src);
        std::memcpy(dst, &d, 8);
        std::memcpy(dst + 8, &upper, 8);
    } else {
        std::memcpy(dst, src, 16);
    }
}
// A number value written as its two halves (the kind and flags of a number are all zero bits).
inline void VM_StoreReal(uint8_t* p, double d) {
    static_assert(VALUE_REAL == 0, "a number's upper half is zero");
    std::memcpy(p, &d, 8);
    const uint64_t upper = 0;
    std::memcpy(p + 8, &upper, 8);
}

// Item sizes by type: 8 for ".d" and ".l", 16 for ".v", 4 for ".f", ".i", ".b" and ".s", else 0.
inline int VM_ItemSize(uint32_t type) {
    static constexpr int8_t kSizes[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}
// Kinds whose copy is their 16 bytes and whose release does nothing.
inline bool VM_IsPlainKind(uint32_t kind) {
    constexpr uint32_t kPlain = 1u << VALUE_REAL | 1u << VALUE_BOOL | 1u << VALUE_INT64 | 1u << VALUE_UNDEFINED |
                                1u << VALUE_NULL | 1u << VALUE_INT32;
    kind &= 0x00FFFFFF;
    return kind < 32 && ((kPlain >> kind) & 1u) != 0;
}
// A slot a number can be written over in place: a plain kind, or a slot never assigned (the first
// store into a call's fresh locals), where the general store releases nothing either.
inline bool VM_IsNumberTarget(uint32_t kind) {
    return VM_IsPlainKind(kind) || (kind & KIND_MASK) == VALUE_UNSET;
}
// The general store of a value into a slot copies exactly its 16 bytes: plain into plain, or a
// number, int64 or bool (whose whole 8 bytes the copy takes) into a slot never assigned.
inline bool VM_StoresAsCopy(uint32_t slotKind, uint32_t valueKind) {
    if (!VM_IsPlainKind(valueKind)) return false;
    if (VM_IsPlainKind(slotKind)) return true;
    uint32_t v = valueKind & KIND_MASK;
    return (slotKind & KIND_MASK) == VALUE_UNSET && (v == VALUE_REAL || v == VALUE_INT64 || v == VALUE_BOOL);
}
// A copy of a value for the stack: an array never takes a stack slot (which moves) as its owner.
void VM_CopyValue(RValue* dest, const RValue* src);

// One script call level inside a run, pushed under the call's arguments. Stack positions are kept
// as distances up from the record itself, so they survive a grow (the block moves as a whole) and
// are found without the block's top.
struct VMCallRecord {
    int32_t callerArgc;
    int32_t callerLocalsOwned;
    const VMInstruction* returnEntry;   // the caller's table entry where it goes on (its pc: VM_ReturnPc)
    intptr_t callerBase;        // distance up to the caller's record, 0 when there is none
    intptr_t callerArgs;        // distance up to the caller's argument array
    intptr_t argsEnd;           // distance up to the end of this call's arguments (the stack after return)
    CInstance* self;
    CInstance* other;
    CCode* code;                // caller's code object (its table and bytes); null marks the bottom record of a run
    void* handlerRecord;        // try record of this level (the script-object runtime), freed on pop
    ZKObjectBase* callerLocals;
};
// A place `distance` bytes up from a record.
inline uint8_t* VM_AboveRecord(const VMCallRecord* record, intptr_t distance) {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(record) + static_cast<uintptr_t>(distance));
}
// The distance up from a record to a place (any address: it comes back through VM_AboveRecord).
inline intptr_t VM_DistanceAbove(const VMCallRecord* record, const void* place) {
    return static_cast<intptr_t>(reinterpret_cast<uintptr_t>(place) - reinterpret_cast<uintptr_t>(record));
}
// The caller's record (null at a level with no caller), the caller's arguments, the end of the
// level's own arguments.
inline uint8_t* VM_CallerBase(const VMCallRecord* record) {
    return record->callerBase != 0 ? VM_AboveRecord(record, record->callerBase) : nullptr;
}
inline RValue* VM_CallerArgs(const VMCallRecord* record) {
    return reinterpret_cast<RValue*>(VM_AboveRecord(record, record->callerArgs));
}
inline uint8_t* VM_CallArgsEnd(const VMCallRecord* record) { return VM_AboveRecord(record, record->argsEnd); }
// The caller's pc after the call (the pc of its return entry).
inline int32_t VM_ReturnPc(const VMCallRecord* record) { return record->returnEntry->pc; }

struct VMFrame {
    VMFrame* newer;
    VMFrame* older;
    uint8_t* stack;             // the block: [stack, stack + stackSize)
    bool localsOwnedByCaller;
    ZKObjectBase* locals;
    CInstance* self;
    CInstance* other;
    RValue* args;
    int argc;
    uint8_t* stackBase;         // the current VMCallRecord
    int stackSize;
    int pc;
    int nextIndex;
    int depth;                  // script-call depth inside this run
    int execPc;                 // pc of the executing instruction
    // The running code: its name, line table and source, and its bytes, size, handler table and index
    // map (word offset -> instruction index, -1 inside an instruction) are read from it.
    CCode* code;
    bool fromPool;              // the block came from the 32 KB pool
    bool aborted;               // the run was ended by an error
    // The stack pointer and call level the executing instruction's handler was entered with (set
    // where a handler is called), so a run ended by an error can release the items under its operands.
    uint8_t* execSp;
    const uint8_t* execBase;
};

// The running code's name ("" when it has none), line table and source text.
const char* VM_CodeName(const VMFrame* frame);
VMBuffer* VM_LineTable(const VMFrame* frame);
const char* VM_Source(const VMFrame* frame);

// Run-wide state.
extern uint32_t g_VMBranchCount;
extern bool g_VMBadRefsIgnore;      // "VMBadRefsIgnore" / "VMBadRefsCrash"
// True while the debugger's break words are patched into code. The fast loop runs a patched word as
// the word it replaced, so its forms that run several instructions at once give the same result
// either way; its pushes still run through their handlers meanwhile (see VM_RELOAD).
extern bool g_VMCodePatched;
extern uint64_t (*g_VMClock)();     // microseconds; tests replace it
extern void (*g_VMPumpMessages)();  // the window message pump of long loops; tests replace it
extern int g_VMNestedRuns;
#ifdef ZK_FUZZ_BUILD
// Fuzz builds end a run after this many more instructions, so generated loops stay finite.
extern int64_t g_VMFuzzBudget;
#endif

// Names.
const char* VM_OpcodeName(uint32_t opcodeByte);   // "unknown" when not an instruction
const char* VM_TypeSuffix(uint32_t type);         // ".d" ... ; "" for 10-14
int VM_TypedItemSize(uint32_t type);
// Reads the top item as a value into target; the address past it. ".s" hands its record over.
uint8_t* VM_PopTypedValue(RValue* target, uint32_t type, uint8_t* sp);

// String handles of ".s" items.
uint32_t VMString_Add(RefString* record);          // takes the reference; 0 for null
RefString* VMString_Get(uint32_t handle);           // null for 0 or an unknown handle
RefString* VMString_Take(uint32_t handle);          // frees the handle, hands the reference over
void VMString_Release(uint32_t handle);             // drops the item's reference
int VMString_Live();

// The game data's string table (the texts of push.s): its count, and entry `index` (null for an
// empty entry); false outside the table.
uint32_t VM_GameStringCount();
bool VM_GameString(uint32_t index, const char** text);

// Runs a code object's bytecode. args are copied bitwise onto the run's stack and are the current
// arguments while it runs; at its end the caller's array takes what the run left in them, and the
// caller keeps (and releases) them.
void VM_Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, ZKObjectBase* locals, int argc,
             RValue* args, CScriptRef* function);
void VM_ExecLoopFast(VMFrame* frame, RValue* result);
// The fast loop's code address of each inline form (null where labels are not offered).
const void* const* VM_FormLabels();
void VM_ExecLoop(VMFrame* frame, RValue* result, bool freeLocals);

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMFrame* frame, ZKObjectBase* locals,
                       CScriptRef* function);
uint8_t* VM_GrowStack(uint8_t* sp, VMFrame* frame);
uint8_t* VM_PopCall(uint8_t* sp, VMFrame* frame);
// Makes room for `bytes` more below sp (grows the block, or reports and ends the run: null).
uint8_t* VM_GrowForRoom(uint8_t* sp, VMFrame* frame, size_t bytes);
inline uint8_t* VM_Room(uint8_t* sp, VMFrame* frame, size_t bytes) {
    // A margin keeps a call record and a value's room under every push.
    if (static_cast<size_t>(sp - frame->stack) >= bytes + 128) return sp;
    return VM_GrowForRoom(sp, frame, bytes);
}
// Sets pc and the next handler index.
void VM_Jump(VMFrame* frame, int pc);
// Whether a catch or finally block may start at `pc` of the frame's code: an instruction the code
// reaches with no items or a single value on the stack, so the thrown value the resume leaves there
// alone stands where the code expects a value or nothing.
bool VM_IsCatchStart(const VMFrame* frame, int32_t pc);
// Frees the value of a ".v" item in place (its bytes stay).
void VM_ReleaseValueAt(uint8_t* p);
// A run ended: releases the items the executing instruction leaves under its operands, once. Given
// the stack pointer its handler returned, the operands too where the handler left them in place.
void VM_ReleaseExecutingItems(VMFrame* frame, const uint8_t* handlerSp = nullptr);
// Fuzz builds' instruction budget ends a run between instructions: releases the items the stack
// holds at `sp` before the instruction at the frame's pc.
void VM_ReleaseItemsBefore(VMFrame* frame, uint8_t* sp);
// Releases the caller's items under the call that opened the current level, then closes the level
// as VM_PopCall does; answers the end of the level's arguments.
uint8_t* VM_UnwindCall(VMFrame* frame);
// Visits a copy of every value a level of the frame keeps on its stack while it waits (what lies under
// the executing instruction's operands, and each caller's items above its call's arguments, a catch
// block's thrown value not yet taken among them), and the self and other each with block there gives
// back; for the collector's marking.
void VM_ForEachStackValue(const VMFrame* frame, void (*visit)(const RValue* value, void* context), void* context);
// Pops `bytes` if they stay above the current call record; else reports, ends the run and answers null.
uint8_t* VM_Pop(uint8_t* sp, VMFrame* frame, size_t bytes);

void VM_Init();
void VM_Shutdown();
void VM_Release();

// Line lookup.
struct DebugLineEntry {
    uint32_t codeOffset;
    uint32_t sourcePos;
};
const DebugLineEntry* DebugInfo_FindEntry(const VMBuffer* table, int codeOffset);
int Code_LineNumber(const DebugLineEntry* entry, const char* source, char** directiveName);
const char* Code_SourceLineText(const DebugLineEntry* entry, const char* source);
int VM_OperandSizeOf(uint32_t type);
