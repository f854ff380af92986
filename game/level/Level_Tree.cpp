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

// The structure a stored value names through its mark, when it still exists.
bool Marked(const RValue* v, int* kind, int* index) {
    if (!(v->kind & (DS_MARK_MAP | DS_MARK_LIST))) return false;
    *kind = (v->kind & DS_MARK_MAP) ? DS_KIND_MAP : DS_KIND_LIST;
    RValue plain = *v;
    plain.kind &= ~DS_MARK_BITS;
    *index = RValue_GetInt32(&plain);
    return DS_Exists(*index, *kind) && (v->flags == 0 || v->flags == DS_Generation(*kind, *index));
}

// The structure an existing map owns under `key` (a nested map or list, marked so by the map), when it
// still exists: its kind and index. A plain number is never followed.
bool OwnedAt(int map, const char* key, int* kind, int* index) {
    if (!key) return false;
    DsMutexGuard lock;
    const CDS_Map* m = DS_FindMap(map);
    if (!m) return false;
    KeyView k(key);
    const RValue* v = m->Find(&k.value);
    return v && Marked(v, kind, index);
}

// A plain real that is not finite (integers always are; a marked value names a structure).
bool NonFinite(const RValue* v) {
    return !(v->kind & DS_MARK_BITS) && RValue_Kind(v) == VALUE_REAL && !std::isfinite(v->val);
}

std::string KeyText(const RValue* key) {
    if (const char* text = RValue_GetCString(key)) return text;
    RValue plain = *key;
    return std::to_string(RValue_GetReal(&plain));
}

// Under the store's lock. `seen` keeps a structure nested twice (or in itself) from being walked again.
void Sweep(int kind, int index, const std::string& path, std::vector<std::string>* where, std::vector<std::pair<int, int>>* seen) {
    for (const auto& s : *seen)
        if (s.first == kind && s.second == index) return;
    seen->emplace_back(kind, index);
    std::vector<std::pair<int, int>> nested;
    std::vector<std::string> nestedPaths;
    if (kind == DS_KIND_MAP) {
        CDS_Map* m = DS_FindMap(index);
        if (!m) return;
        std::vector<RValue> drop;   // the keys as stored: each stays valid until its own entry goes
        // Walked node by node: finding each next entry by its key would hash every key of a level
        // of a million entries once more.
        m->ForEachEntry([&](const MapEntry* e) {
            int k = 0, i = -1;
            if (NonFinite(&e->value)) {
                drop.push_back(e->key);
                where->push_back(path + "/" + KeyText(&e->key));
            } else if (Marked(&e->value, &k, &i)) {
                nested.emplace_back(k, i);
                nestedPaths.push_back(path + "/" + KeyText(&e->key));
            }
        });
        for (const RValue& key : drop) m->Delete(&key);
    } else {
        CDS_List* l = DS_FindList(index);
        if (!l) return;
        std::vector<std::string> dropped;
        for (int p = l->Size(); p-- > 0;) {
            const RValue* v = l->GetItem(p);
            int k = 0, i = -1;
            if (NonFinite(v)) {
                l->Delete(p);
                dropped.push_back(path + "/" + std::to_string(p));
            } else if (Marked(v, &k, &i)) {
                nested.emplace_back(k, i);
                nestedPaths.push_back(path + "/" + std::to_string(p));
            }
        }
        where->insert(where->end(), dropped.rbegin(), dropped.rend());
    }
    for (size_t n = 0; n < nested.size(); ++n) Sweep(nested[n].first, nested[n].second, nestedPaths[n], where, seen);
}

}  // namespace

void DeleteEntry(CInstance* self, CInstance* other, int map, const char* key) {
    DestroyNested(self, other, map, key);
    kit::Call(B::ds_map_delete, self, other, map, kit::Value(key));
}

void DropNonFinite(int map, const std::string& path, std::vector<std::string>* where) {
    DsMutexGuard lock;
    std::vector<std::pair<int, int>> seen;
    Sweep(DS_KIND_MAP, map, path, where, &seen);
}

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

SectionSize ReadSectionSize(int section, const char* key, double* cells) {
    double n = 0;
    const Held held = HeldAt(section, key, &n);
    if (held == Held::Nothing) return SectionSize::Missing;
    // Zero or less, like an infinity or NaN, is no number of cells at all.
    if (held != Held::Number || !std::isfinite(n) || !(n > 0)) return SectionSize::NoNumber;
    if (n < 1) return SectionSize::BelowOneCell;
    if (n > kMaxSectionCells) return SectionSize::TooLarge;
    *cells = n;
    return SectionSize::Usable;
}

int SectionMap(const char* name) {
    const kit::Value data = kit::GetGlobal(V::leveldata);
    if (!data.IsNumber()) return -1;
    const double d = data.Real();
    if (!(d >= 0 && d < 2147483647.0)) return -1;
    return NestedMap(static_cast<int>(d), name);
}

}  // namespace level
