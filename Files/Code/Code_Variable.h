#pragma once
// Variables by id. Ids below 10000 name built-in variables, served by the getter and setter of the
// built-in variable table; ids from 100000 name variable slots of an object (slot id - 100000).
// This module also keeps the declared-global table and saves and loads the global variables.
#include <cstdint>

struct RValue;
class CInstance;
class IBuffer;

using TGetVarRoutine = bool (*)(CInstance* self, int arrayIndex, RValue* result);
using TSetVarRoutine = bool (*)(CInstance* self, int arrayIndex, RValue* value);

constexpr int kBuiltInVariableMax = 500;
constexpr int kBuiltInVariableIdLimit = 10000;  // ids below are built-in variables
constexpr int kDeclaredGlobalStartCount = 10000;

struct RVariableRoutine {
    char* name;            // own copy
    TGetVarRoutine getter;
    TSetVarRoutine setter; // null for read-only variables
    bool settable;         // true exactly when a setter was given
};

// Built-in variable table: filled once at start-up, never reordered, at most 500 entries. The storage
// grows as entries are added.
// Adds an entry; with 500 entries already, shows "INTERNAL ERROR: Adding too many variables" and
// adds nothing.
void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter);
int Variable_BuiltIn_Find(const char* name);       // index, or -1; names compare exactly
const char* Variable_BuiltIn_Name(int index);      // "<unknown built-in variable>" outside the table
const RVariableRoutine* Variable_BuiltIn_Entry(int index);
int Variable_BuiltIn_Count();
// Frees every name and entry and the declared-global table (shut-down).
void Variable_BuiltIn_FreeAll();

// Declared-global table: one flag per variable slot id (index = id - 100000).
// (Re)creates the table with 10000 clear entries; run when the game is prepared.
void Variable_ResetDeclaredGlobals();
bool Variable_IsDeclaredGlobal(int id);            // false outside the table
int Variable_DeclaredGlobalCount();
void Variable_SetDeclaredGlobal(int id, bool declared);  // for loads and tests; ignored outside

// The working folder (the working_directory variable): the game path up to and including its last
// '/' (or, when it has none, its last '\'); empty for a path without one or whose separator is its
// first character. Only the first call of a run sets it; later calls change nothing.
void Variable_BuiltIn_SetWorkingDirectory(const char* path);
const char* Variable_BuiltIn_WorkingDirectory();  // "" until set
