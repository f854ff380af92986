#pragma once
// The chunk list that the resource chunks share: u32 N, then N u32 record offsets (0 = empty slot).
// Every record begins with the u32 offset of its name (0 = no name).
#include <climits>
#include <cstddef>
#include <cstdint>

#include "Code/Code_DataView.h"
#include "Platform/ResourceTable.h"

// Walks the list inside [offset, offset + length): slots(N) once, then entry(index, record offset,
// name) for every non-empty slot in order; a null name is an entry without one. False, stopping
// the walk, when the list does not fit the chunk, a record's name word or name text lies outside
// the block, or entry answers false.
template <typename Slots, typename Entry>
bool ChunkList_Walk(const DataView& v, size_t offset, size_t length, Slots slots, Entry entry) {
    uint32_t n;
    if (!v.List(offset, offset + length, &n) || n > static_cast<uint32_t>(INT32_MAX)) return false;
    slots(static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t ref, nameRef;
        v.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);
        if (ref == 0) continue;
        const char* name;
        if (!v.U32(ref, &nameRef) || !v.StringRef(nameRef, &name)) return false;
        if (!entry(static_cast<int32_t>(i), static_cast<size_t>(ref), name)) return false;
    }
    return true;
}

// Fills a registry from its chunk list: every non-empty slot gets the record that make(block,
// record offset) builds (null: the record does not fit) and a copy of its name (an empty name when
// it has none). Whatever the table held is destroyed first. False when the list or a record is
// damaged; the records read before it stay.
template <typename T, typename Make, typename Destroy>
bool ResourceTable_Load(CResourceTable<T>& table, const DataView& v, size_t offset, size_t length, Make make,
                        Destroy destroy) {
    table.Free(destroy);
    return ChunkList_Walk(
        v, offset, length, [&](int32_t n) { table.Reset(n, destroy); },
        [&](int32_t i, size_t record, const char* name) {
            T* made = make(v, record);
            if (made == nullptr) return false;
            table.Set(i, made, name);
            return true;
        });
}
