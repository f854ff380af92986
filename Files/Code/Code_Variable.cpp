#include "Code/Code_Variable.h"

#include <cstring>

#include "Code/Code_VariableNames.h"
#include "Host/Host_Message.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Options.h"

namespace {
RVariableRoutine* g_entries = nullptr;
int g_count = 0;
int g_capacity = 0;
VariableNameMap g_names;
uint8_t* g_declared = nullptr;
int g_declaredCount = 0;
char* g_workingDirectory = nullptr;
bool g_workingDirectorySet = false;

bool GrowEntries() {
    int capacity = g_capacity == 0 ? 64 : g_capacity * 2;
    if (capacity > kBuiltInVariableMax) capacity = kBuiltInVariableMax;
    auto* grown = static_cast<RVariableRoutine*>(
        MM_Realloc(g_entries, sizeof(RVariableRoutine) * static_cast<size_t>(capacity)));
    if (grown == nullptr) return false;
    g_entries = grown;
    g_capacity = capacity;
    return true;
}
}  // namespace

void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
    if (g_count >= kBuiltInVariableMax) {
        Host_ShowMessage("", "INTERNAL ERROR: Adding too many variables", g_OptHeadless);
        return;
    }
    if (name == nullptr) return;
    if (g_count == g_capacity && !GrowEntries()) return;
    if (g_names.Capacity() == 0) g_names.Init(128);
    size_t len = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MM_Alloc(len));
    if (copy == nullptr) return;
    std::memcpy(copy, name, len);
    if (!g_names.Insert(copy, g_count)) {
        MM_Free(copy);
        return;
    }
    RVariableRoutine& e = g_entries[g_count];
    e.name = copy;
    e.getter = getter;
    e.setter = setter;
    e.settable = setter != nullptr;
    ++g_count;
}

int Variable_BuiltIn_Find(const char* name) {
    if (name == nullptr) return -1;
    const int32_t* index = g_names.Find(name);
    return index ? *index : -1;
}

const char* Variable_BuiltIn_Name(int index) {
    if (index < 0 || index >= g_count) return "<unknown built-in variable>";
    return g_entries[index].name;
}

const RVariableRoutine* Variable_BuiltIn_Entry(int index) {
    return (index >= 0 && index < g_count) ? &g_entries[index] : nullptr;
}

int Variable_BuiltIn_Count() { return g_count; }

void Variable_BuiltIn_FreeAll() {
    for (int i = 0; i < g_count; ++i) MM_Free(g_entries[i].name);
    MM_Free(g_entries);
    g_entries = nullptr;
    g_count = g_capacity = 0;
    g_names.Release();
    MM_Free(g_declared);
    g_declared = nullptr;
    g_declaredCount = 0;
    MM_Free(g_workingDirectory);
    g_workingDirectory = nullptr;
    g_workingDirectorySet = false;
}

void Variable_ResetDeclaredGlobals() {
    MM_Free(g_declared);
    g_declared = static_cast<uint8_t*>(MemoryManager::Alloc(kDeclaredGlobalStartCount, __FILE__, __LINE__, true));
    g_declaredCount = g_declared ? kDeclaredGlobalStartCount : 0;
}

bool Variable_IsDeclaredGlobal(int id) {
    int64_t index = static_cast<int64_t>(id) - kVariableIdBase;
    return index >= 0 && index < g_declaredCount && g_declared[index] != 0;
}

int Variable_DeclaredGlobalCount() { return g_declaredCount; }

void Variable_SetDeclaredGlobal(int id, bool declared) {
    int64_t index = static_cast<int64_t>(id) - kVariableIdBase;
    if (index >= 0 && index < g_declaredCount) g_declared[index] = declared ? 1 : 0;
}

void Variable_BuiltIn_SetWorkingDirectory(const char* path) {
    if (g_workingDirectorySet || path == nullptr) return;
    g_workingDirectorySet = true;
    const char* cut = std::strrchr(path, '/');
    if (cut == nullptr) cut = std::strrchr(path, '\\');
    if (cut == nullptr || cut == path) return;
    size_t n = static_cast<size_t>(cut - path) + 1;
    g_workingDirectory = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(g_workingDirectory, path, n);
    g_workingDirectory[n] = '\0';
    if (dbg_csol) {
        const char* rule = "#########################################################################\n";
        dbg_csol->Output("%s", rule);
        dbg_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
        dbg_csol->Output("%s", rule);
    }
}

const char* Variable_BuiltIn_WorkingDirectory() { return g_workingDirectory ? g_workingDirectory : ""; }
