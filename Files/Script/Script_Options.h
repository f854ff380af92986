#pragma once
// Game options of the data file that the runner reads.

extern bool g_OptionAbortOnError;   // every error aborts the game

// Clears the game options before a game is loaded.
void Option_Init();
