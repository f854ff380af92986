#pragma once
// The storage of a resource registry: two parallel arrays indexed by resource index, the records
// (owned; null is an empty slot) and the names (owned copies; null in an empty slot). The count is
// the number of slots, empty ones included; count and capacity are the same unless a registry grows
// in steps. Arrays and name copies are tagged with the registry's source file and line.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
class CResourceTable {
public:
    T** records = nullptr;
    char** names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    constexpr CResourceTable(const char* file, int line) : m_file(file), m_line(line) {}
    CResourceTable(const CResourceTable&) = delete;
    CResourceTable& operator=(const CResourceTable&) = delete;

    // Null outside 0 .. count - 1 and for an empty slot.
    T* Find(int32_t index) const {
        return static_cast<uint32_t>(index) < static_cast<uint32_t>(count) ? records[index] : nullptr;
    }
    bool Exists(int32_t index) const { return Find(index) != nullptr; }
    // The registry's copy of the name, or "<undefined>" when no resource is there.
    const char* GetName(int32_t index) const {
        if (!Exists(index)) return "<undefined>";
        return names[index] ? names[index] : "";
    }
    // The lowest index whose resource has exactly this name, or -1.
    int32_t FindByName(const char* name) const {
        if (name == nullptr) return -1;
        for (int32_t i = 0; i < count; ++i)
            if (records[i] != nullptr && names[i] != nullptr && std::strcmp(names[i], name) == 0) return i;
        return -1;
    }

    // Empties the table and gives it `slots` empty slots (count = capacity = slots).
    template <typename Destroy>
    void Reset(int32_t slots, Destroy destroy) {
        Free(destroy);
        if (slots <= 0) return;
        const size_t n = static_cast<size_t>(slots);
        records = static_cast<T**>(MemoryManager::Alloc(sizeof(T*) * n, m_file, m_line, true));
        names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * n, m_file, m_line, true));
        count = capacity = slots;
    }

    // Stores a record and a copy of its name in a slot inside the table; a name held there before is
    // freed, and null stores an empty name.
    void Set(int32_t index, T* record, const char* name) {
        MemoryManager::Free(names[index]);
        names[index] = CopyName(name);
        records[index] = record;
    }

    // Adds a slot at the end holding the record and a copy of the name (null keeps no name); the
    // arrays grow by `step` slots when full. Returns the new index.
    int32_t Append(T* record, const char* name, int32_t step = 1) {
        if (count == capacity) {
            const size_t n = static_cast<size_t>(capacity + (step < 1 ? 1 : step));
            MemoryManager::ReallocRef(&records, sizeof(T*) * n, m_file, m_line);
            MemoryManager::ReallocRef(&names, sizeof(char*) * n, m_file, m_line);
            for (size_t i = static_cast<size_t>(count); i < n; ++i) {
                records[i] = nullptr;
                names[i] = nullptr;
            }
            capacity = static_cast<int32_t>(n);
        }
        records[count] = record;
        names[count] = name ? CopyName(name) : nullptr;
        return count++;
    }

    // Appends a slot named prefix followed by the new index in decimal ("__newsprite%d" and the like).
    int32_t AppendGenerated(T* record, const char* prefix, int32_t step = 1) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%d", prefix, count);
        return Append(record, name, step);
    }

    // Empties a slot: its record is destroyed and its name freed; every other index stays.
    template <typename Destroy>
    bool Clear(int32_t index, Destroy destroy) {
        if (!Exists(index)) return false;
        destroy(records[index]);
        records[index] = nullptr;
        MemoryManager::Free(names[index]);
        names[index] = nullptr;
        return true;
    }

    // Takes back the last slot after an addition failed; the next addition gets the same index.
    template <typename Destroy>
    void DropLast(Destroy destroy) {
        if (count == 0) return;
        --count;
        if (records[count] != nullptr) destroy(records[count]);
        MemoryManager::Free(names[count]);
        records[count] = nullptr;
        names[count] = nullptr;
    }

    // Removes a slot altogether: the later slots move down one index and the count drops by one.
    template <typename Destroy>
    bool Erase(int32_t index, Destroy destroy) {
        if (!Exists(index)) return false;
        destroy(records[index]);
        MemoryManager::Free(names[index]);
        const size_t later = static_cast<size_t>(count - index - 1);
        std::memmove(records + index, records + index + 1, sizeof(T*) * later);
        std::memmove(names + index, names + index + 1, sizeof(char*) * later);
        --count;
        records[count] = nullptr;
        names[count] = nullptr;
        return true;
    }

    // Destroys every record (destroy(record) for each non-empty slot), frees every name and both arrays.
    template <typename Destroy>
    void Free(Destroy destroy) {
        for (int32_t i = 0; i < count; ++i) {
            if (records[i] != nullptr) destroy(records[i]);
            MemoryManager::Free(names[i]);
        }
        MemoryManager::Free(records);
        MemoryManager::Free(names);
        records = nullptr;
        names = nullptr;
        count = capacity = 0;
    }

private:
    char* CopyName(const char* name) const {
        const char* text = name ? name : "";
        const size_t len = std::strlen(text) + 1;
        auto* copy = static_cast<char*>(MemoryManager::Alloc(len, m_file, m_line, false));
        std::memcpy(copy, text, len);
        return copy;
    }

    const char* m_file;
    int m_line;
};
