#include "Code/Code_Variable.h"

#include <cstring>

#include "Code/Code_VariableNames.h"
#include "Host/Host_Message.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Options.h"

namespace {
RVariableRoutine g_entries[kBuiltInVariableMax];
int g_count = 0;
VariableNameMap g_names;
char* g_workingDirectory = nullptr;
bool g_workingDirectorySet = false;
}  // namespace

void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
    if (g_count >= kBuiltInVariableMax) {
        Host_ShowMessage("", "INTERNAL ERROR: Adding too many variables", g_OptHeadless);
        return;
    }
    if (name == nullptr) return;
    if (g_names.Capacity() == 0) g_names.Init(128);
    size_t len = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MM_Alloc(len));
    if (copy == nullptr) return;
    std::memcpy(copy, name, len);
    RVariableRoutine& e = g_entries[g_count];
    e.name = copy;
    e.getter = getter;
    e.setter = setter;
    e.settable = setter != nullptr;
    g_names.Insert(copy, g_count);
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
    for (int i = 0; i < g_count; ++i) {
        MemoryManager::Free(g_entries[i].name);
        g_entries[i] = RVariableRoutine{};
    }
    g_count = 0;
    g_names.Release();
    MM_Free(g_workingDirectory);
    g_workingDirectory = nullptr;
    g_workingDirectorySet = false;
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

void Variable_BuiltIn_Init() { Variable_BuiltIn_FreeAll(); }
