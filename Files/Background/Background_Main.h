#pragma once
// Backgrounds from the data file. This is the registry's first form: it does not exist yet, so loading
// accepts the BGND chunk and keeps nothing.
#include <cstddef>

struct DataView;

// Empties the registry.
void Background_Init();
// Reads the BGND chunk (block, payload offset, payload length).
bool Background_Load(const DataView& block, size_t offset, size_t length);
// Creates the device textures of every background once the device exists.
void Background_InitTextures();
