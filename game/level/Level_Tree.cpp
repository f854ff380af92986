#include "level/Level_Tree.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_RValue.h"
#include "Support/Support_Data_Structures.h"
#include "kit/Kit.h"
#include "kit/Kit_Variables.h"
#include "qvl_module.h"

namespace level {
namespace {

// Splits at the first comma; later commas are dropped, never starting a third part. Each part is
// read as `real` reads text and multiplied by `scale`.
bool Split(const char* text, double scale, double limit, CellPos* out) {
    std::string first, second;
    bool after = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ',') after = true;
        else (after ? second : first).push_back(*p);
    }
    out->x = Number_ParseReal(first.c_str()) * scale;
    out->y = Number_ParseReal(second.c_str()) * scale;
    // Files come from anywhere: an infinite or huge coordinate would reach integer conversions.
    return std::isfinite(out->x) && std::isfinite(out->y) && std::fabs(out->x) <= limit &&
           std::fabs(out->y) <= limit;
}

constexpr double kPixelLimit = 16777216.0;   // 2^24

// A string key for a lookup, pointing at the caller's text (a lookup keeps nothing).
struct KeyView {
    RefString ref;
    RValue value;
    explicit KeyView(const char* text) : ref{const_cast<char*>(text), 1, static_cast<int32_t>(std::strlen(text))} {
        value = RValue_MakeUndefined();
        value.kind = VALUE_STRING;
        value.pRefString = &ref;
    }
};

// The structure an existing map owns under `key` (a nested map or list, marked so by the map), when it
// still exists: its kind and index. A plain number is never followed.
bool OwnedAt(int map, const char* key, int* kind, int* index) {
    if (!key) return false;
    DsMutexGuard lock;
    const CDS_Map* m = DS_FindMap(map);
    if (!m) return false;
    KeyView k(key);
    const RValue* v = m->Find(&k.value);
    if (!v || !(v->kind & (DS_MARK_MAP | DS_MARK_LIST))) return false;
    *kind = (v->kind & DS_MARK_MAP) ? DS_KIND_MAP : DS_KIND_LIST;
    RValue plain = *v;
    plain.kind &= ~DS_MARK_BITS;
    *index = RValue_GetInt32(&plain);
    if (!DS_Exists(*index, *kind)) return false;
    return v->flags == 0 || v->flags == DS_Generation(*kind, *index);
}

}  // namespace

bool ReadCellKey(const char* key, CellPos* out) { return Split(key, 16.0, kPixelLimit, out); }

bool ReadSheetCell(const char* value, CellPos* out) { return Split(value, 1.0, kPixelLimit / 16.0, out); }

int NestedMap(int map, const char* key) {
    // Only a value the map owns as a nested map counts: a plain number that happens to name some
    // other map is not part of the tree.
    int kind = 0, index = -1;
    return OwnedAt(map, key, &kind, &index) && kind == DS_KIND_MAP ? index : -1;
}

void DestroyNested(CInstance* self, CInstance* other, int map, const char* key) {
    int kind = 0, index = -1;
    if (!OwnedAt(map, key, &kind, &index)) return;
    kit::Call(kind == DS_KIND_MAP ? B::ds_map_destroy : B::ds_list_destroy, self, other, index);
}

Held HeldAt(int map, const char* key, double* number) {
    if (!key) return Held::Nothing;
    DsMutexGuard lock;
    const CDS_Map* m = DS_FindMap(map);
    if (!m) return Held::Nothing;
    KeyView k(key);
    const RValue* v = m->Find(&k.value);
    if (!v) return Held::Nothing;
    if (v->kind & DS_MARK_BITS) return Held::Other;   // a nested map or list
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    {
        RValue plain = *v;
        *number = RValue_GetReal(&plain);
        return Held::Number;
    }
    case VALUE_STRING: return Held::Text;
    default: return Held::Other;
    }
}

int SectionMap(const char* name) {
    const kit::Value data = kit::GetGlobal(V::leveldata);
    if (!data.IsNumber()) return -1;
    const double d = data.Real();
    if (!(d >= 0 && d < 2147483647.0)) return -1;
    return NestedMap(static_cast<int>(d), name);
}

}  // namespace level
