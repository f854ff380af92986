/*
 * Keeps the names of variable slots and maps between names and ids, where an id is a slot index
 * plus kVariableIdBase and smaller ids go to the built-in variable table. Global names sit in a
 * list indexed by slot. Instance names sit in a list and also in a Robin Hood hash map from name
 * to slot, which covers slots past the list's capacity too. Names read from old-format data go in
 * a separate append-only list, and local names sit in per-code records loaded from a data block.
 * Global registration fails until VariableNames_Init reserves capacity, and VariableNames_Release
 * frees every table.
 */
#include "Code/Code_VariableNames.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_Main.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"

namespace {
// Answered by VariableName_FromId whenever no table holds a name for the id.
const char kUnknown[] = "<unknown variable>";

// Allocates strlen + 1 bytes so the terminator is copied too; answers null when the allocation
// fails.
char* CopyText(const char* text) {
    size_t len = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MM_Alloc(len));
    if (copy != nullptr) std::memcpy(copy, text, len);
    return copy;
}

// A growable array of owned names, indexed by slot; entries may be null.
struct NameList {
    // Owned copies; count is one past the highest index stored and capacity is the allocated
    // length.
    char** names = nullptr;
    int count = 0;
    int capacity = 0;

    // Leaves the list empty with no storage, so it can be reused.
    void Free() {
        for (int i = 0; i < count; ++i) MemoryManager::Free(names[i]);
        MemoryManager::Free(names);
        names = nullptr;
        count = capacity = 0;
    }
    // Grows to exactly `wanted` and never shrinks; a failed reallocation keeps the old array and
    // answers false.
    bool Reserve(int wanted) {
        if (wanted <= capacity) return true;
        void* grown = MM_Realloc(names, sizeof(char*) * static_cast<size_t>(wanted));
        if (grown == nullptr) return false;
        names = static_cast<char**>(grown);
        capacity = wanted;
        return true;
    }
    // A failed reserve leaves the list with capacity 0, so later Sets by index are refused by
    // their callers' capacity checks.
    void Reset(int wanted) {
        Free();
        if (wanted > 0) Reserve(wanted);
    }
    // Stores a copy at index (below the capacity), raising the count past it.
    bool Set(int index, const char* name) {
        // Copying first means a failed allocation leaves the old name in place.
        char* copy = CopyText(name);
        if (copy == nullptr) return false;
        MemoryManager::Free(names[index]);
        names[index] = copy;
        // The count only rises: storing at index 5 when the count is 2 makes it 6.
        if (count <= index) count = index + 1;
        return true;
    }
    // Appends a copy and answers its index, or -1.
    int Append(const char* name) {
        // Capacity goes 0 to 8, then doubles (8, 16, 32...); stopping at INT_MAX / 2 keeps the
        // doubling from overflowing int.
        if (count == capacity && (capacity == INT_MAX / 2 || !Reserve(capacity < 8 ? 8 : capacity * 2))) return -1;
        if (!Set(count, name)) return -1;
        return count - 1;
    }
    // Linear scan answering the first exact match.
    int IndexOf(const char* name) const {
        for (int i = 0; i < count; ++i)
            if (names[i] != nullptr && std::strcmp(names[i], name) == 0) return i;
        return -1;
    }
    // Null outside the stored range.
    const char* At(int index) const { return (index >= 0 && index < count) ? names[index] : nullptr; }
};

// One code block's local variable names in slot order; the code name and every name are owned
// copies.
struct LocalRecord {
    char* codeName;
    int count;
    char** names;
};

// Global slot names; instance slot names; instance name to slot; old-format names; local records.
NameList g_global;
NameList g_instance;
VariableNameMap g_instanceMap;
NameList g_old;
LocalRecord* g_locals = nullptr;
int g_localCount = 0;

void FreeLocals() {
    // Frees only r.count names, which is raised as each name is stored, so a partly read record
    // frees just what it holds.
    for (int i = 0; i < g_localCount; ++i) {
        LocalRecord& r = g_locals[i];
        for (int k = 0; k < r.count; ++k) MemoryManager::Free(r.names[k]);
        MemoryManager::Free(r.names);
        MemoryManager::Free(r.codeName);
    }
    MemoryManager::Free(g_locals);
    g_locals = nullptr;
    g_localCount = 0;
}

// Linear scan with exact comparison; a null code name finds nothing.
const LocalRecord* FindLocals(const char* codeName) {
    if (codeName == nullptr) return nullptr;
    for (int i = 0; i < g_localCount; ++i)
        if (g_locals[i].codeName != nullptr && std::strcmp(g_locals[i].codeName, codeName) == 0) return &g_locals[i];
    return nullptr;
}

// index + 100000, or -1 when that does not fit an int.
int IdOf(int index) { return index > INT_MAX - kVariableIdBase ? -1 : index + kVariableIdBase; }
}  // namespace

// ---- VariableNameMap ----

int32_t VariableNameMap::Hash(const char* text) {
    // Clearing the sign bit keeps hashes positive, so hash & m_mask is always a valid place.
    auto h = static_cast<int32_t>(MurmurHash3_x86_32(text, std::strlen(text), 0) & 0x7FFFFFFFu);
    // 0 marks an empty place; the one name that hashes to 0 still needs a place.
    return h == 0 ? 1 : h;
}

// Releases any previous table first, then rounds the capacity up to a power of two (at most 2^30)
// so a mask can replace modulo: 100 gives 128, mask 127. A failed allocation leaves the map empty.
void VariableNameMap::Init(int32_t capacity) {
    Release();
    int32_t c = 1;
    while (c < capacity && c < (1 << 30)) c <<= 1;
    m_elements = static_cast<Element*>(MM_Alloc(sizeof(Element) * static_cast<size_t>(c)));
    if (m_elements == nullptr) return;
    m_capacity = c;
    m_mask = c - 1;
    m_used = 0;
    // Growth starts once the used count passes 60% of the places: 128 places gives a threshold of
    // 76.
    m_threshold = static_cast<int32_t>(static_cast<float>(c) * 0.6f);
}

// Frees every key and the array and zeroes the counters, so the next Insert calls Init again.
void VariableNameMap::Release() {
    for (int32_t i = 0; i < m_capacity; ++i) MemoryManager::Free(m_elements[i].key);
    MemoryManager::Free(m_elements);
    m_elements = nullptr;
    m_capacity = m_used = m_mask = m_threshold = 0;
}

// Robin Hood placement that takes ownership of key. While walking from the home place, a resident
// whose Distance is below the current probe count d swaps out, and the walk carries that resident
// on. The loop ends only at an empty place.
bool VariableNameMap::Place(char* key, int32_t value, int32_t hash) {
    ++m_used;
    Element current{key, value, hash};
    int32_t place = hash & m_mask;
    for (int32_t d = 0;; ++d) {
        Element& e = m_elements[place];
        if (e.hash == 0) {
            e = current;
            return true;
        }
        int32_t dist = Distance(place, e.hash);
        if (dist < d) {
            Element resident = e;
            e = current;
            current = resident;
            d = dist;
        }
        place = (place + 1) & m_mask;
    }
}

// Doubles up to 2^30 places and re-places every occupied element, moving the keys rather than
// copying them, so only the old array is freed.
bool VariableNameMap::Grow() {
    if (m_capacity >= (1 << 30)) return false;
    int32_t capacity = m_capacity * 2;
    auto* grown = static_cast<Element*>(MM_Alloc(sizeof(Element) * static_cast<size_t>(capacity)));
    if (grown == nullptr) return false;
    Element* old = m_elements;
    int32_t oldCapacity = m_capacity;
    m_elements = grown;
    m_capacity = capacity;
    m_mask = capacity - 1;
    // Place counts each element again as it moves into the new array.
    m_used = 0;
    for (int32_t p = 0; p < oldCapacity; ++p)
        if (old[p].hash != 0) Place(old[p].key, old[p].value, old[p].hash);
    MemoryManager::Free(old);
    m_threshold = static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
    return true;
}

// Creates a 128-place table on first use.
bool VariableNameMap::Insert(const char* text, int32_t value) {
    if (text == nullptr) return false;
    if (m_elements == nullptr) {
        Init(128);
        if (m_elements == nullptr) return false;
    }
    // The check runs before inserting: with 77 of 128 places used, the next insert first grows to
    // 256. If growth fails, the insert still proceeds while a free place remains.
    if (m_threshold < m_used && !Grow() && m_used >= m_capacity) return false;
    // A name already present keeps its entry and takes the new value. It is matched by its text, not
    // by the key's address: every key is this map's own copy, so an address match would never
    // happen and each registration of a name would add an entry that lookups never reach.
    int32_t existing = FindText(text);
    if (existing >= 0) {
        m_elements[existing].value = value;
        return true;
    }
    // The map owns this copy and frees it in Release.
    char* key = CopyText(text);
    if (key == nullptr) return false;
    return Place(key, value, Hash(text));
}

// Answers the place index. The probe stops at an empty place, or once it has gone further than the
// resident's Distance, because Robin Hood order would have placed the name earlier. It never
// probes more than the capacity.
int32_t VariableNameMap::FindText(const char* text) const {
    if (m_elements == nullptr || text == nullptr) return -1;
    int32_t h = Hash(text);
    int32_t place = h & m_mask;
    for (int32_t i = 0; i < m_capacity; ++i) {
        const Element& e = m_elements[place];
        if (e.hash == 0) return -1;
        if (e.hash == h && std::strcmp(e.key, text) == 0) return place;
        if (i > Distance(place, e.hash)) return -1;
        place = (place + 1) & m_mask;
    }
    return -1;
}

// The pointer is into the table and stops being valid when a later Insert grows it.
const int32_t* VariableNameMap::Find(const char* text) const {
    int32_t p = FindText(text);
    return p < 0 ? nullptr : &m_elements[p].value;
}

// The nth occupied place in table order, not insertion order, found by a linear scan.
int32_t* VariableNameMap::EntryByOrdinal(int32_t n, const char** key) {
    if (n < 0 || n >= m_used) return nullptr;
    for (int32_t p = 0; p < m_capacity; ++p) {
        if (m_elements[p].hash == 0) continue;
        if (n-- == 0) {
            if (key) *key = m_elements[p].key;
            return &m_elements[p].value;
        }
    }
    return nullptr;
}

// ---- tables ----

void VariableNames_Init(int globalCount, int instanceCount) {
    // The reserved capacities bound the global indexes VariableName_Register accepts. The map
    // restarts at 128 places, while the old-format list and local records stay as they are.
    g_global.Reset(globalCount);
    g_instance.Reset(instanceCount);
    g_instanceMap.Init(128);
}

void VariableNames_Release() {
    g_global.Free();
    g_instance.Free();
    g_instanceMap.Release();
    g_old.Free();
    FreeLocals();
}

int VariableNames_GlobalCapacity() { return g_global.capacity; }
int VariableNames_InstanceCapacity() { return g_instance.capacity; }
int VariableNames_GlobalCount() { return g_global.count; }
int VariableNames_InstanceCount() { return g_instance.count; }
const VariableNameMap& VariableNames_InstanceMap() { return g_instanceMap; }
int VariableNames_LocalRecordCount() { return g_localCount; }

const char* VariableNames_LocalRecord(int index, int* count, const char* const** names) {
    // Out of range the outputs are left untouched.
    if (index < 0 || index >= g_localCount) return nullptr;
    *count = g_locals[index].count;
    *names = g_locals[index].names;
    return g_locals[index].codeName;
}

// Global: the index must be below the reserved capacity, so index 3 gives id 100003. Self: the
// list is written only when the index fits its capacity, but the map always takes the name.
// Built-in: the global list first, then the instance map, else the built-in table's index (-1 when
// absent).
int VariableName_Register(const char* name, int scope, int index) {
    if (name == nullptr) return -1;
    switch (scope) {
    case kScopeGlobal:
        if (index < 0 || index >= g_global.capacity || IdOf(index) < 0) return -1;
        return g_global.Set(index, name) ? IdOf(index) : -1;
    case kScopeSelf:
        if (index < 0 || IdOf(index) < 0) return -1;
        if (index < g_instance.capacity && !g_instance.Set(index, name)) return -1;
        return g_instanceMap.Insert(name, index) ? IdOf(index) : -1;
    case kScopeBuiltIn: {
        int slot = g_global.IndexOf(name);
        if (slot < 0) slot = VariableName_Find(name);
        return slot >= 0 ? IdOf(slot) : Variable_BuiltIn_Find(name);
    }
    default:
        // Other scopes store nothing and just turn the index into an id.
        return IdOf(index);
    }
}

// Layout: a u32 record count, then per record a u32 name count n, a u32 string ref of the code
// name and n 8-byte entries. Only the second word of each entry (the name's string ref) is read.
bool VariableName_LoadLocals(const DataView& block, size_t offset, size_t length) {
    // Earlier records are dropped even when this load then fails.
    FreeLocals();
    if (!block.Has(offset, length)) return false;
    const size_t end = offset + length;
    size_t at = offset;
    uint32_t count;
    if (!block.U32(at, &count)) return false;
    at += 4;
    // Every record takes at least 8 bytes: a count the section cannot hold is refused up front.
    if (count > (end - at) / 8) return false;
    if (count == 0) return true;
    g_locals = static_cast<LocalRecord*>(MM_Alloc(sizeof(LocalRecord) * count));
    if (g_locals == nullptr) return false;
    bool ok = true;
    for (uint32_t r = 0; r < count && ok; ++r) {
        uint32_t n, codeRef;
        ok = end - at >= 8 && block.U32(at, &n) && block.U32(at + 4, &codeRef);
        if (!ok) break;
        at += 8;
        // Counted before it is filled, so FreeLocals reaches a partly read record.
        LocalRecord& rec = g_locals[g_localCount++];
        const char* code = block.String(codeRef);
        // A string ref of 0 means no name; a nonzero ref that resolves to nothing, or a name count
        // that cannot fit, refuses the whole section.
        if ((codeRef != 0 && code == nullptr) || n > (end - at) / 8) { ok = false; break; }
        rec.codeName = code ? CopyText(code) : nullptr;
        if (n > 0) {
            rec.names = static_cast<char**>(MM_Alloc(sizeof(char*) * n));
            if (rec.names == nullptr) { ok = false; break; }
        }
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t nameRef = 0;
            block.U32(at + 4, &nameRef);  // inside the section: checked with the record's count
            at += 8;
            const char* name = block.String(nameRef);
            if (nameRef != 0 && name == nullptr) { ok = false; break; }
            rec.names[k] = name ? CopyText(name) : nullptr;
            rec.count = static_cast<int>(k) + 1;
        }
    }
    // On any failure no records are kept.
    if (!ok) FreeLocals();
    return ok;
}

// A name already present answers its old id, and a new one is appended: the first name gets
// 100000.
int VariableName_OldFindOrAdd(const char* name) {
    if (name == nullptr) return -1;
    int i = g_old.IndexOf(name);
    if (i < 0) i = g_old.Append(name);
    return i < 0 ? -1 : IdOf(i);
}

// Built-in names answer their table index; every other name gets an old-list id, adding it when
// unseen.
int VariableName_IdForLoad(const char* name) {
    int builtIn = Variable_BuiltIn_Find(name);
    return builtIn >= 0 ? builtIn : VariableName_OldFindOrAdd(name);
}

// Answers a slot index, not an id.
int VariableName_GlobalIndex(const char* name) { return name ? g_global.IndexOf(name) : -1; }

int VariableName_Find(const char* name) {
    // Answers the slot from the instance map, or -1 when the name is absent or null.
    const int32_t* slot = g_instanceMap.Find(name);
    return slot ? *slot : -1;
}

int VariableName_FindSlot(bool globalObject, const char* name) {
    if (name == nullptr) return -1;
    // With script objects in use, the global object's slots share the instance names.
    if (globalObject && !g_ScriptObjectsInUse) return VariableName_GlobalIndex(name);
    return VariableName_Find(name);
}

// Like VariableName_FindSlot, but adds an unknown name: appended to the list, so its slot is the
// list's count, then entered in the map.
int VariableName_GetSlot(bool globalObject, const char* name) {
    if (name == nullptr) return -1;
    if (globalObject && !g_ScriptObjectsInUse) {
        int slot = g_global.IndexOf(name);
        return slot >= 0 ? slot : g_global.Append(name);
    }
    int slot = VariableName_Find(name);
    if (slot >= 0) return slot;
    slot = g_instance.Append(name);
    if (slot < 0) return -1;
    return g_instanceMap.Insert(name, slot) ? slot : -1;
}

// A built-in name wins for every kind. Kind 3 tries instance, then global, then the running code's
// locals, whose id is the name's position in that code's record.
int VariableName_Resolve(const char* name, int kind, const char* runningCode) {
    if (name == nullptr) return -1;
    int builtIn = Variable_BuiltIn_Find(name);
    if (builtIn >= 0) return builtIn;
    auto instance = [&] {
        int s = VariableName_Find(name);
        return s >= 0 ? IdOf(s) : -1;
    };
    auto global = [&] {
        int s = VariableName_GlobalIndex(name);
        return s >= 0 ? IdOf(s) : -1;
    };
    auto local = [&] {
        const LocalRecord* rec = FindLocals(runningCode);
        if (rec == nullptr) return -1;
        for (int i = 0; i < rec->count; ++i)
            if (rec->names[i] != nullptr && std::strcmp(rec->names[i], name) == 0) return IdOf(i);
        return -1;
    };
    switch (kind) {
    case 0: return global();
    case 1: return instance();
    case 2: return local();
    case 3: {
        int id = instance();
        if (id < 0) id = global();
        if (id < 0) id = local();
        return id;
    }
    default: return -1;
    }
}

const char* VariableName_FromId(const char* codeName, int scope, int id) {
    // Ids below the base go to the built-in table, which has its own text for unknown ids.
    if (id < kVariableIdBase) return Variable_BuiltIn_Name(id);
    const int index = id - kVariableIdBase;
    const char* name = nullptr;
    // In old-format data every scope reads the old list.
    if (g_GameCode.oldFormat) {
        name = g_old.At(index);
    } else if (scope == kScopeGlobal) {
        name = g_global.At(index);
    } else if (scope == kScopeLocal || scope == -12) {
        const LocalRecord* rec = FindLocals(codeName);
        // With no record for the code name, script objects use the record named "qvl_Script_" plus
        // the container script's name, looked up only when that fits in 256 bytes.
        if (rec == nullptr && g_ScriptObjectsInUse && codeName != nullptr) {
            CScript* script = Script_FindContainer(codeName);
            char buffer[256];
            if (script != nullptr && script->GetName() != nullptr) {
                int n = std::snprintf(buffer, sizeof buffer, "qvl_Script_%s", script->GetName());
                if (n > 0 && static_cast<size_t>(n) < sizeof buffer) rec = FindLocals(buffer);
            }
        }
        if (rec != nullptr && index < rec->count) name = rec->names[index];
    } else if (scope == kScopeSelf || scope == -9 || scope == -11 || scope > kVariableIdBase) {
        name = g_instance.At(index);
        if (name == nullptr) {
            const VariableNameMap::Element* e = g_instanceMap.Elements();
            for (int32_t p = g_instanceMap.Capacity() - 1; p >= 0; --p) {
                if (e[p].hash != 0 && e[p].value == index) {
                    name = e[p].key;
                    break;
                }
            }
        }
    }
    return name ? name : kUnknown;
}
