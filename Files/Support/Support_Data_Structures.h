#pragma once
// Data structures that scripts refer to by index. This is the store's first form: the map table with
// its index allocation, the maps themselves (keys and values, add, find, delete, clear), the store
// lock "DsMutex" and what the collector asks of the store. The other kinds and the ds_* built-ins
// come with the data-structure functions.
#include <cstdint>

#include "Code/Code_RValue.h"

// Scoped hold of the store lock "DsMutex" (made by its first taker, re-entrant).
class DsMutexGuard {
public:
    DsMutexGuard();
    ~DsMutexGuard();
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

// The tolerance key comparisons use (ds_set_precision).
extern double g_DsPrecision;

class CDS_Map {
public:
    CDS_Map() = default;
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Adds a copy of the pair; false (nothing changes) when the key is there already.
    bool Add(const RValue* key, const RValue* value);
    // Stores a copy of the value under the key, adding the key when new.
    void Replace(const RValue* key, const RValue* value);
    RValue* Find(const RValue* key);   // the stored value, or null
    bool Delete(const RValue* key);    // false when the key is not there
    void Clear();
    int Size() const { return m_count; }

    // Marks every script object reachable from the keys and values.
    void Mark(uint32_t* bits, int32_t bitCount) const;

private:
    struct Pair {
        RValue key;
        RValue value;
    };
    int FindIndex(const RValue* key) const;

    Pair* m_pairs = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

// Key equality of the store: numbers and bools within the precision, strings by their bytes, other
// kinds by kind and payload.
bool DS_KeysEqual(const RValue* a, const RValue* b, double epsilon);

// Map table. An index names a map when 0 <= index < used length and its slot holds one.
// Finds the first free slot (a destroyed map's index is reused), or appends one, growing the slot
// array by 16; the caller stores the map.
int DS_NewMapIndex();
CDS_Map* DS_FindMap(int index);            // null for an index that names no map
void DS_SetMap(int index, CDS_Map* map);   // stores into a slot DS_NewMapIndex handed out
int DS_CreateMap();                        // a new empty map; its index
bool DS_DestroyMap(int index);             // false when the index names no map
int DS_MapTableLength();                   // used length
// A filled map in one call: count, then count triples {const char* key, double number, const char*
// text or null}; a text that is not null is stored instead of the number, a key given twice keeps
// its first value. The map is filled before it is published. Its index.
extern "C" int DS_CreateMapFromPairs(int count, ...);

// Marks every script object held by any structure; the store lock is held while it runs.
void DS_MarkAll(uint32_t* bits, int32_t bitCount);

// Frees every structure; the slots become null (used lengths stay).
void DS_FreeAll();
// Run-wide start and end: empty tables, and everything released.
void DS_Init();
void DS_Release();
