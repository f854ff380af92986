#pragma once
// The high-score table. First form: nothing is kept yet.

// Loads "hiscore.dat" from the save area when the high-score built-ins are registered.
void HighScore_LoadAtStart();
