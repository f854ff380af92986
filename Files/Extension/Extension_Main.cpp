#include "Extension/Extension_Main.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {
char** g_names = nullptr;
ExtensionRoutine* g_routines = nullptr;   // parallel to g_names, capacity g_capacity
int g_count = 0;
int g_capacity = 0;
}  // namespace

void Extension_Init() { Extension_Free(); }

void Extension_Free() {
    for (int i = 0; i < g_count; ++i) MemoryManager::Free(g_names[i]);
    MemoryManager::Free(g_names);
    MemoryManager::Free(g_routines);
    g_names = nullptr;
    g_routines = nullptr;
    g_count = 0;
    g_capacity = 0;
}

int Extension_AddFunction(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    if (g_count == g_capacity) {
        int capacity = g_capacity == 0 ? 16 : g_capacity * 2;
        void* grown = MM_Realloc(g_names, sizeof(char*) * static_cast<size_t>(capacity));
        if (grown == nullptr) return -1;
        g_names = static_cast<char**>(grown);
        void* routines = MM_Realloc(g_routines, sizeof(ExtensionRoutine) * static_cast<size_t>(capacity));
        if (routines == nullptr) return -1;
        g_routines = static_cast<ExtensionRoutine*>(routines);
        for (int i = g_capacity; i < capacity; ++i) g_routines[i] = nullptr;
        g_capacity = capacity;
    }
    size_t len = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MM_Alloc(len));
    if (copy == nullptr) return -1;
    std::memcpy(copy, name, len);
    g_names[g_count] = copy;
    return g_count++;
}

int Extension_FindFunction(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < g_count; ++i)
        if (std::strcmp(g_names[i], name) == 0) return i;
    return -1;
}

int Extension_FunctionCount() { return g_count; }

bool Extension_Load(const DataView&, size_t, size_t) { return true; }

bool Extension_Prepare() { return true; }

void Extension_SetRoutine(int id, ExtensionRoutine routine) {
    if (id >= 0 && id < g_count) g_routines[id] = routine;
}

bool Extension_Call(int id, int argc, RValue* args, RValue* result) {
    if (id < 0 || id >= g_count || g_routines[id] == nullptr) return false;
    g_routines[id](*result, argc, args);
    return true;
}
