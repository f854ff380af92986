#pragma once
// The built-in function table: every built-in that game code can call is registered once at start-up
// into one growable array. Code refers to a built-in by its index; one lookup by name resolves any
// callable name to a script id, an extension function id or a built-in index.
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;

// Every built-in has this signature: result, self, other, argument count, argument array.
using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

constexpr int kFunctionNameSize = 64;  // name field, terminator included

struct FunctionEntry {
    char name[kFunctionNameSize];
    TRoutine function;
    int32_t argc;      // -1: any number
    uint8_t flag;      // meaning belongs to the registering family
    int32_t spare;     // -1 at registration
};

// Callable ids. Scripts take 100000 + index up to 499998, "script_execute" (bytecode only) is 499999
// and extension functions start at 500000, so every extension function has its own id.
constexpr int32_t kFunctionIdScriptBase = 100000;
constexpr int32_t kFunctionIdScriptLast = 499998;
constexpr int32_t kFunctionIdScriptExecute = 499999;
constexpr int32_t kFunctionIdExtensionBase = 500000;

enum class FunctionIdKind { Invalid, BuiltIn, Script, ScriptExecute, Extension };

// Which call path an id takes; the index within its kind goes to *index (the id itself for
// built-ins). Ids below 0 are invalid.
FunctionIdKind Function_IdKind(int32_t id, int32_t* index);

// Appends an entry and answers the new entry count. A null name or a name that does not fit the
// 64-byte field adds nothing (logged on the debug-output console) and answers the count unchanged.
int Function_Add(const char* name, TRoutine function, int argc, uint8_t flag);

// One row of a family's registration table; the table's order fixes the built-ins' indices.
struct FunctionRow {
    const char* name;
    TRoutine fn;
    int argc;
};

// Registers a family's table in order, every row with the same flag.
template <size_t N>
void Function_AddRows(const FunctionRow (&rows)[N], uint8_t flag) {
    for (const FunctionRow& r : rows) Function_Add(r.name, r.fn, r.argc, flag);
}

// Sets the function of the first entry with that name; no effect when there is none.
void Function_Replace(const char* name, TRoutine function);

// Resolves a callable name: script, then extension function, then "script_execute" (bytecode mode
// only), then the table by exact name. False and *id = -1 when nothing has the name.
bool Function_Find(const char* name, int* id);

// Fills the outputs (each may be null) for an index from 0 to count - 1; leaves them untouched and
// answers false otherwise.
bool Function_GetByIndex(int index, const char** name, TRoutine* function, int* argc, uint8_t* flag);

int Function_Count();
const FunctionEntry* Function_Entry(int index);  // null outside 0 .. count - 1

// Frees the table (shut-down); registration starts again from index 0.
void Function_FreeAll();

// Calls built-in `index` for compiled code, which holds its arguments as scattered values: the
// values are copied bitwise into one contiguous array for the call and stay the caller's. An index
// outside the table (a built-in the runner does not register binds to -1) is a run-time error.
RValue& Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                             RValue** args);

// The built-in being called, kept for argument error messages.
const FunctionEntry* Function_Current();
// Its name, or "<unknown function>" outside a built-in call.
const char* Function_CurrentName();

// Makes an entry the current built-in for the lifetime of a scope and restores the previous one on
// every exit.
class FunctionCallScope {
public:
    explicit FunctionCallScope(const FunctionEntry* entry);
    ~FunctionCallScope();
    FunctionCallScope(const FunctionCallScope&) = delete;
    FunctionCallScope& operator=(const FunctionCallScope&) = delete;

private:
    const FunctionEntry* m_previous;
};
