#pragma once
// Extension functions by name. This is the registry's first form: a list of function names in
// package order, enough for name lookup. Loading and calling extension packages come with the
// extension loader.

void Extension_Init();
void Extension_Free();

// Appends a function name (copied) and answers its id, or -1 for a null or empty name.
int Extension_AddFunction(const char* name);

// The id of the first extension function with that name, or -1.
int Extension_FindFunction(const char* name);

int Extension_FunctionCount();
