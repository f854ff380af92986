#include "Variable/Variable_ByName.h"

#include "Code/Code_ObjectBase.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Support.h"

namespace {

enum class Kind { None, Instance, Global, Slot };

struct Found {
    Kind kind = Kind::None;
    int id = -1;  // built-in id, or the slot's variable id
};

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
    Var_ResultUndefined(result);
    Found f = Lookup(name, false);
    bool read = false;
    if (f.kind == Kind::Global) read = Variable_GetValue(GlobalSelf(), f.id, kVarNoIndex, result);
    if (f.kind == Kind::Slot) read = Variable_GetGlobal(f.id, kVarNoIndex, result);
    if (!read || RValue_Kind(result) == VALUE_UNSET) Var_ResultUndefined(result);
}

bool Variable_GlobalExists(const char* name) {
    Found f = Lookup(name, false);
    if (f.kind != Kind::Global && f.kind != Kind::Slot) return false;
    RValue value = RValue_MakeUnset();
    bool read = f.kind == Kind::Global ? Variable_GetValue(GlobalSelf(), f.id, kVarNoIndex, &value)
                                       : Variable_GetGlobal(f.id, kVarNoIndex, &value);
    bool set = read && RValue_Kind(&value) != VALUE_UNSET;
    RValue_Free(&value);
    return set;
}

void Variable_GlobalSet(const char* name, RValue* value) {
    Found f = Lookup(name, true);
    if (f.kind == Kind::Global) Variable_SetValue(GlobalSelf(), f.id, kVarNoIndex, value);
    if (f.kind == Kind::Slot) Variable_SetGlobal(f.id, kVarNoIndex, value);
}
