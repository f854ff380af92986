// With blocks of bytecode: pushenv and popenv keep the block's state in an environment record on
// the value stack, made of 8-byte words, from the top:
//   simple:               [0] [saved other] [saved self]
//   one pending instance: [next instance] [0] [saved other] [saved self]
//   list:                 [-1] [cursor] [instance array] [saved other] [saved self]
// The array is the compiled iterator's (slot 0 null, each slot the instance visited after the one
// above it); the cursor steps back through it.
#include <cstring>
#include <initializer_list>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_With.h"
#include "Code/VM_Handlers.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

namespace {
constexpr uintptr_t kListTag = ~uintptr_t{0};
constexpr size_t kWord = sizeof(uintptr_t);

uintptr_t Word(const uint8_t* sp, int i) { return VM_Load<uintptr_t>(sp + kWord * static_cast<size_t>(i)); }

// Pushes the saved pair and the given words (last given ends on top).
uint8_t* PushRecord(uint8_t* sp, VMFrame* frame, CInstance* savedSelf, CInstance* savedOther,
                    std::initializer_list<uintptr_t> words) {
    size_t n = 2 + words.size();
    if (!(sp = VM_Room(sp, frame, n * kWord))) return nullptr;
    sp -= kWord;
    VM_Store(sp, reinterpret_cast<uintptr_t>(savedSelf));
    sp -= kWord;
    VM_Store(sp, reinterpret_cast<uintptr_t>(savedOther));
    for (uintptr_t w : words) {
        sp -= kWord;
        VM_Store(sp, w);
    }
    return sp;
}

uint8_t* ToPopEnv(uint32_t word, uint8_t* sp, VMFrame* frame) {
    VM_Jump(frame, frame->execPc + 4 * VM_BranchOffset(word));
    return sp;
}

bool IsActive(const CInstance* i) { return i && !i->marked && !i->deactivated; }

// Restores self and other from a record whose saved pair starts `at` words above the top, and
// answers the stack past the record.
uint8_t* EndRecord(uint8_t* sp, VMFrame* frame, int at) {
    frame->other = reinterpret_cast<CInstance*>(Word(sp, at));
    frame->self = reinterpret_cast<CInstance*>(Word(sp, at + 1));
    return sp + kWord * static_cast<size_t>(at + 2);
}
}  // namespace

VM_HANDLER(DoPushEnv) {
    (void)operand;
    CInstance* self = frame->self;
    CInstance* other = frame->other;
    if (word & (1u << 23)) {
        if (!VM_CanPop(sp, frame, 16)) return sp;
        RValue v;
        std::memcpy(&v, sp, 16);
        sp += 16;
        if (RValue_Kind(&v) != VALUE_OBJECT || !v.pObj) {
            RValue_Free(&v);
            VMError(frame, "FOo");
            return sp;
        }
        uint8_t* top = PushRecord(sp, frame, self, other, {0});
        if (!top) return frame->stackBase;
        frame->other = self;
        // Script objects stand where an instance would: the variable operations take the base.
        frame->self = reinterpret_cast<CInstance*>(v.pObj);
        return top;
    }
    if (!VM_CanPop(sp, frame, 4)) return sp;
    int target = VM_Load<int32_t>(sp);
    sp += 4;
    if (target == -7) {
        VMError(frame, "Cannot use local in with statement");
        return sp;
    }
    if (target == -5) {
        VMError(frame, "Cannot use global in with statement");
        return sp;
    }
    uint8_t* top;
    switch (target) {
    case -1:
    case -6:
        if (!(top = PushRecord(sp, frame, self, other, {0}))) return frame->stackBase;
        frame->other = self;
        return top;
    case -2:
        if (!(top = PushRecord(sp, frame, self, other, {0}))) return frame->stackBase;
        frame->self = other;
        frame->other = self;
        return top;
    default: break;
    }
    if (!(top = PushRecord(sp, frame, self, other, {0}))) return frame->stackBase;
    if (target >= 100000) {
        CInstance* i = Instance_FindById(target);
        if (!IsActive(i)) return ToPopEnv(word, top, frame);
        frame->self = i;
        frame->other = self;
        return top;
    }
    if (target != -3 && target < 0) return ToPopEnv(word, top, frame);
    // All instances and objects: the compiled iterator gathers them (last to first).
    WithIterator it;
    CInstance* s = self;
    CInstance* o = other;
    int count = WithIterator_Begin(&it, &s, &o, target);
    if (count <= 0) {
        WithIterator_End(&it, &s, &o);
        return ToPopEnv(word, top, frame);
    }
    frame->other = self;
    if (count == 1) {
        frame->self = s;
        MM_Free(it.array);
        return top;
    }
    if (count == 2) {
        // Two go first then second: the array holds {null, first} and self is the second.
        CInstance* first = it.array[1];
        CInstance* second = s;
        MM_Free(it.array);
        frame->self = first;
        top += kWord;   // replace the simple tag by the pending form
        if (!(top = VM_Room(top, frame, 2 * kWord))) return frame->stackBase;
        top -= kWord;
        VM_Store<uintptr_t>(top, 0);
        top -= kWord;
        VM_Store(top, reinterpret_cast<uintptr_t>(second));
        return top;
    }
    frame->self = s;
    top += kWord;
    if (!(top = VM_Room(top, frame, 3 * kWord))) {
        MM_Free(it.array);
        return frame->stackBase;
    }
    top -= kWord;
    VM_Store(top, reinterpret_cast<uintptr_t>(it.array));
    top -= kWord;
    VM_Store(top, reinterpret_cast<uintptr_t>(it.cursor));
    top -= kWord;
    VM_Store(top, kListTag);
    return top;
}

VM_HANDLER(DoPopEnv) {
    (void)operand;
    if (!VM_CanPop(sp, frame, 3 * kWord)) return sp;
    uintptr_t tag = Word(sp, 0);
    if (VM_TypeByte(word) == 0xF0) {
        if (tag == kListTag) {
            if (!VM_CanPop(sp, frame, 5 * kWord)) return sp;
            MM_Free(reinterpret_cast<void*>(Word(sp, 2)));
            return EndRecord(sp, frame, 3);
        }
        if (tag != 0) {
            if (!VM_CanPop(sp, frame, 4 * kWord)) return sp;
            return EndRecord(sp, frame, 2);
        }
        return EndRecord(sp, frame, 1);
    }
    if (tag == kListTag) {
        if (!VM_CanPop(sp, frame, 5 * kWord)) return sp;
        auto** cursor = reinterpret_cast<CInstance**>(Word(sp, 1));
        auto** array = reinterpret_cast<CInstance**>(Word(sp, 2));
        CInstance* next = cursor > array ? *--cursor : nullptr;
        if (!next) {
            MM_Free(array);
            return EndRecord(sp, frame, 3);
        }
        VM_Store(sp + kWord, reinterpret_cast<uintptr_t>(cursor));
        frame->self = next;
        VM_Jump(frame, frame->execPc + 4 * VM_BranchOffset(word));
        return sp;
    }
    if (tag == 0) return EndRecord(sp, frame, 1);
    if (!VM_CanPop(sp, frame, 4 * kWord)) return sp;
    frame->self = reinterpret_cast<CInstance*>(tag);
    VM_Jump(frame, frame->execPc + 4 * VM_BranchOffset(word));
    return sp + kWord;
}
