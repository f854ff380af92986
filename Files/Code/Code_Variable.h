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
    // N for argumentN, whose getter and setter are those of the current argument N; else -1. The
    // interpreter reads such a variable as it reads its own argument N.
    int8_t argument;
};

// Built-in variable table: filled once at start-up, never reordered, at most 500 entries. The storage
// grows as entries are added.
// Adds an entry; with 500 entries already, shows "INTERNAL ERROR: Adding too many variables" and
// adds nothing.
void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter);
// The same for argumentN (number N, 0 to 15).
void Variable_BuiltIn_AddArgument(const char* name, int number, TGetVarRoutine getter, TSetVarRoutine setter);
// N when the id names argumentN, else -1.
int Variable_BuiltIn_ArgumentNumber(int index);
int Variable_BuiltIn_Find(const char* name);       // index, or -1; names compare exactly
const char* Variable_BuiltIn_Name(int index);      // "<unknown built-in variable>" outside the table
const RVariableRoutine* Variable_BuiltIn_Entry(int index);
int Variable_BuiltIn_Count();
// Whether a built-in variable belongs to the game rather than to each instance (room_speed, score,
// the arguments...): the script-object runtime puts these on its qv object and the rest on every
// instance. Whole names only.
bool Variable_IsBuiltInName(const char* name);
// Frees every name and entry and the declared-global table (shut-down).
void Variable_BuiltIn_FreeAll();
// The id of the first global built-in variable, recorded when the global rows start (-1 before
// any registration). Ids below it are instance variables.
int Variable_BuiltIn_FirstGlobalId();
void Variable_BuiltIn_SetFirstGlobalId(int id);

// Declared-global table: one flag per variable slot id (index = id - 100000).
// (Re)creates the table with 10000 clear entries; run when the game is prepared.
void Variable_ResetDeclaredGlobals();
bool Variable_IsDeclaredGlobal(int id);            // false outside the table
int Variable_DeclaredGlobalCount();
void Variable_SetDeclaredGlobal(int id, bool declared);  // for loads and tests; ignored outside

// Plain access on one object (an instance, the global object or another script object passed as
// one). Ids 0 to 9999: the built-in's getter (its answer) or setter (a read-only built-in answers false
// and changes nothing). Ids from 100000: slot id - 100000 at the array index; an object without
// variable slots reads nothing (false) and stores nothing (true).
bool Variable_GetValue(CInstance* instance, int id, int arrayIndex, RValue* result);
bool Variable_SetValue(CInstance* instance, int id, int arrayIndex, RValue* value);

// Set by the qualified reads by id when no instance was found, cleared at their start; the
// interpreter words its message from it.
extern bool g_VariableNoInstance;

// Qualified access on a target: -3 all (the room's active list), 0 to 99999 an object (its instance
// list with descendants, then the instances waiting in the object-change and activation lists), from
// 100000 an instance id (found unless destroyed, deactivated or not). Reads take the first active
// instance; stores go to every one. Other targets read and store nothing.
// Waiting instances count by ancestry. Nothing found: the flag is set and the answer is false.
bool Variable_GetValueOfTarget(int target, int id, int arrayIndex, RValue* result);
// Reads slot `slot` directly; waiting instances count when their object is exactly the target.
bool Variable_GetSlotOfTarget(int target, int slot, int arrayIndex, RValue* result);
// Stores through Variable_SetValue into every instance found (waiting ones by ancestry) and answers
// the last store's result. Nothing found reports "Unable to find any instance for object index '%d'
// name '%s'" for an object ("(null)" when none has the index) or "Unable to find any instance for
// object index '%d'" for all and for ids.
bool Variable_SetValueOnTarget(int target, int id, int arrayIndex, RValue* value);
// Stores slot `slot` directly into every instance found; for an object its instance list and then the
// object-change list, exactly (the activation list is not searched). Answers true.
bool Variable_SetSlotOnTarget(int target, int slot, int arrayIndex, RValue* value);

// Global scope: slot id - 100000 of the global object.
// Reads the slot (at the array index) into result; false when there is no global object with slots.
// An unset slot whose name is also a callable's name reads as a new function object of it (true).
bool Variable_GetGlobal(int id, int arrayIndex, RValue* result);
// Stores into the slot with the global object on the owner stack; the slot keeps its flags word, and
// a slot that was unset before gets the flags 7.
void Variable_SetGlobal(int id, int arrayIndex, const RValue* value);

// Scope chain: the global object, then each object's scope link.
// The first set slot of the chain (an accessor's getter gives the value), else a function object of
// the callable with the variable's instance name; false when neither.
bool Variable_GetInScope(int id, int arrayIndex, RValue* result);
// Stores into the first object of the chain whose slot is set, else into the global object; an
// accessor found there takes the value through its setter.
void Variable_SetInScope(int id, int arrayIndex, const RValue* value);
// Unsets the first set slot of the chain when its flags allow deletion (0x2); true when done or when
// nothing is set, false when the slot may not be deleted.
bool Variable_DeleteInScope(int id, int arrayIndex);

// Global variables in the game save: a type 6 count G, G stored values (global slots 0 to G - 1), a
// type 6 count N and N type 6 flags of the declared-global table.
void Variable_SaveGlobals(IBuffer* buffer);
// Reads what Variable_SaveGlobals writes. A count that differs from the game's, a negative count, a
// count the remaining bytes cannot hold or data that ends early reports "Save game format has
// changed" and answers false with the globals and the declared-global table untouched. On success
// the old slot contents are released before the values read take their places.
bool Variable_LoadGlobals(IBuffer* buffer);
// The same in two stages for a load that reads everything before changing anything: the values read
// aside (false, holding nothing, on the failures above), then a commit that cannot fail.
struct GlobalsStage {
    RValue* values = nullptr;
    int32_t count = 0;
    uint8_t* flags = nullptr;
    int32_t flagCount = 0;
};
bool Variable_ReadGlobalsAside(IBuffer* buffer, GlobalsStage* stage);
void Variable_CommitGlobals(GlobalsStage* stage);
void Variable_FreeGlobalsStage(GlobalsStage* stage);

