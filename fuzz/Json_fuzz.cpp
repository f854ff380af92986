// libFuzzer target: json_decode of arbitrary text, then json_encode of the map, then decode and
// encode again: the second text equals the first (the same tree). A text that is one JSON object
// decodes as json-c's tree gives it: the same text and the same indices, in the same places.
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

// The indices of the maps and lists the value holds, in the order a walk meets them.
void Indices(const RValue* v, std::string* out) {
    if (v->kind & DS_MARK_MAP) {
        const int index = static_cast<int>(v->val);
        *out += "m" + std::to_string(index) + " ";
        CDS_Map* map = DS_FindMap(index);
        for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) Indices(&e->value, out);
    } else if (v->kind & DS_MARK_LIST) {
        const int index = static_cast<int>(v->val);
        *out += "l" + std::to_string(index) + " ";
        const CDS_List* list = DS_FindList(index);
        for (int i = 0; i < list->Size(); ++i) Indices(list->GetItem(i), out);
    }
}

std::string IndicesOf(int map) {
    RValue v = RValue_MakeReal(map);
    DS_SetMark(&v, DS_KIND_MAP, map);
    std::string out;
    Indices(&v, &out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (RunWide_Init(), true);
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    json_object* tree = Json_Parse(text.c_str(), std::strlen(text.c_str()));
    if (tree && json_object_is_type(tree, json_type_object)) {
        const int direct = Json_DecodeMap(text.c_str(), -1);
        if (direct < 0) std::abort();
        const std::string directText = Json_EncodeMapText(direct);
        const std::string directIndices = IndicesOf(direct);
        DS_DestroyMap(direct);
        const int fromTree = Json_ToMap(tree);
        if (Json_EncodeMapText(fromTree) != directText || IndicesOf(fromTree) != directIndices) std::abort();
        DS_DestroyMap(fromTree);
    }
    json_object_put(tree);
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
