/*
 * Placeholder sprite entry points: initialising does nothing and every load succeeds.
 */
#include "Sprite/Sprite_Main.h"

void Sprite_Init() {}

bool Sprite_Load(const DataView&, size_t, size_t) { return true; }
