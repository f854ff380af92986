#pragma once
// The compiled game module: the game's scripts and event handlers compiled to native functions and
// linked into the runner. The module describes itself through one nine-word descriptor; at load the
// runner fills the module's variable ids and built-in slots by name, and code objects are bound to
// compiled functions by index.
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
struct CallStackFrame;

// An event handler runs with (self, other).
using CompiledEventFn = void (*)(CInstance* self, CInstance* other);
// A script runs with (self, other, result, argument count, pointers to the arguments) and returns the
// result.
using CompiledScriptFn = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

// One entry of the compiled function table. Both kinds share the one pointer field: the module stores
// a script through FromScript and callers cast it back with AsScript, which is the only defined way
// to call it.
struct CompiledFunction {
    const char* name;  // trace name, such as "qvl_Script_scr_jump" or "qvl_Object_obj_player_Create_0"
    CompiledEventFn function;

    CompiledScriptFn AsScript() const {
        return reinterpret_cast<CompiledScriptFn>(reinterpret_cast<void (*)()>(function));
    }
    static CompiledEventFn FromScript(CompiledScriptFn script) {
        return reinterpret_cast<CompiledEventFn>(reinterpret_cast<void (*)()>(script));
    }
};

// Module variable: its own variables come first with ids 0 .. n - 1, built-in variables follow with -1.
// `builtIn` is set with the id: true when the id is a built-in variable's index rather than a slot of
// the module's own (the two ranges overlap, and compiled code asks on every access).
struct CompiledVariable {
    const char* name;
    int32_t id;
    bool builtIn = false;
};

// Module built-in: the compiled code calls built-in `slot` of the function table.
struct CompiledBuiltin {
    const char* name;
    int32_t slot;
};

struct CompiledModuleDescriptor {
    uint8_t* data;                    // 0: compiled-in data block ("FORM"), or null for a separate file
    size_t dataSize;                  // 1: its size in bytes
    int32_t globalCount;              // 2: the module's own variables, as the global variable count
    int32_t instanceCount;            // 3: the same number, as the instance variable count
    int32_t functionCount;            // 4: compiled functions; also the game's code count
    CompiledVariable** variables;     // 5: null-terminated
    CompiledBuiltin** builtins;       // 6: null-terminated
    CompiledFunction* functions;      // 7: functionCount entries, scripts first in script-index order
    CallStackFrame** callStackHead;   // 8: the script call-stack head the compiled code keeps
};

using CompiledModuleDescribeFn = void (*)(CompiledModuleDescriptor* descriptor);

// Defined by the game library; the entry point hands it to CompiledModule_Load. The engine never
// names it, so a runner without a compiled module links and runs bytecode instead.
void CompiledModule_Describe(CompiledModuleDescriptor* descriptor);

// Builds the descriptor through `describe` (null: no compiled module) and remembers its code count
// and call-stack head. Answers whether the module has compiled functions.
bool CompiledModule_Load(CompiledModuleDescribeFn describe);
void CompiledModule_Release();

// The descriptor, or null without a module.
const CompiledModuleDescriptor* CompiledModule_Get();
// True when the runner runs compiled code (a module with compiled functions is loaded).
bool CompiledModule_Active();
int CompiledModule_FunctionCount();
// Entry `index` of the compiled function table, or null outside 0 .. count - 1.
const CompiledFunction* CompiledModule_Function(int index);
// The call-stack head named by the module, or null.
CallStackFrame** CompiledModule_CallStackHead();

// Load step: sizes the variable-name tables from the descriptor when `sizeTables` (no global object
// exists yet), registers the module's own variables as instance and global names with ids 0, 1, ...
// in list order, and gives every entry without an id its built-in variable's index. Answers the slot
// count of the global object: the larger of the two variable counts.
int CompiledModule_RegisterVariables(bool sizeTables);

// After every chunk is loaded: every variable entry's id becomes the built-in variable's index when
// the name is one, else the slot the variable-name tables give (-1 when none); every built-in
// entry's slot becomes Function_Find of its name (-1 when not found).
void CompiledModule_BindByName();
