#include "Run/Run_HighScore.h"

void HighScore_LoadAtStart() {}
