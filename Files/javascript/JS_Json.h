#pragma once
// The members a script object shows as JSON.
#include <vector>

struct RValue;
class ZKObjectBase;

struct JSMember {
    const char* name;
    const RValue* value;   // the object's own slot: valid while the object is unchanged
};

// Replaces `members` with the object's own properties in enumeration order (the slot map's order,
// then the elements), internal names skipped. Objects of the script-object runtime show their
// enumerable properties only; structs of games without script objects, which carry no attributes,
// show every set member; instances show their set variables by slot.
void JS_ObjectToJson(ZKObjectBase* object, std::vector<JSMember>* members);
