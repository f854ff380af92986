#pragma once
// Sprites from the data file. This is the registry's first form: it does not exist yet, so loading
// accepts the SPRT chunk and keeps nothing.
#include <cstddef>

struct DataView;

// Empties the registry.
void Sprite_Init();
// Reads the SPRT chunk (block, payload offset, payload length).
bool Sprite_Load(const DataView& block, size_t offset, size_t length);
