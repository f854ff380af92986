#pragma once
// Variables of compiled game code through the module's V:: entries: self, globals, the object form
// (`obj.x`, `id.x`, `all.x`) and index writes that create arrays.
#include "Code/Code_Array.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "kit/Kit_Value.h"

namespace kit {

// A module entry bound to a built-in variable keeps the built-in's index; the module's own
// variables keep their slot. Binding marks which of the two the id is, once per name.
inline bool IsBuiltIn(const CompiledVariable& v) { return v.builtIn; }
// The id the engine's variable access takes.
inline int VariableId(const CompiledVariable& v) { return IsBuiltIn(v) ? v.id : kVariableIdBase + v.id; }

// self.v (or self.v[index]); undefined when the instance has no such value.
inline Value Get(CInstance* self, const CompiledVariable& v, int index = ARRAY_INDEX_NONE) {
    Value out;
    Variable_GetValue(self, VariableId(v), index, out.get());
    return out;
}
// self.v = value (self.v[index] = value makes v an array when it is not one).
inline void Set(CInstance* self, const CompiledVariable& v, const Value& value, int index = ARRAY_INDEX_NONE) {
    Variable_SetValue(self, VariableId(v), index, const_cast<RValue*>(value.get()));
}

// global.v for the module's own variables (built-in globals such as `room` are read with Get).
inline Value GetGlobal(const CompiledVariable& v, int index = ARRAY_INDEX_NONE) {
    Value out;
    Variable_GetGlobal(kVariableIdBase + v.id, index, out.get());
    return out;
}
inline void SetGlobal(const CompiledVariable& v, const Value& value, int index = ARRAY_INDEX_NONE) {
    Variable_SetGlobal(kVariableIdBase + v.id, index, value.get());
}

// target.v: the first active instance of an object or one of its descendants, an instance id, or
// all (-3). With no instance the result stays undefined and g_VariableNoInstance is set.
inline Value GetOf(int target, const CompiledVariable& v, int index = ARRAY_INDEX_NONE) {
    Value out;
    Variable_GetValueOfTarget(target, VariableId(v), index, out.get());
    return out;
}
// target.v = value on every active instance found (descendants included). The module's own
// variables are written through their slot, which writes nothing when no instance matches; a
// built-in goes through its setter and reports a target without instances.
inline void SetOf(int target, const CompiledVariable& v, const Value& value, int index = ARRAY_INDEX_NONE) {
    RValue* raw = const_cast<RValue*>(value.get());
    if (IsBuiltIn(v)) Variable_SetValueOnTarget(target, v.id, index, raw);
    else Variable_SetSlotOnTarget(target, v.id, index, raw);
}

}  // namespace kit
