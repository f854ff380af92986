#pragma once
// The high-score table. First form: nothing is kept yet.

// Loads "hiscore.dat" from the save area when the high-score built-ins are registered.
void HighScore_LoadAtStart();
// Resets the table's ten entries.
void HighScore_Reset();
// Writes the table to "hiscore.dat" in the save area when it changed, then frees it (shut-down).
void HighScore_Free();
