#include "Code/Code_Function.h"

#include <climits>
#include <cstring>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Support.h"
#include "Extension/Extension_Main.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Main.h"

namespace {
constexpr int kGrowBy = 500;
constexpr int kCallByIndexFixedArgs = 16;
constexpr size_t kValueSize = 16;  // a script value is 16 bytes; compiled code's arguments are copied whole

FunctionEntry* g_functions = nullptr;
int g_count = 0;
int g_capacity = 0;
const FunctionEntry* g_current = nullptr;

// A value copied whole as two 8-byte words. Callers have usually just written their arguments that
// way; one 16-byte load over two fresh 8-byte stores would wait for both to reach the cache, which
// costs more than the rest of a short built-in. The empty statement keeps the words in registers
// so that the two moves are not merged back into one.
inline void CopyWords(RValue* to, const RValue* from) {
    static_assert(sizeof(RValue) == kValueSize, "a script value is two words");
    uint64_t low, high;
    std::memcpy(&low, from, 8);
    std::memcpy(&high, reinterpret_cast<const unsigned char*>(from) + 8, 8);
    asm("" : "+r"(low), "+r"(high));
    std::memcpy(to, &low, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(to) + 8, &high, 8);
}
}  // namespace

FunctionIdKind Function_IdKind(int32_t id, int32_t* index) {
    FunctionIdKind kind;
    int32_t i;
    if (id < 0) { kind = FunctionIdKind::Invalid; i = -1; }
    else if (id < kFunctionIdScriptBase) { kind = FunctionIdKind::BuiltIn; i = id; }
    else if (id <= kFunctionIdScriptLast) { kind = FunctionIdKind::Script; i = id - kFunctionIdScriptBase; }
    else if (id == kFunctionIdScriptExecute) { kind = FunctionIdKind::ScriptExecute; i = -1; }
    else { kind = FunctionIdKind::Extension; i = id - kFunctionIdExtensionBase; }
    if (index) *index = i;
    return kind;
}

int Function_Add(const char* name, TRoutine function, int argc, uint8_t flag) {
    if (name == nullptr) return g_count;
    size_t len = std::strlen(name);
    if (len >= static_cast<size_t>(kFunctionNameSize)) {
        // A cut name could never be found by its full name; refuse it openly instead.
        if (dbg_output_csol) dbg_output_csol->Output("Function_Add: name too long, not registered: %s\n", name);
        return g_count;
    }
    if (g_count == g_capacity) {
        int capacity = g_capacity + kGrowBy;
        void* grown = MemoryManager::Realloc(g_functions, sizeof(FunctionEntry) * static_cast<size_t>(capacity),
                                             "Code_Function", __LINE__);
        if (grown == nullptr) return g_count;
        g_functions = static_cast<FunctionEntry*>(grown);
        g_capacity = capacity;
    }
    FunctionEntry& e = g_functions[g_count];
    std::memcpy(e.name, name, len + 1);
    e.function = function;
    e.argc = argc;
    e.flag = flag;
    e.spare = -1;
    return ++g_count;
}

void Function_Replace(const char* name, TRoutine function) {
    if (name == nullptr) return;
    for (int i = 0; i < g_count; ++i) {
        if (std::strcmp(g_functions[i].name, name) == 0) {
            g_functions[i].function = function;
            return;
        }
    }
}

bool Function_Find(const char* name, int* id) {
    int found = -1;
    if (name != nullptr && name[0] != '\0') {
        int script = Script_FindByName(name);
        int extension = -1;
        // A script index too large for the script range cannot be named by an id.
        if (script >= 0 && script <= kFunctionIdScriptLast - kFunctionIdScriptBase) {
            found = kFunctionIdScriptBase + script;
        } else if ((extension = Extension_FindFunction(name)) >= 0 && extension <= INT32_MAX - kFunctionIdExtensionBase) {
            found = kFunctionIdExtensionBase + extension;
        } else if (!CompiledModule_Active() && std::strcmp(name, "script_execute") == 0) {
            found = kFunctionIdScriptExecute;
        } else {
            for (int i = 0; i < g_count; ++i) {
                if (std::strcmp(g_functions[i].name, name) == 0) {
                    found = i;
                    break;
                }
            }
        }
    }
    if (id) *id = found;
    return found >= 0;
}

bool Function_GetByIndex(int index, const char** name, TRoutine* function, int* argc, uint8_t* flag) {
    if (index < 0 || index >= g_count) return false;
    const FunctionEntry& e = g_functions[index];
    if (name) *name = e.name;
    if (function) *function = e.function;
    if (argc) *argc = e.argc;
    if (flag) *flag = e.flag;
    return true;
}

int Function_Count() { return g_count; }

const FunctionEntry* Function_Entry(int index) {
    return (index >= 0 && index < g_count) ? &g_functions[index] : nullptr;
}

void Function_FreeAll() {
    MemoryManager::Free(g_functions);
    g_functions = nullptr;
    g_count = 0;
    g_capacity = 0;
    g_current = nullptr;
}

RValue& Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                             RValue** args) {
    const FunctionEntry* entry = Function_Entry(index);
    if (entry == nullptr || entry->function == nullptr) {
        ZKError("Call to a built-in function that is not registered (index %d)", index);
        return result;
    }
    if (argc < 0 || args == nullptr) argc = 0;
    // What the result held goes first: the built-in may write nothing. Only the kinds that hold
    // something take the call.
    if (RValue_NeedsFree(&result)) RValue_Free(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    // One contiguous copy (16 arguments on the native stack, more from the heap); the values stay
    // the caller's and are not released.
    RValue fixed[kCallByIndexFixedArgs];
    RValue* values = fixed;
    if (argc > kCallByIndexFixedArgs) {
        values = static_cast<RValue*>(MemoryManager::Alloc(kValueSize * static_cast<size_t>(argc), __FILE__, __LINE__, false));
        if (values == nullptr) {
            ZKError("Out of memory calling %s with %d arguments", entry->name, argc);
            return result;
        }
    }
    for (int i = 0; i < argc; ++i) CopyWords(&values[i], args[i]);
    {
        FunctionCallScope scope(entry);
        HoldValues operands(reinterpret_cast<ZKObjectBase*>(self), values, argc, &result);
        entry->function(result, self, other, argc, values);
    }
    if (values != fixed) MemoryManager::Free(values);
    return result;
}

const FunctionEntry* Function_Current() { return g_current; }

const char* Function_CurrentName() { return g_current ? g_current->name : "<unknown function>"; }

FunctionCallScope::FunctionCallScope(const FunctionEntry* entry) : m_previous(g_current) { g_current = entry; }

FunctionCallScope::~FunctionCallScope() { g_current = m_previous; }
