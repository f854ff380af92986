#include "Background/Background_Main.h"

void Background_Init() {}

bool Background_Load(const DataView&, size_t, size_t) { return true; }

void Background_InitTextures() {}
