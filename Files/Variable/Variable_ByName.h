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
