#pragma once
// The table of named constants: the built-in constants registered at start-up, then the game's
// macros and the extensions' constants entered while the game is prepared. First form: the table
// does not exist yet, so start-up registers nothing and preparing succeeds.

// Registers the built-in constants (start-up, before the data file is read).
void Code_Constant_Init();
// Enters the game's macros from the options chunk; false at the first that fails.
bool Code_Constant_Prepare();
// Frees the table (shut-down).
void Code_Constant_Free();
