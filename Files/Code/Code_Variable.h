#pragma once
// Built-in variables by name: the table's names and accessors, with the name map that finds them.
// This is the table's first form: registration, lookup by name and by index. Reads and writes
// through the accessors, targets and scopes come with the variables change.
#include <cstdint>

struct RValue;
class CInstance;

using TGetVarRoutine = bool (*)(CInstance* self, int arrayIndex, RValue* result);
using TSetVarRoutine = bool (*)(CInstance* self, int arrayIndex, RValue* value);

constexpr int kBuiltInVariableMax = 500;

struct RVariableRoutine {
    char* name;            // own copy
    TGetVarRoutine getter;
    TSetVarRoutine setter; // null for read-only variables
    bool settable;         // true exactly when a setter was given
};

// Adds an entry; with 500 entries already, shows "INTERNAL ERROR: Adding too many variables" and
// adds nothing.
void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter);
int Variable_BuiltIn_Find(const char* name);       // index, or -1
const char* Variable_BuiltIn_Name(int index);      // "<unknown built-in variable>" outside the table
const RVariableRoutine* Variable_BuiltIn_Entry(int index);
int Variable_BuiltIn_Count();
void Variable_BuiltIn_FreeAll();
// Start-up: the table is made empty and the built-in instance and global variables are registered.
// First form: none exist yet.
void Variable_BuiltIn_Init();

// The working folder (the working_directory variable): the game path up to and including its last
// '/' (or, when it has none, its last '\'); empty for a path without one or whose separator is its
// first character. Only the first call of a run sets it; later calls change nothing.
void Variable_BuiltIn_SetWorkingDirectory(const char* path);
const char* Variable_BuiltIn_WorkingDirectory();  // "" until set
