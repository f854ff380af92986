#pragma once
// Fonts from the data file. This is the registry's first form: it does not exist yet, so loading
// accepts the FONT chunk and keeps nothing.
#include <cstddef>

struct DataView;

// Empties the registry.
void Font_Init();
// Reads the FONT chunk (block, payload offset, payload length).
bool Font_Load(const DataView& block, size_t offset, size_t length);
// Creates the device textures of every font once the device exists.
void Font_InitTextures();
