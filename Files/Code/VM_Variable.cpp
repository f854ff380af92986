// Variable push and pop: push.v, pop.v and pop.i with every scope, and the fast local store.
#include <cstring>
#include <optional>

#include "Code/Code_Array.h"
#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operators.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Accessor.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Exception.h"

namespace {
// The argument slot of an enclosing call: `levels` prototype links up from the frame's locals, the
// Arguments object in slot 0 of those locals, its element `argument`. Null when a link, the object
// or the element is missing; *shortChain is set when the links run out.
RValue* OuterArgumentSlot(VMFrame* frame, int argument, int levels, bool* shortChain,
                          ZKObjectBase** owner = nullptr) {
    // Each step follows one prototype link from the frame's locals object, so levels 0 names this
    // call's own locals and levels 2 names locals->prototype->prototype.
    ZKObjectBase* o = frame->locals;
    for (int i = 0; i < levels && o; ++i) o = o->prototype;
    *shortChain = o == nullptr;
    // The Arguments object must sit in slot 0 as an object value; any other kind there gives null
    // without marking the chain short.
    if (!o || !o->slots || o->slotCount < 1 || RValue_Kind(&o->slots[0]) != VALUE_OBJECT) return nullptr;
    ZKObjectBase* elements = JS_ElementsOf(o->slots[0].pObj);
    if (owner) *owner = elements;
    // Only the upper bound is tested here: with five elements, argument 5 gives null and argument
    // 4 gives the last slot.
    return elements && argument < elements->slotCount ? &elements->slots[argument] : nullptr;
}

// Negative scopes name the ways a variable can be found. TargetName reads scopes from 0 up to
// kVariableIdBase as object indices and scopes at or above it as instance ids.
constexpr int kScopeOther = -2, kScopeAll = -3, kScopeNoone = -4, kScopeLocalOrSelf = -8, kScopeValueTarget = -9,
              kScopeKeyed = -10, kScopeChain = -11, kScopeOuterLocals = -12, kScopeArguments = -13,
              kScopeUnset = -14;

// The decoded operand of a variable instruction with what was popped for it.
struct VarAccess {
    // The low 28 bits of the operand word, or -1 when the instruction carries no operand word.
    int id = -1;
    int scope = 0;
    // Stays ARRAY_INDEX_NONE unless the operand says an index was popped.
    int index = ARRAY_INDEX_NONE;
    bool clearDeletable = false;
    RValue target{};   // scope -9 and -10
    RValue key{};      // scope -10
    // Tell ReleaseOperands which of the popped values this access owns and must free.
    bool hasTarget = false, hasKey = false;
    uint8_t* refused = nullptr;   // a refused scope: where the items under the popped operands start
};

bool IsUnset(const RValue* v) { return RValue_Kind(v) == VALUE_UNSET; }

// Pops [index] [scope] [target] [key] as the operand says; null when they are not there.
uint8_t* PopOperands(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame, VarAccess* a) {
    // Without an operand word nothing is popped for the index, and the scope comes from the
    // instruction word.
    bool noIndex = true, scopeInWord = true, add = false;
    if (word & VM_OPERAND_FLAG) {
        // Operand layout: bits 0-27 id, bit 28 clear-deletable, bit 29 scope in word, bit 30 add
        // kVariableIdBase, bit 31 no index.
        uint32_t v = VM_Load<uint32_t>(operand);
        a->id = static_cast<int>(v & 0x0FFFFFFF);
        a->clearDeletable = (v & (1u << 28)) != 0;
        scopeInWord = (v & (1u << 29)) != 0;
        add = (v & (1u << 30)) != 0;
        noIndex = (v & (1u << 31)) != 0;
    }
    // The stack is popped in order: index first (nearest the top), then scope, then target, then
    // key.
    if (!noIndex) {
        if (!VM_CanPop(sp, frame, 4)) return nullptr;
        a->index = VM_Load<int32_t>(sp);
        sp += 4;
    }
    if (scopeInWord) {
        a->scope = VM_Value(word);
    } else {
        if (!VM_CanPop(sp, frame, 4)) return nullptr;
        a->scope = VM_Load<int32_t>(sp);
        sp += 4;
        // Whether values lie under the operands is the code's to say, never the data's.
        if (!add && (a->scope == kScopeValueTarget || a->scope == kScopeKeyed)) {
            // Records where the items under the popped scope begin, so DoPopVariable can release
            // the value a pop.v left there.
            a->refused = sp;
            VMError(frame, "Variable scope %d cannot be taken from the stack", a->scope);
            return nullptr;
        }
    }
    // The add bit rebases the scope by kVariableIdBase after the refusal test, which only applies
    // when add is clear.
    if (add) a->scope += kVariableIdBase;
    if (a->scope == kScopeValueTarget || a->scope == kScopeKeyed) {
        // Target and key are 16-byte values: scope -9 needs 16 bytes, and -10 needs 32 before
        // either is copied.
        if (!VM_CanPop(sp, frame, a->scope == kScopeKeyed ? 32 : 16)) return nullptr;
        // The copied values now belong to the access and are freed by ReleaseOperands, not left
        // for the stack.
        std::memcpy(&a->target, sp, 16);
        a->hasTarget = true;
        sp += 16;
        if (a->scope == kScopeKeyed) {
            std::memcpy(&a->key, sp, 16);
            a->hasKey = true;
            sp += 16;
        }
    }
    // The caller continues from here; on any null return, the stack pointer it passed is
    // unchanged.
    return sp;
}

// Call once after every successful PopOperands, on every exit path, or the popped target and key
// leak.
void ReleaseOperands(VarAccess* a) {
    if (a->hasTarget) RValue_Free(&a->target);
    if (a->hasKey) RValue_Free(&a->key);
}

const char* VarName(VMFrame* frame, int scope, int id) {
    // Name tables exist only for global, local and self scopes, so every other scope is looked up
    // in the self table.
    int nameScope = scope == kScopeGlobal ? kScopeGlobal : scope == kScopeLocal ? kScopeLocal : kScopeSelf;
    return VariableName_FromId(VM_CodeName(frame), nameScope, id);
}

const char* ObjectNameOf(const ZKObjectBase* o) {
    if (!o || o->objectKind != OBJECT_KIND_INSTANCE) return "<unknown_object>";
    return Object_GetName(static_cast<const CInstance*>(o)->object_index);
}

// The target's name in the "not set before reading it" report.
const char* TargetName(VMFrame* frame, int scope) {
    // A marked instance counts as gone, so its report shows "<unknown_object>" instead of a stale
    // name.
    if (scope >= 0 && scope < kVariableIdBase) return Object_GetName(scope);
    if (scope >= kVariableIdBase) {
        CInstance* i = Instance_FindById(scope);
        return i && !i->marked ? Object_GetName(i->object_index) : "<unknown_object>";
    }
    // Scope all is named after the first live, active instance of the running room. With none, the
    // no-instance flag is set as a side effect.
    if (scope == kScopeAll) {
        for (CInstance* i = g_RunRoom ? g_RunRoom->activeInstances.first : nullptr; i; i = i->next)
            if (!i->marked && !i->deactivated) return Object_GetName(i->object_index);
        g_VariableNoInstance = true;
        return "<unknown_object>";
    }
    if (scope == kScopeSelf) return ObjectNameOf(frame->self);
    return "<unknown_object>";
}

// Object and pointer kinds both carry pObj; every other kind is treated as no object.
ZKObjectBase* ObjectOf(const RValue* v) {
    uint32_t k = RValue_Kind(v);
    return (k == VALUE_OBJECT || k == VALUE_PTR) ? v->pObj : nullptr;
}

// The slot of id on the object or along its prototype chain that holds a set value.
RValue* FindOnChain(ZKObjectBase* o, int id, ZKObjectBase** owner) {
    // A chain cannot visit more distinct objects than the table holds plus one, so a cycle in
    // prototype links ends the walk.
    int steps = g_ObjectTable.count + 1;
    for (; o && steps-- > 0; o = o->prototype) {
        // Objects with neither fixed slots nor a slot map hold no variables and are passed over.
        if (!o->slots && !o->slotMap) continue;
        // Slots are indexed from kVariableIdBase: id kVariableIdBase+3 is slots[3], or key 3 in
        // the slot map.
        RValue* s = o->slots ? (id - kVariableIdBase < o->slotCount ? &o->slots[id - kVariableIdBase] : nullptr)
                             : o->GetSlot(id - kVariableIdBase);
        // An unset slot counts as absent, so the search goes on to the prototype.
        if (s && !IsUnset(s)) {
            if (owner) *owner = o;
            return s;
        }
    }
    return nullptr;
}

// A target that is no object or pointer becomes its wrapper object (kept in *wrapped, which the
// caller releases); null with a TypeError when it cannot convert. Undefined and unset targets
// raise their "cannot be resolved." errors.
ZKObjectBase* TargetObject(VMFrame* frame, VarAccess& a, RValue* wrapped, const char* name) {
    // An object or pointer target is used directly, and *wrapped stays untouched.
    if (ZKObjectBase* o = ObjectOf(&a.target)) return o;
    uint32_t k = RValue_Kind(&a.target);
    // With bad references ignored, every non-object target resolves to null silently, and the read
    // gives undefined.
    if (g_VMBadRefsIgnore) return nullptr;
    (void)frame;
    if (k == VALUE_UNDEFINED) {
        JS_ThrowTypeError("Variable %s.%s(%d, %d) cannot be resolved.", "undefined", name, a.id, a.index);
        return nullptr;
    }
    if (k == VALUE_UNSET) {
        JS_ThrowReferenceError("Variable %s.%s(%d, %d) cannot be resolved.", "unset", name, a.id, a.index);
        return nullptr;
    }
    // A failed conversion, or one that yields a non-object, is reported as a TypeError; the caller
    // still frees *wrapped.
    if (F_JS_ToObject(wrapped, &a.target) != 0 || RValue_Kind(wrapped) != VALUE_OBJECT) {
        JS_ThrowTypeError("unable to convert to object");
        return nullptr;
    }
    return wrapped->pObj;
}

// Arrays are recognised by class name, not by value kind.
bool IsArrayObject(const ZKObjectBase* o) { return o->className && std::strcmp(o->className, "Array") == 0; }

// The script object runtime's own rules apply to script objects; engine instances keep their
// variables as the interpreter writes them.
bool FollowsPropertyRules(const ZKObjectBase* o) { return g_ScriptObjectsInUse && o->objectKind != OBJECT_KIND_INSTANCE; }

// The first delete hook along the chain answers for the object; without one, the default.
void DeleteProperty(ZKObjectBase* o, const char* name) {
    // The hook found on a prototype is handed the original object, and the answer it writes is not
    // used.
    RValue answer = RValue_MakeUndefined();
    for (ZKObjectBase* p = o; p; p = p->prototype) {
        if (p->deleteProperty) {
            p->deleteProperty(o, &answer, name, false);
            return;
        }
    }
    JS_DeletePropertyDefault(o, &answer, name, false);
}

// Reads a variable into result (reserved as unset); true when found.
bool Read(VMFrame* frame, VarAccess& a, RValue* result) {
    // The returned bool means "found". An access that resolves to nothing may still return true
    // with result set to undefined or left unset.
    int id = a.id, index = a.index, scope = a.scope;
    switch (scope) {
    case kScopeSelf: return Variable_GetValue(frame->self, id, index, result);
    case kScopeOther: return Variable_GetValue(frame->other, id, index, result);
    case kScopeNoone: g_VariableNoInstance = true; return false;
    case kScopeGlobal: return Variable_GetGlobal(id, index, result);
    case kScopeBuiltIn:
        // A declared global takes the global table; any other built-in id is read from self.
        return Variable_IsDeclaredGlobal(id) ? Variable_GetGlobal(id, index, result)
                                             : Variable_GetValue(frame->self, id, index, result);
    case kScopeLocal: {
        RValue* slot = VM_LocalSlot(frame, id);
        return slot && RValue_GetArrayElement(result, slot, index);
    }
    case kScopeLocalOrSelf: {
        // Only ids at or above kVariableIdBase can live in locals. An unset local, or an element
        // read that fails, falls back to self.
        if (id >= kVariableIdBase) {
            RValue* slot = VM_LocalSlot(frame, id);
            if (slot && !IsUnset(slot) && RValue_GetArrayElement(result, slot, index)) return true;
        }
        return Variable_GetValue(frame->self, id, index, result);
    }
    case kScopeValueTarget: {
        // Starts unset so the RValue_Free below is harmless when no wrapper was made.
        RValue wrapped = RValue_MakeUnset();
        ZKObjectBase* o = TargetObject(frame, a, &wrapped, VarName(frame, scope, id));
        // An unresolved target reads as undefined and counts as found, so the caller makes no
        // not-found report of its own.
        if (!o) {
            *result = RValue_MakeUndefined();
            return true;
        }
        ZKObjectBase* owner = nullptr;
        RValue* s = FindOnChain(o, id, &owner);
        // A getter runs with the original object as this, even when the accessor sits on a
        // prototype.
        if (s && JS_IsAccessor(s)) {
            RValue accessor = *s;
            JS_CallGetter(o, result, &accessor);
        } else if (s) {
            RValue_GetArrayElement(result, s, index);
        }
        // A missing member reads as undefined, never unset, so the caller's "not set before
        // reading it" report never fires for member reads.
        if (IsUnset(result)) *result = RValue_MakeUndefined();
        RValue_Free(&wrapped);
        return true;
    }
    case kScopeKeyed: {
        // A plain array value is indexed by the key's number truncated to int32: a key of 2.7
        // reads element 2.
        if (RValue_Kind(&a.target) == VALUE_ARRAY) {
            RValue key = a.key;
            RValue_GetArrayElement(result, &a.target, static_cast<int32_t>(RValue_GetReal(&key)));
            if (IsUnset(result)) *result = RValue_MakeUndefined();
            return true;
        }
        RValue wrapped = RValue_MakeUnset();
        ZKObjectBase* o = TargetObject(frame, a, &wrapped, VarName(frame, scope, id));
        // An object key's conversion runs script, which may collect: the object (a wrapper made just
        // now, or a value popped off the stack) lies nowhere else now.
        std::optional<HoldValues> held;
        // The hold lasts until the end of this case, covering the key conversions and the lookups
        // below.
        if (o && RValue_Kind(&a.key) == VALUE_OBJECT) held.emplace(o, nullptr, 0);
        // A text key that is no element index names a property of the array ("length", methods).
        const char* keyText = RValue_GetCString(&a.key);
        // "length" or "push" is a named key, while "3" passes JS_IsIndexName and stays an element
        // access.
        bool namedKey = RValue_Kind(&a.key) == VALUE_STRING && !JS_IsIndexName(keyText, nullptr);
        // Array objects with numeric or index keys go through JS_GetIndexed; a view left unset
        // leaves the result unset, and it reads as undefined below.
        if (o && IsArrayObject(o) && !namedKey) {
            RValue self = RValue_MakeObject(o), view = RValue_MakeUnset();
            JS_GetIndexed(&self, &a.key, &view);
            if (!IsUnset(&view)) VM_CopyValue(result, &view);
        } else if (o) {
            RValue name = RValue_MakeUnset();
            // Every other key is converted to a string and looked up by name. A failed conversion
            // leaves the result unset, so it reads as undefined.
            if (F_JS_ToString(&name, &a.key) == 0) {
                const char* text = RValue_GetCString(&name);
                RValue found;
                JS_FindProperty(o, &found, text ? text : "");
                if (JS_IsAccessor(&found)) JS_CallGetter(o, result, &found);
                else if (!IsUnset(&found)) VM_CopyValue(result, &found);
            }
            RValue_Free(&name);
        }
        if (IsUnset(result)) *result = RValue_MakeUndefined();
        RValue_Free(&wrapped);
        return true;
    }
    case kScopeChain: return Variable_GetInScope(id, index, result);
    case kScopeOuterLocals: {
        // The first locals object on the chain that has a fixed slot for id, set to a value,
        // answers. Objects without fixed slots, or with too few, are skipped.
        int steps = g_ObjectTable.count + 1;
        for (ZKObjectBase* o = frame->locals; o && steps-- > 0; o = o->prototype) {
            if (!o->slots || id - kVariableIdBase >= o->slotCount) continue;
            RValue* s = &o->slots[id - kVariableIdBase];
            if (!IsUnset(s)) return RValue_GetArrayElement(result, s, index);
        }
        return false;
    }
    case kScopeArguments: {
        // The id packs the argument number together with how many enclosing calls up the argument
        // lives.
        int argument = static_cast<int>(VM_ArgumentNumber(static_cast<uint32_t>(id)));
        int levels = static_cast<int>(VM_ArgumentLevels(static_cast<uint32_t>(id)));
        // True is returned even when no slot is found. An absent argument then reaches the
        // caller's not-set check instead of its Get error.
        if (levels != 0) {
            bool shortChain;
            if (RValue* slot = OuterArgumentSlot(frame, argument, levels, &shortChain)) VM_CopyValue(result, slot);
            return true;
        }
        if (argument >= frame->argc) return true;
        RValue v;
        // Arguments are 16-byte values; VM_CopyValue gives the result its own reference, so the
        // frame keeps its argument.
        std::memcpy(&v, reinterpret_cast<uint8_t*>(frame->args) + 16 * argument, 16);
        VM_CopyValue(result, &v);
        return true;
    }
    // Always found, with the result left unset; the caller exempts this scope from the not-set
    // report, so the unset value is pushed.
    case kScopeUnset: return true;
    // Object indices, instance ids and scope all are resolved outside this file.
    default: return Variable_GetValueOfTarget(scope, id, index, result);
    }
}

uint8_t* PushResultValue(uint8_t* sp, VMFrame* frame, const RValue& v) {
    // When VM_Room refuses, frame->stackBase is returned and v is not stored.
    if (!(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
    sp -= 16;
    VM_Store(sp, v);
    return sp;
}

// A stored temporary gives up its reference; an array that took it as owner forgets it.
void DropStored(RValue* v) {
    // If the array names this temporary as its owner, that link is cleared before the temporary is
    // freed and its storage goes away.
    if (RValue_Kind(v) == VALUE_ARRAY && v->pRefArray && v->pRefArray->pOwner == v) v->pRefArray->pOwner = nullptr;
    RValue_Free(v);
}
}  // namespace

VM_HANDLER(DoPushVariable) {
    VarAccess a;
    // A null result means nothing was consumed, so the handler leaves sp as it was.
    uint8_t* top = PopOperands(word, sp, operand, frame, &a);
    if (!top) return sp;
    RValue result = RValue_MakeUnset();
    // Read and its callees set these flags, so they are cleared first; the reports below go by
    // what this one read left in them.
    g_VariableNoInstance = false;
    g_ArrayIndexError.failed = false;
    bool found = Read(frame, a, &result);
    // Once the frame has aborted, no report is added; the operands are still consumed.
    if (frame->aborted) {
        RValue_Free(&result);
        ReleaseOperands(&a);
        return top;
    }
    // The no-instance report applies to object and instance scopes, to scope all, and to scopes
    // below kScopeUnset. An index error takes precedence over it.
    if (a.scope >= 0 || a.scope == kScopeAll || a.scope < kScopeUnset) {
        if (!found && !g_ArrayIndexError.failed && g_VariableNoInstance) {
            ReleaseOperands(&a);
            VMError(frame, "Unable to find any instance for object index '%d' name '%s'", a.scope,
                    Object_GetName(a.scope));
            return top;
        }
    }
    // Outside script-object mode, an unset result is an error for every scope except kScopeUnset.
    if (IsUnset(&result) && !g_ScriptObjectsInUse && a.scope != kScopeUnset) {
        ReleaseOperands(&a);
        VMError(frame, "Variable %s.%s(%d, %d) not set before reading it.", TargetName(frame, a.scope),
                VarName(frame, a.scope, a.id), a.id, a.index);
        return top;
    }
    // Reports in order of precedence: an index out of range, then no instance, then a generic get
    // failure.
    if (!found) {
        ReleaseOperands(&a);
        RValue_Free(&result);
        // The name is looked up only for a report: a read that succeeds never needs it.
        const char* name = VarName(frame, a.scope, a.id);
        const ArrayIndexError& e = g_ArrayIndexError;
        if (e.failed)
            VMError(frame, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", e.row,
                    e.col, e.rowCount, e.rowLength < 0 ? 0 : e.rowLength, a.scope, name, a.id, a.index);
        else if (g_VariableNoInstance)
            VMError(frame, "Unable to find any instance for object index '%d' name '%s'", a.scope,
                    Object_GetName(a.scope));
        else VMError(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", a.scope, name, a.id, a.index);
        return top;
    }
    ReleaseOperands(&a);
    return PushResultValue(top, frame, result);
}

// push.v of an argument of this level (scope -13, no index, no outer level) holding a plain kind:
// one copy. Any other case takes the general path.
VM_HANDLER(DoPushArgument) {
    uint32_t v = VM_Load<uint32_t>(operand);
    uint32_t argument = VM_ArgumentNumber(v & 0x0FFFFFFF);
    // A top nibble of 0xA means bit 31 (no index) and bit 29 (scope in word) are set, and bit 30
    // (add) is clear. The stack must have room for one value plus 128 bytes.
    if ((v & 0xE0000000u) == 0xA0000000u && VM_ArgumentLevels(v & 0x0FFFFFFF) == 0 &&
        argument < static_cast<uint32_t>(frame->argc) && sp - frame->stack >= 16 + 128) {
        const RValue* arg = frame->args + argument;
        // A plain kind carries no reference, so a raw 16-byte copy needs no count.
        if (VM_IsPlainKind(arg->kind)) {
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            sp -= 16;
            std::memcpy(sp, arg, 16);
            return sp;
        }
    }
    // Anything the fast path declines is handled, with the same operands, by the general handler.
    return DoPushVariable(word, sp, operand, frame);
}

namespace {
// A member write on a script object: a setter along the chain is called with the target as this;
// otherwise the object's own slot is written when JS_CanPut allows it, an existing slot is writable
// and a new slot's object is extensible. A refused write drops the value silently.
bool WriteProperty(VMFrame* frame, ZKObjectBase* o, VarAccess& a, RValue* value, bool del) {
    // Member names are taken from the self name table whatever scope the access came through.
    const char* name = VarName(frame, kScopeSelf, a.id);
    if (del) {
        DeleteProperty(o, name);
        return true;
    }
    // A setter anywhere on the chain wins and is called with the target as this. It is found only
    // if no nearer object holds a set value under id.
    if (RValue* found = FindOnChain(o, a.id, nullptr); found && JS_IsAccessor(found)) {
        RValue accessor = *found;
        JS_CallSetter(o, value, &accessor);
        return true;
    }
    // Every refused write still returns true, so the handler makes no set-failed report.
    if (!JS_CanPut(o, name)) return true;
    int slot = a.id - kVariableIdBase;
    RValue* s = nullptr;
    // Fixed slots cannot grow: an id past FixedSlotCount has no slot, and the write is dropped at
    // the s check below.
    if (o->slots) s = slot >= 0 && slot < o->FixedSlotCount() ? &o->slots[slot] : nullptr;
    else if (o->slotMap && o->slotMap->FindIndex(slot) >= 0) s = o->slotMap->elements[o->slotMap->FindIndex(slot)].value;
    bool existing = s && !IsUnset(s);
    if (existing && !(s->flags & JS_ATTR_WRITABLE)) return true;
    if (!existing && !o->IsExtensible()) return true;
    if (!s) {
        if (!o->slots && !o->slotMap) o->CreateSlotMap();
        s = o->slots ? nullptr : o->GetSlot(slot);
        if (!s) return true;
    }
    // An existing slot keeps its attributes, while a new one gets JS_ATTR_ALL; they are restored
    // after the store, since RValue_SetArrayElement may rewrite flags.
    uint32_t flags = existing ? s->flags : JS_ATTR_ALL;
    // The store is bracketed with o pushed as the current owner, as every store in this file is.
    OwnerStack_Push(o);
    RValue_SetArrayElement(s, value, a.index);
    s->flags = flags;
    OwnerStack_Pop();
    return true;
}

// Writes (or deletes) by scope; a delete may push its boolean answer through *pushed.
bool Write(VMFrame* frame, VarAccess& a, RValue* value, bool del, int* pushed) {
    int id = a.id, index = a.index, scope = a.scope;
    // Built-in and local-or-self writes never try locals: a declared global goes to the global
    // table, and anything else goes to self.
    if ((scope == kScopeBuiltIn || scope == kScopeLocalOrSelf))
        scope = Variable_IsDeclaredGlobal(id) ? kScopeGlobal : kScopeSelf;
    switch (scope) {
    case kScopeSelf: return Variable_SetValue(frame->self, id, index, value);
    case kScopeOther: return Variable_SetValue(frame->other, id, index, value);
    case kScopeGlobal: {
        // Ids below kVariableIdBase are built-in variables held on the global instance.
        if (id < kVariableIdBase) return Variable_SetValue(reinterpret_cast<CInstance*>(g_pGlobal), id, index, value);
        Variable_SetGlobal(id, index, value);
        // Only an index error counts as failure, and it raises the out-of-range report.
        return !g_ArrayIndexError.failed;
    }
    case kScopeLocal: {
        if (!frame->locals) {
            // Without a locals object, a write is dropped and a delete answers true.
            if (del) *pushed = 1;   // a delete answers a value whatever the frame holds
            return true;
        }
        RValue* slot = VM_LocalSlot(frame, id);
        if (!slot) return false;
        if (del) {
            *pushed = RValue_Kind(slot) == VALUE_UNDEFINED ? 1 : 0;
            return true;
        }
        OwnerStack_Push(frame->locals);
        RValue_SetArrayElement(slot, value, index);
        OwnerStack_Pop();
        return !g_ArrayIndexError.failed;
    }
    case kScopeChain:
        if (del) {
            *pushed = Variable_DeleteInScope(id, index) ? 1 : 0;
            return true;
        }
        Variable_SetInScope(id, index, value);
        return true;
    case kScopeOuterLocals: {
        int steps = g_ObjectTable.count + 1;
        for (ZKObjectBase* o = frame->locals; o && steps-- > 0; o = o->prototype) {
            // Ids below kVariableIdBase and unset slots are skipped, so the first set local along
            // the chain is the one written.
            if (!o->slots || id - kVariableIdBase >= o->slotCount || id < kVariableIdBase) continue;
            RValue* s = &o->slots[id - kVariableIdBase];
            if (IsUnset(s)) continue;
            if (del) {
                // Only a value flagged deletable is cleared, and the answer says whether that
                // happened.
                bool deletable = (s->flags & VALUE_FLAG_DELETABLE) != 0;
                *pushed = deletable ? 1 : 0;
                if (deletable) RValue_Clear(s);
                return true;
            }
            OwnerStack_Push(o);
            RValue_SetArrayElement(s, value, index);
            OwnerStack_Pop();
            return true;
        }
        // No set local anywhere on the chain makes the handler report "Variable set failed".
        return false;
    }
    case kScopeArguments: {
        int argument = static_cast<int>(VM_ArgumentNumber(static_cast<uint32_t>(id)));
        int levels = static_cast<int>(VM_ArgumentLevels(static_cast<uint32_t>(id)));
        // Arguments are never deleted; the delete answers false.
        if (del) {
            *pushed = 0;
            return true;
        }
        if (levels != 0) {
            bool shortChain;
            ZKObjectBase* elements = nullptr;
            RValue* slot = OuterArgumentSlot(frame, argument, levels, &shortChain, &elements);
            // A short chain is an error, but a complete chain without the element drops the write
            // silently.
            if (shortChain) {
                VMError(frame, "Unable to find any instance for argument scope '%d / %d'", argument, levels);
            } else if (slot) {
                RValue copy;
                // The copy is taken before the old value is freed, so storing a slot's own value
                // back into it stays valid.
                VM_CopyValue(&copy, value);
                RValue_Free(slot);
                *slot = copy;
                slot->flags = JS_ATTR_ALL;
                // The elements object now refers to pObj, so the write barrier is told of the new
                // reference.
                if (RValue_Kind(slot) == VALUE_OBJECT && slot->pObj) GC_WriteBarrier(elements, slot->pObj);
            }
            return true;
        }
        if (argument >= frame->argc) {
            VMError(frame, "Unable to find any instance for argument scope '%d / %d'", argument, levels);
            return true;
        }
        // Arguments of this call are replaced in place, using the same copy-then-free order.
        uint8_t* p = reinterpret_cast<uint8_t*>(frame->args) + 16 * argument;
        RValue old, copy;
        std::memcpy(&old, p, 16);
        VM_CopyValue(&copy, value);
        RValue_Free(&old);
        VM_Store(p, copy);
        return true;
    }
    case kScopeValueTarget: {
        // Unlike reads, a write never wraps a non-object target: it raises an error instead,
        // unless bad references are ignored.
        ZKObjectBase* o = ObjectOf(&a.target);
        if (!o) {
            if (g_VMBadRefsIgnore) return true;
            uint32_t k = RValue_Kind(&a.target);
            const char* name = VarName(frame, scope, id);
            if (k == VALUE_UNSET) JS_ThrowReferenceError("Variable %s.%s(%d, %d) cannot be resolved.", "unset", name, id, index);
            else JS_ThrowTypeError("Variable %s.%s(%d, %d) cannot be resolved.", "undefined", name, id, index);
            return true;
        }
        // Script objects follow property rules; engine instances fall through to the direct slot
        // write below.
        if (FollowsPropertyRules(o)) return WriteProperty(frame, o, a, value, del);
        if (!o->slots && !o->slotMap) o->CreateSlotMap();
        RValue* s = o->slots ? (id - kVariableIdBase < o->slotCount ? &o->slots[id - kVariableIdBase] : nullptr)
                             : o->GetSlot(id - kVariableIdBase);
        if (!s) return true;   // a refused write drops the value
        // An instance's built-in variable is an accessor in script-object mode: its setter stores it.
        if (!del && JS_IsAccessor(s)) {
            RValue accessor = *s;
            JS_CallSetter(o, value, &accessor);
            return true;
        }
        // A delete of a member of an engine instance is unconditional: the slot is cleared and
        // left unset.
        if (del) {
            RValue_Clear(s);
            *s = RValue_MakeUnset();
            return true;
        }
        OwnerStack_Push(o);
        RValue_SetArrayElement(s, value, index);
        OwnerStack_Pop();
        return true;
    }
    case kScopeKeyed: {
        // A plain array value stores at the key truncated to int32. Deleting through an array
        // value falls to the error at the end of this case.
        if (RValue_Kind(&a.target) == VALUE_ARRAY && !del) {
            RValue key = a.key;
            RValue_SetArrayElement(&a.target, value, static_cast<int32_t>(RValue_GetReal(&key)));
            return !g_ArrayIndexError.failed;
        }
        if (ZKObjectBase* o = ObjectOf(&a.target)) {
            // An object key's conversion runs script, which may collect: the object and the value,
            // popped off the stack, lie nowhere else now.
            std::optional<HoldValues> held;
            // The held count of 1 tells the hold to keep value alive along with the object.
            if (RValue_Kind(&a.key) == VALUE_OBJECT) held.emplace(o, value, 1);
            RValue name = RValue_MakeUnset();
            if (F_JS_ToString(&name, &a.key) != 0) {
                RValue_Free(&name);
                JS_ThrowTypeError("could not convert array-style access key to a string");
                return true;
            }
            const char* text = RValue_GetCString(&name);
            if (!text) text = "";
            if (del) {
                // The same key can name an own property, a prototype property or an array element,
                // all resolved by its string form.
                DeleteProperty(o, text);
            } else {
                RValue found;
                JS_FindProperty(o, &found, text);
                if (JS_IsAccessor(&found)) JS_CallSetter(o, value, &found);
                else JS_PutProperty(o, value, text, false);
            }
            RValue_Free(&name);
            return true;
        }
        // Any target that is neither an object nor an array ends here, with the key shown only as
        // "<key>".
        if (!g_VMBadRefsIgnore) JS_ThrowTypeError("Variable %s[%s](%d, %d) cannot be resolved.", "<value>", "<key>", id, index);
        return true;
    }
    default:
        // Non-negative scopes are object indices or instance ids. A negative scope no case names
        // is an error, and it returns true so no second report follows.
        if (scope >= 0) return Variable_SetValueOnTarget(scope, id, index, value);
        VMError(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", scope,
                VarName(frame, scope, id));
        return true;
    }
}
}  // namespace

VM_HANDLER(DoPopVariable) {
    // t1 selects pop.i (value above the operands) or pop.v (value below them); t2 is the value's
    // type.
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if (t1 != VM_TYPE_I && t1 != VM_TYPE_V) {
        VMError(frame, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    bool isPopI = t1 == VM_TYPE_I;
    bool del = t2 == VM_TYPE_DEL && !isPopI;
    // Accepted value types: anything up to S except F, and, for pop.v only, DEL and U.
    if (!(t2 <= VM_TYPE_S && t2 != VM_TYPE_F) && !(t2 == VM_TYPE_DEL && !isPopI) && !(t2 == VM_TYPE_U && !isPopI)) {
        VMError(frame, "Pop :: Execution Engine");
        return sp;
    }
    int valueSize = VM_TypedItemSize(t2);
    RValue value = RValue_MakeUndefined();
    uint8_t* p = sp;
    // pop.i: the value first.
    if (isPopI) {
        if (!VM_CanPop(p, frame, static_cast<size_t>(valueSize))) return sp;
        p = VM_PopTypedValue(&value, t2, p);
    }
    VarAccess a;
    uint8_t* after = PopOperands(word, p, operand, frame, &a);
    if (!after) {
        RValue_Free(&value);
        // A refused scope ends the run: a store of pop.v leaves its value under the operands it
        // popped, and releases it as the store would have taken it.
        if (!isPopI && a.refused && frame->stackBase - a.refused >= valueSize) VM_ReleaseOperand(a.refused, t2);
        return sp;
    }
    p = after;
    // DEL and U pop no value, so the value stays undefined.
    if (!isPopI && t2 != VM_TYPE_DEL && t2 != VM_TYPE_U) {
        if (!VM_CanPop(p, frame, static_cast<size_t>(valueSize))) {
            ReleaseOperands(&a);
            return sp;
        }
        // Type L is loaded directly as a 64-bit integer.
        if (t2 == VM_TYPE_L) {
            value = RValue_MakeInt64(VM_Load<int64_t>(p));
            p += 8;
        } else {
            p = VM_PopTypedValue(&value, t2, p);
        }
    }
    // The clear-deletable bit strips the flag, so a later delete of this variable through outer
    // locals answers false.
    if (a.clearDeletable) value.flags &= ~VALUE_FLAG_DELETABLE;
    if (del && (a.scope == kScopeValueTarget || a.scope == kScopeKeyed) && IsUnset(&a.target)) {
        ReleaseOperands(&a);
        JS_ThrowReferenceError("Cannot find variable to delete");
        return p;
    }
    // In script-object mode an unset value may not be stored; deletes are exempt.
    if (g_ScriptObjectsInUse && IsUnset(&value) && !del) {
        ReleaseOperands(&a);
        JS_ThrowReferenceError("Attempting to set variable %s to an invalid value", VarName(frame, a.scope, a.id));
        return p;
    }
    g_ArrayIndexError.failed = false;
    // The value -1 means no answer to push; only a delete sets it to 0 or 1.
    int pushed = -1;
    bool ok = Write(frame, a, &value, del, &pushed);
    ReleaseOperands(&a);
    // The value is released after Write whatever it did, so every store path must keep its own
    // copy.
    DropStored(&value);
    // Once aborted, no report is added; the stack stays popped past the operands and value.
    if (frame->aborted) return p;
    if (!ok) {
        const char* name = VarName(frame, a.scope, a.id);
        const ArrayIndexError& e = g_ArrayIndexError;
        if (e.failed)
            VMError(frame, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", e.row,
                    e.col, e.rowCount, e.rowLength < 0 ? 0 : e.rowLength, a.scope, name, a.id, a.index);
        else VMError(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?", name);
        return p;
    }
    // A delete's answer is pushed as a boolean; plain stores push nothing.
    if (pushed >= 0) return PushResultValue(p, frame, RValue_MakeBool(pushed != 0));
    return p;
}

VM_HANDLER(DoPopLocalValue) {
    uint32_t v = VM_Load<uint32_t>(operand);
    uint8_t* p = sp;
    int index = ARRAY_INDEX_NONE;
    // Four bytes each for a popped index and a popped scope: both present means 8 + 16 = 24 bytes
    // must be on the stack.
    size_t skip = ((v & (1u << 31)) ? 0 : 4) + ((v & (1u << 29)) ? 0 : 4);
    if (!VM_CanPop(p, frame, skip + 16)) return sp;
    if (!(v & (1u << 31))) {
        index = VM_Load<int32_t>(p);
        p += 4;
    }
    // A popped scope word is skipped unread; this handler always stores into a local slot.
    if (!(v & (1u << 29))) p += 4;
    RValue value;
    std::memcpy(&value, p, 16);
    p += 16;
    RValue* slot = VM_LocalSlot(frame, static_cast<int>(v & 0x0FFFFFFF));
    // When both the old and the new value are plain kinds, a raw overwrite needs no counting or
    // release.
    if (slot && index == ARRAY_INDEX_NONE && VM_IsPlainKind(slot->kind) && VM_IsPlainKind(value.kind)) {
        *slot = value;   // nothing to count or release on either side
        return p;
    }
    // A missing slot drops the value; it is still released below.
    if (slot) {
        OwnerStack_Push(frame->locals);
        RValue_SetArrayElement(slot, &value, index);
        OwnerStack_Pop();
    }
    DropStored(&value);
    return p;
}
