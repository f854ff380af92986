#include "javascript/JS_Json.h"

#include <algorithm>
#include <cstring>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_VariableNames.h"

namespace {

void AddSlot(int id, const RValue* value, std::vector<JSMember>* members) {
    if (RValue_Kind(value) == VALUE_UNSET) return;
    const char* name = VariableName_FromId(nullptr, kScopeSelf, id + kVariableIdBase);
    // Slots whose name the tables do not know have no member name.
    if (!name || std::strcmp(name, "<unknown variable>") == 0) return;
    members->push_back(JSMember{name, value});
}

}  // namespace

void JS_ObjectToJson(ZKObjectBase* object, std::vector<JSMember>* members) {
    members->clear();
    if (!object) return;
    if (object->slots) {
        for (int id = 0; id < object->FixedSlotCount(); ++id) AddSlot(id, &object->slots[id], members);
        return;
    }
    if (!object->slotMap) return;
    std::vector<std::pair<int32_t, const RValue*>> ids;
    const auto* e = object->slotMap->elements;
    for (int32_t p = 0; p < object->slotMap->capacity; ++p) {
        if (e[p].hash > 0 && e[p].value) ids.emplace_back(e[p].key, e[p].value);
    }
    std::sort(ids.begin(), ids.end());
    for (const auto& [id, value] : ids) AddSlot(id, value, members);
}
