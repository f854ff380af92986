#pragma once
// The members a script object shows as JSON: its set slots, in slot order, under their variable names.
#include <vector>

struct RValue;
class ZKObjectBase;

struct JSMember {
    const char* name;
    const RValue* value;   // the object's own slot: valid while the object is unchanged
};

// Replaces `members` with the object's named, set slots in slot order.
void JS_ObjectToJson(ZKObjectBase* object, std::vector<JSMember>* members);
