#include "Font/Font_Main.h"

void Font_Init() {}

bool Font_Load(const DataView&, size_t, size_t) { return true; }

void Font_InitTextures() {}
