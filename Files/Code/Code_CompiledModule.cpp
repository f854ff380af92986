/*
 * Keeps one module descriptor in file-level state: a describe callback fills it at load, and
 * release wipes it. The presence flag gates every accessor, so without a module they answer null,
 * zero or false. Load must come before RegisterVariables and BindByName, because both write ids
 * and slots back into the module's own variable and built-in lists.
 */
#include "Code/Code_CompiledModule.h"

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"

namespace {
CompiledModuleDescriptor g_descriptor{};
bool g_present = false;
}  // namespace

bool CompiledModule_Load(CompiledModuleDescribeFn describe) {
    // Clearing first means a null describe leaves no descriptor from an earlier load behind.
    CompiledModule_Release();
    if (describe == nullptr) return false;
    describe(&g_descriptor);
    // Counts that make no sense are taken as none.
    if (g_descriptor.globalCount < 0) g_descriptor.globalCount = 0;
    if (g_descriptor.instanceCount < 0) g_descriptor.instanceCount = 0;
    // A null function table zeroes the count, so CompiledModule_Function never indexes through
    // null.
    if (g_descriptor.functionCount < 0 || g_descriptor.functions == nullptr) g_descriptor.functionCount = 0;
    g_present = true;
    // A module present with zero functions answers false here, yet CompiledModule_Get still
    // returns its descriptor.
    return CompiledModule_Active();
}

void CompiledModule_Release() {
    g_descriptor = CompiledModuleDescriptor{};
    g_present = false;
}

const CompiledModuleDescriptor* CompiledModule_Get() { return g_present ? &g_descriptor : nullptr; }

bool CompiledModule_Active() { return g_present && g_descriptor.functionCount > 0; }

int CompiledModule_FunctionCount() { return g_present ? g_descriptor.functionCount : 0; }

const CompiledFunction* CompiledModule_Function(int index) {
    if (!g_present || index < 0 || index >= g_descriptor.functionCount) return nullptr;
    return &g_descriptor.functions[index];
}

CallStackFrame** CompiledModule_CallStackHead() { return g_present ? g_descriptor.callStackHead : nullptr; }

int CompiledModule_RegisterVariables(bool sizeTables) {
    int globals = VariableNames_GlobalCapacity();
    int instances = VariableNames_InstanceCapacity();
    // Without a module this answers the larger current capacity; for example, 40 global and 60
    // instance slots give 60.
    if (!g_present) return globals > instances ? globals : instances;
    if (sizeTables) {
        if (g_descriptor.globalCount > 0) globals = g_descriptor.globalCount;
        if (g_descriptor.instanceCount > 0) instances = g_descriptor.instanceCount;
        VariableNames_Init(globals, instances);
    }
    CompiledVariable** list = g_descriptor.variables;
    if (list != nullptr) {
        // An entry whose position reaches both counts is registered in neither table, but it can
        // still receive a built-in id below.
        for (int i = 0; list[i] != nullptr; ++i) {
            if (i < instances) VariableName_Register(list[i]->name, kScopeSelf, i);
            if (i < globals) VariableName_Register(list[i]->name, kScopeGlobal, i);
            if (list[i]->id == -1) {
                // A name that is not built-in leaves a negative id, so builtIn becomes false.
                list[i]->id = Variable_BuiltIn_Find(list[i]->name);
                list[i]->builtIn = list[i]->id >= 0;
            }
        }
    }
    return globals > instances ? globals : instances;
}

void CompiledModule_BindByName() {
    if (!g_present) return;
    if (CompiledVariable** list = g_descriptor.variables) {
        for (int i = 0; list[i] != nullptr; ++i) {
            const char* name = list[i]->name;
            int id = Variable_BuiltIn_Find(name);
            list[i]->builtIn = id >= 0;
            // The fallback order is built-in, then instance name, then global index; builtIn stays
            // false for the last two.
            if (id < 0) id = VariableName_Find(name);
            if (id < 0) id = VariableName_GlobalIndex(name);
            list[i]->id = id;
        }
    }
    if (CompiledBuiltin** list = g_descriptor.builtins) {
        for (int i = 0; list[i] != nullptr; ++i) {
            int slot = -1;
            // Function_Find writes -1 when nothing has the name, so an unknown built-in binds to
            // -1.
            Function_Find(list[i]->name, &slot);
            list[i]->slot = slot;
        }
    }
}
