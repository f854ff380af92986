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

struct json_object;
class CInstance;

// Maps a parsed json-c value to a script value: objects to plain objects (members flags 7, in
// json-c's order), arrays to Arrays (elements flags 6), null to undefined, booleans to 1 and 0,
// numbers and strings as they are. out is fresh storage.
void JS_JSON_ToValue(json_object* value, RValue* out);
// JSON.parse and JSON.stringify.
void JS_JSON_Parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_JSON_Stringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Builds the JSON object and the global "JSON".
void JS_JSON_Init();
