#pragma once
// Extension functions by name. This is the registry's first form: a list of function names in
// package order, enough for name lookup. Loading and calling extension packages come with the
// extension loader.

#include <cstddef>

void Extension_Init();
void Extension_Free();

// Appends a function name (copied) and answers its id, or -1 for a null or empty name.
int Extension_AddFunction(const char* name);

// The id of the first extension function with that name, or -1.
int Extension_FindFunction(const char* name);

int Extension_FunctionCount();

struct RValue;
// An extension function's implementation: (result, argument count, arguments).
using ExtensionRoutine = void (*)(RValue& result, int argc, RValue* args);
// Binds the implementation of function `id` (first form: set by whoever provides it, tests here).
void Extension_SetRoutine(int id, ExtensionRoutine routine);
// Calls extension function `id` with the arguments into result; false when it has no implementation.
bool Extension_Call(int id, int argc, RValue* args, RValue* result);

struct DataView;
// Reads the EXTN chunk (block, payload offset, payload length). First form: the packages are not
// loaded yet, so the chunk is accepted and nothing is kept.
bool Extension_Load(const DataView& block, size_t offset, size_t length);

// Defines the packages' constants and functions at start-up; false when a package cannot be
// prepared. First form: no packages are loaded, so there is nothing to define.
bool Extension_Prepare();
