#pragma once
// Global variables reached by their names at run time (the variable_global built-ins): a global
// built-in variable of that name, else the game's global variable of that name on the global object.
// Instance built-in variables are not global: they read undefined, are never set and do not exist.
#include "Code/Code_RValue.h"

// Whether the name reads as a set value on the global object.
bool Variable_GlobalExists(const char* name);
// The value into result (released first); undefined for an unknown name or an unset value.
void Variable_GlobalGet(const char* name, RValue* result);
// Writes a copy of the value; a new game global gets its slot. A read-only built-in stays unchanged.
void Variable_GlobalSet(const char* name, RValue* value);

class CInstance;

// Instance variables by name (the variable_instance built-ins): a built-in variable of that name,
// else the instance's own variable of that name.
// Whether the instance has the variable with a set value.
bool Variable_InstanceHas(CInstance* instance, const char* name);
// The value into result (released first); undefined for no instance, no variable or an unset value.
void Variable_InstanceGet(CInstance* instance, const char* name, RValue* result);
// Writes a copy of the value (the variable is created when new); nothing without an instance.
void Variable_InstanceSet(CInstance* instance, const char* name, RValue* value);
// A new array of the names of the instance's set variables, in its slot map's order; empty without
// an instance or a slot map.
void Variable_InstanceNames(CInstance* instance, RValue* result);
