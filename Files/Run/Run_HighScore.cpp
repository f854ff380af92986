#include "Run/Run_HighScore.h"

void HighScore_LoadAtStart() {}

void HighScore_Reset() {}

void HighScore_Free() {}
