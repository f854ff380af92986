/*
 * Reads, tests, writes and lists variables by name, for the global scope and for one instance. A
 * name first resolves to a built-in id, and the first global id separates instance rows from
 * global rows; otherwise it resolves to a name slot offset by kVariableIdBase. Only the setters
 * create slots. Reads turn a missing or unset variable into undefined.
 */
#include "Variable/Variable_ByName.h"

#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Object/Instance.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Support.h"

namespace {

enum class Kind { None, Instance, Global, Slot };

// Holds None and -1 when a name resolves to nothing.
struct Found {
    Kind kind = Kind::None;
    int id = -1;  // built-in id, or the slot's variable id
};

// A built-in name always wins over a slot name; an instance built-in resolves to Kind::Instance,
// which the global functions ignore.
Found Lookup(const char* name, bool create) {
    if (name == nullptr) return {};
    int id = Variable_BuiltIn_Find(name);
    if (id >= 0) return {id < Variable_BuiltIn_FirstGlobalId() ? Kind::Instance : Kind::Global, id};
    int slot = create ? VariableName_GetSlot(true, name) : VariableName_FindSlot(true, name);
    if (slot < 0) return {};
    return {Kind::Slot, kVariableIdBase + slot};
}

// Global built-ins ignore self; the global object stands in for it as it does for the interpreter.
CInstance* GlobalSelf() { return reinterpret_cast<CInstance*>(g_pGlobal); }

}  // namespace

void Variable_GlobalGet(const char* name, RValue* result) {
    // The result is made undefined first, so it is defined even when the lookup fails.
    Var_ResultUndefined(result);
    Found f = Lookup(name, false);
    bool read = false;
    if (f.kind == Kind::Global) read = Variable_GetValue(GlobalSelf(), f.id, kVarNoIndex, result);
    if (f.kind == Kind::Slot) read = Variable_GetGlobal(f.id, kVarNoIndex, result);
    // A read that fails and a read that finds an unset value both give undefined.
    if (!read || RValue_Kind(result) == VALUE_UNSET) Var_ResultUndefined(result);
}

bool Variable_GlobalExists(const char* name) {
    Found f = Lookup(name, false);
    if (f.kind != Kind::Global && f.kind != Kind::Slot) return false;
    RValue value = RValue_MakeUnset();
    bool read = f.kind == Kind::Global ? Variable_GetValue(GlobalSelf(), f.id, kVarNoIndex, &value)
                                       : Variable_GetGlobal(f.id, kVarNoIndex, &value);
    bool set = read && RValue_Kind(&value) != VALUE_UNSET;
    // The temporary value is freed on every path before returning.
    RValue_Free(&value);
    return set;
}

void Variable_GlobalSet(const char* name, RValue* value) {
    // Setting a new name creates its slot; an instance built-in name changes nothing.
    Found f = Lookup(name, true);
    if (f.kind == Kind::Global) Variable_SetValue(GlobalSelf(), f.id, kVarNoIndex, value);
    if (f.kind == Kind::Slot) Variable_SetGlobal(f.id, kVarNoIndex, value);
}

namespace {
// The variable id of a name on an instance: a built-in, else its slot + 100000; -1 for neither.
int InstanceVariableId(const char* name, bool create) {
    if (name == nullptr) return -1;
    const int id = Variable_BuiltIn_Find(name);
    if (id >= 0) return id;
    const int slot = create ? VariableName_GetSlot(false, name) : VariableName_FindSlot(false, name);
    return slot < 0 ? -1 : kVariableIdBase + slot;
}
}  // namespace

bool Variable_InstanceHas(CInstance* instance, const char* name) {
    // A null instance answers false before any name is looked up.
    const int id = instance ? InstanceVariableId(name, false) : -1;
    if (id < 0) return false;
    RValue value = RValue_MakeUnset();
    const bool set = Variable_GetValue(instance, id, kVarNoIndex, &value) && RValue_Kind(&value) != VALUE_UNSET;
    RValue_Free(&value);
    return set;
}

void Variable_InstanceGet(CInstance* instance, const char* name, RValue* result) {
    Var_ResultUndefined(result);
    const int id = instance ? InstanceVariableId(name, false) : -1;
    if (id < 0) return;
    if (!Variable_GetValue(instance, id, kVarNoIndex, result) || RValue_Kind(result) == VALUE_UNSET)
        Var_ResultUndefined(result);
}

void Variable_InstanceSet(CInstance* instance, const char* name, RValue* value) {
    const int id = instance ? InstanceVariableId(name, true) : -1;
    if (id >= 0) Variable_SetValue(instance, id, kVarNoIndex, value);
}

void Variable_InstanceNames(CInstance* instance, RValue* result) {
    // The old result is freed and replaced by a new empty array, which stays empty for a null
    // instance or a missing map.
    RValue_Free(result);
    result->kind = VALUE_ARRAY;
    result->flags = 0;
    result->pRefArray = RefDynamicArray_New(nullptr);
    ZKObjectBase* object = instance;
    if (object == nullptr || object->slotMap == nullptr) return;
    const SlotMap* map = object->slotMap;
    int32_t column = 0;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const auto& e = map->elements[i];
        // Entries with no positive hash, no value or an unset value are skipped; column grows only
        // for kept entries, so the names fill columns 0, 1, 2 with no gaps.
        if (e.hash <= 0 || e.value == nullptr || RValue_Kind(e.value) == VALUE_UNSET) continue;
        RValue text = RValue_MakeUndefined();
        // The slot key plus kVariableIdBase gives the id that VariableName_FromId turns back into
        // a name.
        RValue_CreateString(&text, VariableName_FromId(nullptr, kScopeSelf, kVariableIdBase + e.key));
        RValue_ArraySetInPlace(result, &text, ArrayIndex_Pack(0, column++));
        RValue_Free(&text);
    }
}
