// libFuzzer target: json_decode of arbitrary text, then json_encode of the map, then decode and
// encode again: the second text equals the first (the same tree). The text, and the text as a
// member's value (as json_decode wraps an array), decode as json-c's tree gives them: the same
// kinds, numbers to the bit, texts, indices and walk order, or no map when json-c takes no object.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"

namespace {

// What a script can see of the value: kinds, the bits of numbers, texts, the indices of the maps
// and lists it holds, and the walk order of every map.
void Describe(const RValue* v, std::string* out) {
    if (v->kind & DS_MARK_MAP) {
        const int index = static_cast<int>(v->val);
        *out += "m" + std::to_string(index) + "{";
        CDS_Map* map = DS_FindMap(index);
        for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) {
            Describe(&e->key, out);
            Describe(&e->value, out);
        }
        *out += "}";
    } else if (v->kind & DS_MARK_LIST) {
        const int index = static_cast<int>(v->val);
        *out += "l" + std::to_string(index) + "[";
        const CDS_List* list = DS_FindList(index);
        for (int i = 0; i < list->Size(); ++i) Describe(list->GetItem(i), out);
        *out += "]";
    } else if (v->kind == VALUE_REAL) {
        uint64_t bits;
        std::memcpy(&bits, &v->val, sizeof bits);
        *out += "n" + std::to_string(bits) + " ";
    } else if (v->kind == VALUE_STRING) {
        const char* text = RValue_GetCString(v);
        const std::string s = text ? text : "";
        *out += "s" + std::to_string(s.size()) + ":" + s;
    } else {
        *out += "k" + std::to_string(v->kind) + " ";
    }
}

std::string DescriptionOf(int map) {
    RValue v = RValue_MakeReal(map);
    DS_SetMark(&v, DS_KIND_MAP, map);
    std::string out;
    Describe(&v, &out);
    return out;
}

// The store's decode of the text as one object against json-c's tree.
void CompareWithTree(const std::string& text) {
    json_object* tree = Json_Parse(text.c_str(), std::strlen(text.c_str()));
    const bool object = tree && json_object_is_type(tree, json_type_object);
    const int direct = Json_DecodeMap(text.c_str(), -1);
    if ((direct >= 0) != object) std::abort();
    if (object) {
        const std::string description = DescriptionOf(direct);
        DS_DestroyMap(direct);
        const int fromTree = Json_ToMap(tree);
        if (DescriptionOf(fromTree) != description) std::abort();
        DS_DestroyMap(fromTree);
    }
    json_object_put(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (RunWide_Init(), true);
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CompareWithTree(text);
    CompareWithTree("{\"v\": " + text + "}");
    int map = Json_Decode(text.c_str());
    if (map < 0) return 0;
    const std::string first = Json_EncodeMapText(map);
    DS_DestroyMap(map);
    int again = Json_Decode(first.c_str());
    if (again < 0) std::abort();
    const std::string second = Json_EncodeMapText(again);
    DS_DestroyMap(again);
    if (second != first) std::abort();
    return 0;
}
